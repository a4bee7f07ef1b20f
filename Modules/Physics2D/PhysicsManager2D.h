// PhysicsManager2D: the physics scenes (each a solver world with its ground body) and their
// fixed-step simulation. Scene handles are plain integers; the default scene is created first, so it
// is handle 0. Rigid bodies and colliders join the scenes' worlds through the components that own them.
#pragma once
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

class PhysicsScene2DInstance
{
public:
    explicit PhysicsScene2DInstance(int handle) : m_Handle(handle) {}
    ~PhysicsScene2DInstance() { DestroyWorld(); }
    PhysicsScene2DInstance(const PhysicsScene2DInstance&) = delete;
    PhysicsScene2DInstance& operator=(const PhysicsScene2DInstance&) = delete;

    // A fresh world with the given gravity and its static ground body at the origin.
    void CreateWorld(const Vector2f& gravity);
    void DestroyWorld();

    // No world, or nothing in it but a ground body without fixtures or joints: never stepped.
    bool IsEmpty() const;

    int GetHandle() const { return m_Handle; }
    physics2d::b2World* GetWorld() const { return m_World; }
    physics2d::b2Body* GetGroundBody() const { return m_GroundBody; }
    double GetLastSimulationTime() const { return m_LastSimulationTime; }
    float GetLastSimulationStep() const { return m_LastSimulationStep; }

private:
    friend class PhysicsManager2D;
    int m_Handle;
    physics2d::b2World* m_World = nullptr;
    physics2d::b2Body* m_GroundBody = nullptr;
    double m_LastSimulationTime = 0.0;
    float m_LastSimulationStep = 0.0f;
};

// The interpolation factor of the current frame between the last two simulated poses: the time
// since the last simulation over its step, clamped to [0, 1]. Answers false (nothing to interpolate)
// when the last step was shorter than 2^-23 seconds.
bool ComputePhysics2DInterpolationFactor(double now, double lastSimulationTime, float lastSimulationStep,
                                         float& factor);

class PhysicsManager2D
{
public:
    PhysicsManager2D() = default;
    ~PhysicsManager2D();
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // Creates the default scene; nothing when it exists.
    void Initialize();
    // Destroys the default scene.
    void Cleanup();

    int CreatePhysicsScene();
    // Unknown or already destroyed handles are refused with an error.
    bool DestroyPhysicsScene(int handle);
    // Null for a handle that names no scene.
    PhysicsScene2DInstance* GetPhysicsScene(int handle) const;
    int GetDefaultPhysicsScene() const { return m_DefaultPhysicsScene; }
    bool IsDefaultPhysicsScene(int handle) const { return handle == m_DefaultPhysicsScene; }

    // Writes the gravity into every world; a non-zero gravity wakes every dynamic body it acts on.
    void SetGravity(const Vector2f& gravity);

    // Steps a scene by dt at the given fixed-step time. True when stepped or there was nothing to
    // step; false, with a warning and the scene unchanged, for a negative or non-finite step and for
    // a call made from inside a simulation.
    bool Simulate(PhysicsScene2DInstance& scene, float dt, double fixedTime);
    bool IsSimulating() const { return m_IsSimulating; }

private:
    struct SceneEntry
    {
        int handle;
        PhysicsScene2DInstance* scene;
    };
    dynamic_array<SceneEntry> m_PhysicsScenes;
    int m_DefaultPhysicsScene = -1;
    int m_NextPhysicsSceneHandle = 0;
    bool m_IsSimulating = false;
};

// The one manager of the process, or null before it is created.
PhysicsManager2D* GetPhysicsManager2DPtr();
void SetPhysicsManager2D(PhysicsManager2D* manager);
