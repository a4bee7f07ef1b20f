// PhysicsManager2D: the physics scenes (each a solver world with its ground body) and their
// fixed-step simulation. Scene handles are plain integers; the default scene is created first, so it
// is handle 0. Rigid bodies and colliders join the scenes' worlds through the components that own them.
#pragma once
#include "Runtime/BaseClasses/Physics2DModuleInterface.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Math/Vector2.h"

class Collider2D;
class GameObject;
class PhysicsContacts2D;
class WorldContactFilter2D;
class WorldContactListener2D;
class Rigidbody2D;
struct Rigidbody2DPoses;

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
    // Tears down the world alone: only for a world nothing points into (an empty one).
    void ReleaseWorld();

    // No world, or nothing in it but a ground body without fixtures or joints: never stepped.
    bool IsEmpty() const;

    // Bodies are written back to their Transforms by depth (parents before children); bodies deeper
    // than the last list share it in insertion order.
    static constexpr int kDepthListCount = 64;
    void AddToDepthOrder(Rigidbody2D& body);
    void RemoveFromDepthOrder(Rigidbody2D& body);
    void MarkDepthOrderDirty() { m_DepthOrderDirty = true; }
    // Colliders joined to this scene: they forget their fixtures when the world goes.
    void AddCollider(Collider2D& collider);
    void RemoveCollider(Collider2D& collider);
    const dynamic_array<Rigidbody2DPoses*>& GetInterpolationPoses() const { return m_InterpolationPoses; }

    // Collider pairs that never touch. Nothing for the same collider or a null one; changing the set
    // refilters both colliders so that existing contacts follow at once.
    void SetIgnoreCollision(Collider2D* colliderA, Collider2D* colliderB, bool ignore);
    bool IsCollisionIgnored(const Collider2D* colliderA, const Collider2D* colliderB) const;
    void RemoveIgnoredPairs(const Collider2D& collider);
    // The contact pairs of the world; null while there is no world.
    PhysicsContacts2D* GetContacts() const { return m_Contacts; }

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
    dynamic_array<Rigidbody2D*> m_DepthLists[kDepthListCount];
    dynamic_array<Rigidbody2DPoses*> m_InterpolationPoses;
    core::hash_set<Collider2D*> m_Colliders;
    PhysicsContacts2D* m_Contacts = nullptr;
    WorldContactFilter2D* m_ContactFilter = nullptr;
    WorldContactListener2D* m_ContactListener = nullptr;
    core::hash_set<UInt64> m_IgnoredPairs;
    bool m_DepthOrderDirty = true;
};

// The interpolation factor of the current frame between the last two simulated poses: the time
// since the last simulation over its step, clamped to [0, 1]. Answers false (nothing to interpolate)
// when the last step was shorter than 2^-23 seconds.
bool ComputePhysics2DInterpolationFactor(double now, double lastSimulationTime, float lastSimulationStep,
                                         float& factor);

class PhysicsManager2D : public IPhysics2D
{
public:
    PhysicsManager2D() = default;
    ~PhysicsManager2D() override;
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // Registers the transform-change systems and creates the default scene; nothing when it exists.
    void Initialize();
    // Unregisters the systems and destroys the default scene.
    void Cleanup();

    int CreatePhysicsScene() override;
    // Unknown or already destroyed handles are refused with an error.
    bool DestroyPhysicsScene(int handle) override;
    // Null for a handle that names no scene.
    PhysicsScene2DInstance* GetPhysicsScene(int handle) const;
    int GetDefaultPhysicsScene() const override { return m_DefaultPhysicsScene; }
    bool IsDefaultPhysicsScene(int handle) const override { return handle == m_DefaultPhysicsScene; }

    // Writes the gravity into every world; a non-zero gravity wakes every dynamic body it acts on.
    void SetGravity(const Vector2f& gravity);

