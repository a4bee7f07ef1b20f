// The 2D physics manager: physics scenes, their worlds and the guarded fixed-step simulation.
#include "Modules/Physics2D/PhysicsManager2D.h"

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Fixture.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

namespace
{
PhysicsManager2D* s_PhysicsManager2D = nullptr;

Vector2f PhysicsManager2D_SettingsGravity()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
}
} // namespace

PhysicsManager2D* GetPhysicsManager2DPtr()
{
    return s_PhysicsManager2D;
}

void SetPhysicsManager2D(PhysicsManager2D* manager)
{
    s_PhysicsManager2D = manager;
}

bool ComputePhysics2DInterpolationFactor(double now, double lastSimulationTime, float lastSimulationStep,
                                         float& factor)
{
    factor = 0.0f;
    if (!(lastSimulationStep >= 1.1920929e-7f))
        return false;
    const double ratio = (now - lastSimulationTime) / lastSimulationStep;
    factor = ratio > 0.0 ? (ratio < 1.0 ? static_cast<float>(ratio) : 1.0f) : 0.0f;
    return true;
}

void PhysicsScene2DInstance::CreateWorld(const Vector2f& gravity)
{
    DestroyWorld();
    void* memory = AllocateMemory(sizeof(physics2d::b2World), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
    m_World = new (memory) physics2d::b2World(physics2d::b2Vec2(gravity.x, gravity.y));
    physics2d::b2BodyDef ground;
    ground.type = physics2d::b2_staticBody;
    ground.awake = false;
    m_GroundBody = m_World->CreateBody(&ground);
}

void PhysicsScene2DInstance::DestroyWorld()
{
    if (m_World == nullptr)
        return;
    m_World->~b2World(); // the world frees its bodies, the ground body with them
    FreeMemory(m_World, kMemPhysics2D, __FILE__, __LINE__);
    m_World = nullptr;
    m_GroundBody = nullptr;
}

bool PhysicsScene2DInstance::IsEmpty() const
{
    if (m_World == nullptr)
        return true;
    return m_World->GetBodyCount() == 1 && m_GroundBody != nullptr && m_GroundBody->GetFixtureList() == nullptr &&
           m_GroundBody->GetJointList() == nullptr;
}

PhysicsManager2D::~PhysicsManager2D()
{
    for (SceneEntry& entry : m_PhysicsScenes)
    {
        entry.scene->~PhysicsScene2DInstance();
        FreeMemory(entry.scene, kMemPhysics2D, __FILE__, __LINE__);
    }
    if (s_PhysicsManager2D == this)
        s_PhysicsManager2D = nullptr;
}

void PhysicsManager2D::Initialize()
{
    if (m_DefaultPhysicsScene < 0)
        m_DefaultPhysicsScene = CreatePhysicsScene();
}

void PhysicsManager2D::Cleanup()
{
    if (m_DefaultPhysicsScene >= 0)
        DestroyPhysicsScene(m_DefaultPhysicsScene);
    m_DefaultPhysicsScene = -1;
}

int PhysicsManager2D::CreatePhysicsScene()
{
    const int handle = m_NextPhysicsSceneHandle++;
    void* memory = AllocateMemory(sizeof(PhysicsScene2DInstance), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
    PhysicsScene2DInstance* scene = new (memory) PhysicsScene2DInstance(handle);
    scene->CreateWorld(PhysicsManager2D_SettingsGravity());
    m_PhysicsScenes.push_back(SceneEntry{handle, scene});
    return handle;
}

bool PhysicsManager2D::DestroyPhysicsScene(int handle)
{
    for (size_t i = 0; i < m_PhysicsScenes.size(); ++i)
    {
        if (m_PhysicsScenes[i].handle != handle)
            continue;
        // A scene cannot go while its world is being stepped: the step would continue on freed memory.
        if (m_IsSimulating)
        {
            LOG_ERROR("A 2D physics scene cannot be destroyed during a simulation");
            return false;
        }
        PhysicsScene2DInstance* scene = m_PhysicsScenes[i].scene;
        m_PhysicsScenes[i] = m_PhysicsScenes.back();
        m_PhysicsScenes.pop_back();
        scene->~PhysicsScene2DInstance();
        FreeMemory(scene, kMemPhysics2D, __FILE__, __LINE__);
        if (handle == m_DefaultPhysicsScene)
            m_DefaultPhysicsScene = -1;
        return true;
    }
    LOG_ERROR("2D physics scene %d does not exist", handle);
    return false;
}

PhysicsScene2DInstance* PhysicsManager2D::GetPhysicsScene(int handle) const
{
    for (const SceneEntry& entry : m_PhysicsScenes)
        if (entry.handle == handle)
            return entry.scene;
    return nullptr;
}

void PhysicsManager2D::SetGravity(const Vector2f& gravity)
{
    const bool wakes = gravity.x != 0.0f || gravity.y != 0.0f;
    for (SceneEntry& entry : m_PhysicsScenes)
    {
        physics2d::b2World* world = entry.scene->GetWorld();
        if (world == nullptr)
            continue;
        world->SetGravity(physics2d::b2Vec2(gravity.x, gravity.y));
        if (!wakes)
            continue;
        for (physics2d::b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
            if (body->GetType() == physics2d::b2_dynamicBody && body->m_gravityScale != 0.0f)
                body->SetAwake(true);
    }
}

bool PhysicsManager2D::Simulate(PhysicsScene2DInstance& scene, float dt, double fixedTime)
{
    if (scene.IsEmpty())
        return true;
    // A NaN step would pass a "below zero" test and poison every body it moves.
    if (!(dt >= 0.0f) || dt - dt != 0.0f)
    {
        LOG_WARNING("2D Physics Simulate(...) was called with a negative time.  This is not supported therefore "
                    "the simulation was not run.");
        return false;
    }
    if (m_IsSimulating)
    {
        LOG_WARNING("2D Physics Simulate(...) was called from a physics callback.  This is not supported as it can "
                    "cause many side effects therefore the simulation was not run.");
        return false;
    }
    m_IsSimulating = true;
    scene.m_LastSimulationTime = fixedTime;
    scene.m_LastSimulationStep = dt;
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const int velocityIterations = settings != nullptr ? settings->GetVelocityIterations() : 8;
    const int positionIterations = settings != nullptr ? settings->GetPositionIterations() : 3;
    scene.m_World->Step(dt, velocityIterations, positionIterations);
    m_IsSimulating = false;
    return true;
}