    // Steps a scene by dt at the given fixed-step time. True when stepped or there was nothing to
    // step; false, with a warning and the scene unchanged, for a negative or non-finite step and for
    // a call made from inside a simulation.
    bool Simulate(PhysicsScene2DInstance& scene, float dt, double fixedTime);
    bool IsSimulating() const { return m_IsSimulating; }
    // The player loop's fixed step: the default scene advances by the fixed time step unless the
    // settings switched automatic simulation off (then nothing happens, not even a transform sync).
    bool FixedUpdate(double fixedTime);
    // The fixed step of the player loop: the time a MovePosition has to reach its target in.
    void SetFixedTimeStep(float dt) { m_FixedTimeStep = dt > 0.0f ? dt : m_FixedTimeStep; }
    float GetFixedTimeStep() const { return m_FixedTimeStep; }
    // Moves the poses of interpolating bodies of the default scene between their last two
    // simulated poses (or ahead of the last one) for the frame time `now`.
    void InterpolatePoses(double now);

    // The physics scene a game object's components live in.
    int GetPhysicsSceneOfGameObject(const GameObject* gameObject) const override;

    // The module interface: the two player-loop steps read the time manager's clocks.
    void FixedUpdate() override;
    void InterpolatePoses() override;
    GameObject* GetHitGameObject(SInt32 colliderInstanceID) const override;
    Vector2f GetRigidbodyVelocity(const Rigidbody2D& rigidbody) const override;
    bool IsRigidbodyKinematic(const Rigidbody2D& rigidbody) const override;
    void AutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool value) override;
    bool GetAutoSyncTransforms() const override;
    PhysicsManager2D* GetPhysicsManager() override { return this; }
    aotrun::Object* CreateCollision2D(const ContactPair2D& snapshot) override;
    // After a scene unload: every empty scene gets a fresh world (ground body, filter, listener and
    // contact records); its colliders and rigid bodies, none of which has anything in the world,
    // stay joined to it.
    void RecreateEmptyWorlds();

    // Transforms moved by anything but the simulation reach their bodies and colliders here.
    void SyncTransforms();
    // The change systems the manager listens with (bit h for handle h): its own pose writes leave
    // them out, so the transform sync sees only moves made by others.
    UInt64 GetOwnTransformChangeSystems() const;
    void RegisterRigidbodyTransform(Rigidbody2D& body);
    void UnregisterRigidbodyTransform(Rigidbody2D& body);
    // Counted per game object: its Transform is watched while it carries a registered collider.
    void RegisterColliderTransform(Collider2D& collider);
    void UnregisterColliderTransform(Collider2D& collider);

private:
    struct SceneEntry
    {
        int handle;
        PhysicsScene2DInstance* scene;
    };
    void SetRigidbodyInterest(Rigidbody2D& body, bool interested);
    void WriteBackPoses(PhysicsScene2DInstance& scene);

    dynamic_array<SceneEntry> m_PhysicsScenes;
    // Registered colliders per game object (instance ID).
    core::hash_map<SInt32, int> m_ColliderTransformRefCounts;
    SInt32 m_RigidbodyTransformChangeSystemHandle_T = -1;
    SInt32 m_RigidbodyTransformChangeSystemHandle_R = -1;
    SInt32 m_RigidbodyTransformChangeSystemHandle_S = -1;
    SInt32 m_RigidbodyTransformChangeSystemHandle_Anim = -1;
    SInt32 m_ColliderTransformChangeSystemHandle_TRS = -1;
    float m_FixedTimeStep = 0.02f;
    int m_DefaultPhysicsScene = -1;
    int m_NextPhysicsSceneHandle = 0;
    bool m_IsSimulating = false;
};

// Synchronises changed Transforms into the bodies when the settings ask for it before every read.
void AutoSyncPhysics2DTransforms();

// The one manager of the process, or null before it is created.
PhysicsManager2D* GetPhysicsManager2DPtr();
void SetPhysicsManager2D(PhysicsManager2D* manager);
