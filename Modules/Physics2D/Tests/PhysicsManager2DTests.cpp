// The 2D physics manager: scene handles, worlds and their gravity, the guarded simulation and the
// interpolation factor.
#include <gtest/gtest.h>

#include <limits>

#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Fixture.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/SceneRecord.h"

namespace
{
physics2d::b2Body* PhysicsManager2DTests_AddBox(physics2d::b2World& world, physics2d::b2BodyType type, float x,
                                                float y, float gravityScale = 1.0f)
{
    physics2d::b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    def.gravityScale = gravityScale;
    physics2d::b2Body* body = world.CreateBody(&def);
    physics2d::b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    physics2d::b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    body->CreateFixture(&fixture);
    return body;
}

// Calls Simulate again from inside the step, as a contact callback might.
struct PhysicsManager2DTests_ReentrantListener : physics2d::b2ContactListener
{
    PhysicsManager2D* manager = nullptr;
    PhysicsScene2DInstance* scene = nullptr;
    int calls = 0;
    bool nestedResult = true;
    bool destroyResult = true;
    void BeginContact(physics2d::b2Contact*) override
    {
        ++calls;
        nestedResult = manager->Simulate(*scene, 0.02f, 0.0);
        destroyResult = manager->DestroyPhysicsScene(scene->GetHandle());
    }
};
} // namespace

TEST(PhysicsManager2D, SceneHandlesAndTheirWorlds)
{
    PhysicsManager2D manager;
    EXPECT_EQ(manager.GetDefaultPhysicsScene(), -1);
    manager.Initialize();
    EXPECT_EQ(manager.GetDefaultPhysicsScene(), 0);
    manager.Initialize(); // idempotent
    const int local = manager.CreatePhysicsScene();
    EXPECT_EQ(local, 1);
    EXPECT_TRUE(manager.IsDefaultPhysicsScene(0));
    EXPECT_FALSE(manager.IsDefaultPhysicsScene(local));

    PhysicsScene2DInstance* scene = manager.GetPhysicsScene(local);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->GetWorld(), nullptr);
    EXPECT_EQ(scene->GetWorld()->GetBodyCount(), 1); // the ground body
    EXPECT_EQ(scene->GetGroundBody()->GetType(), physics2d::b2_staticBody);
    EXPECT_FALSE(scene->GetGroundBody()->IsAwake());
    EXPECT_TRUE(scene->IsEmpty());
    EXPECT_EQ(manager.GetPhysicsScene(7), nullptr);

    EXPECT_TRUE(manager.DestroyPhysicsScene(local));
    EXPECT_EQ(manager.GetPhysicsScene(local), nullptr);
    {
        ScopedLogCapture log;
        EXPECT_FALSE(manager.DestroyPhysicsScene(local)); // handles are not reused or freed twice
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(manager.CreatePhysicsScene(), 2);
    manager.Cleanup();
    EXPECT_EQ(manager.GetDefaultPhysicsScene(), -1);
    EXPECT_EQ(manager.GetPhysicsScene(0), nullptr);
}

TEST(PhysicsManager2D, SettingsGravityReachesEveryWorldAndWakesBodies)
{
    PhysicsManager2D manager;
    SetPhysicsManager2D(&manager);
    manager.Initialize();
    physics2d::b2World& world = *manager.GetPhysicsScene(0)->GetWorld();
    // Without settings a world starts weightless.
    EXPECT_EQ(world.GetGravity().y, 0.0f);
    physics2d::b2Body* falls = PhysicsManager2DTests_AddBox(world, physics2d::b2_dynamicBody, 0, 0);
    physics2d::b2Body* floats = PhysicsManager2DTests_AddBox(world, physics2d::b2_dynamicBody, 3, 0, 0.0f);
    physics2d::b2Body* moves = PhysicsManager2DTests_AddBox(world, physics2d::b2_kinematicBody, 6, 0);
    falls->SetAwake(false);
    floats->SetAwake(false);
    moves->SetAwake(false);

    Physics2DSettings* settings = CreateObjectFromCode<Physics2DSettings>();
    settings->SetGravity(Vector2f(0.0f, -20.0f));
    settings->AwakeWithMode(kDidLoadFromDisk);
    EXPECT_EQ(world.GetGravity().y, -20.0f);
    EXPECT_TRUE(falls->IsAwake());
    EXPECT_FALSE(floats->IsAwake()); // gravity does not act on it
    EXPECT_FALSE(moves->IsAwake());

    // A scene made now takes the settings' gravity; a zero gravity wakes nobody.
    const int local = manager.CreatePhysicsScene();
    EXPECT_EQ(manager.GetPhysicsScene(local)->GetWorld()->GetGravity().y, -20.0f);
    falls->SetAwake(false);
    manager.SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_FALSE(falls->IsAwake());
    EXPECT_EQ(manager.GetPhysicsScene(local)->GetWorld()->GetGravity().y, 0.0f);

    DestroySingleObject(settings);
    SetPhysicsManager2D(nullptr);
    physics2d::b2ApplySolverSettings(physics2d::b2SolverSettings());
}

TEST(PhysicsManager2D, SimulateStepsOnlyWhatItShould)
{
    PhysicsManager2D manager;
    manager.Initialize();
    PhysicsScene2DInstance& scene = *manager.GetPhysicsScene(0);
    scene.GetWorld()->SetGravity(physics2d::b2Vec2(0.0f, -10.0f));

    // An empty scene is never stepped and keeps no step time.
    EXPECT_TRUE(manager.Simulate(scene, 0.02f, 5.0));
    EXPECT_EQ(scene.GetLastSimulationStep(), 0.0f);

    physics2d::b2Body* body = PhysicsManager2DTests_AddBox(*scene.GetWorld(), physics2d::b2_dynamicBody, 0, 10);
    EXPECT_FALSE(scene.IsEmpty());
    const struct
    {
        float dt;
        bool accepted;
    } cases[] = {
        {-0.02f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
        {0.0f, true},
    };
    for (const auto& c : cases)
    {
        ScopedLogCapture log;
        EXPECT_EQ(manager.Simulate(scene, c.dt, 1.0), c.accepted) << c.dt;
        EXPECT_EQ(log.Contains("was called with a negative time"), !c.accepted) << c.dt;
        EXPECT_EQ(body->GetPosition().y, 10.0f) << c.dt; // refused, or a zero step: nothing moves
    }
    EXPECT_EQ(scene.GetLastSimulationStep(), 0.0f);
    EXPECT_EQ(scene.GetLastSimulationTime(), 1.0);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(manager.Simulate(scene, 0.02f, 1.0 + 0.02 * (i + 1)));
    EXPECT_LT(body->GetPosition().y, 10.0f);
    EXPECT_LT(body->GetLinearVelocity().y, -1.9f);
    EXPECT_FLOAT_EQ(scene.GetLastSimulationStep(), 0.02f);
    EXPECT_DOUBLE_EQ(scene.GetLastSimulationTime(), 1.2);
    EXPECT_FALSE(manager.IsSimulating());
}

TEST(PhysicsManager2D, SimulateFromInsideASimulationIsRefused)
{
    PhysicsManager2D manager;
    manager.Initialize();
    PhysicsScene2DInstance& scene = *manager.GetPhysicsScene(0);
    PhysicsManager2DTests_AddBox(*scene.GetWorld(), physics2d::b2_staticBody, 0, 0);
    PhysicsManager2DTests_AddBox(*scene.GetWorld(), physics2d::b2_dynamicBody, 0, 0.5f);
    PhysicsManager2DTests_ReentrantListener listener;
    listener.manager = &manager;
    listener.scene = &scene;
    scene.GetWorld()->SetContactListener(&listener);

    ScopedLogCapture log;
    EXPECT_TRUE(manager.Simulate(scene, 0.02f, 0.02));
    ASSERT_EQ(listener.calls, 1);
    EXPECT_FALSE(listener.nestedResult);
    EXPECT_TRUE(log.Contains("was called from a physics callback"));
    // A scene cannot go while its world steps; the guard is down again once the outer step is over.
    EXPECT_FALSE(listener.destroyResult);
    EXPECT_EQ(manager.GetPhysicsScene(0), &scene);
    EXPECT_FALSE(manager.IsSimulating());
    scene.GetWorld()->SetContactListener(nullptr);
}

TEST(PhysicsManager2D, InterpolationFactor)
{
    const struct
    {
        double now, last;
        float step;
        bool interpolates;
        float factor;
    } cases[] = {
        {1.01, 1.0, 0.02f, true, 0.5f},   {1.0, 1.0, 0.02f, true, 0.0f},   {0.99, 1.0, 0.02f, true, 0.0f},
        {1.05, 1.0, 0.02f, true, 1.0f},   {1.0, 1.0, 0.0f, false, 0.0f},   {1.0, 1.0, 1e-8f, false, 0.0f},
        {1.0, 1.0, std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
    };
    for (const auto& c : cases)
    {
        float factor = -1.0f;
        EXPECT_EQ(ComputePhysics2DInterpolationFactor(c.now, c.last, c.step, factor), c.interpolates) << c.now;
        EXPECT_NEAR(factor, c.factor, 1e-5f) << c.now << " " << c.step;
    }
}

// A runtime scene loaded with local 2D physics gets a physics scene of its own: its game objects (and
// their children) simulate there, apart from the default scene, until the scene goes with its world.
TEST_F(Physics2DSceneTest, ObjectsOfASceneWithLocalPhysicsSimulateInItsOwnPhysicsScene)
{
    SceneRecord* local = SceneRecord::Create(kMemDefault, "Assets/Local.scene", "", 1);
    local->CreatePhysicsScenes(kScenePhysics2D);
    const int handle = local->GetPhysicsScene2D();
    ASSERT_GE(handle, 0);
    ASSERT_NE(handle, m_Manager.GetDefaultPhysicsScene());
    PhysicsScene2DInstance* localScene = m_Manager.GetPhysicsScene(handle);
    ASSERT_NE(localScene, nullptr);
    m_Manager.SetGravity(Vector2f(0.0f, -10.0f)); // no settings are loaded: the fixture's gravity
    SceneRecord* plain = SceneRecord::Create(kMemDefault, "Assets/Plain.scene", "", 2);
    plain->CreatePhysicsScenes(kScenePhysicsNone);

    GameObject& inLocal = MakeObject("inLocal", Vector3f(0, 5, 0));
    SceneRecord::AddRootTransform(local, *inLocal.GetTransformPtr());
    GameObject& child = MakeObject("child", Vector3f(3, 5, 0), &inLocal);
    GameObject& inPlain = MakeObject("inPlain", Vector3f(0, 5, 0));
    SceneRecord::AddRootTransform(plain, *inPlain.GetTransformPtr());
    GameObject& loose = MakeObject("loose", Vector3f(0, 5, 0));
    struct Case
    {
        GameObject* object;
        int scene;
    };
    const Case cases[] = {{&inLocal, handle},
                          {&child, handle},
                          {&inPlain, m_Manager.GetDefaultPhysicsScene()},
                          {&loose, m_Manager.GetDefaultPhysicsScene()}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_Manager.GetPhysicsSceneOfGameObject(c.object), c.scene) << c.object->GetName();
        Add<Rigidbody2D>(*c.object);
        Add<CircleCollider2D>(*c.object);
        Rigidbody2D& rb = *c.object->QueryComponent<Rigidbody2D>();
        ASSERT_NE(rb.GetBody(), nullptr);
        EXPECT_EQ(rb.GetPhysicsScene(), m_Manager.GetPhysicsScene(c.scene)) << c.object->GetName();
    }

    // Stepping the local scene moves only its bodies; the default scene's fixed step only the others.
    ASSERT_TRUE(m_Manager.Simulate(*localScene, 0.1f, 0.1));
    EXPECT_LT(inLocal.GetTransformPtr()->GetPosition().y, 5.0f);
    EXPECT_LT(child.GetTransformPtr()->GetPosition().y, 5.0f);
    EXPECT_EQ(inPlain.GetTransformPtr()->GetPosition().y, 5.0f);
    EXPECT_EQ(loose.GetTransformPtr()->GetPosition().y, 5.0f);
    const float localY = inLocal.GetTransformPtr()->GetPosition().y;
    ASSERT_TRUE(Step());
    EXPECT_EQ(inLocal.GetTransformPtr()->GetPosition().y, localY);
    EXPECT_LT(inPlain.GetTransformPtr()->GetPosition().y, 5.0f);
    EXPECT_LT(loose.GetTransformPtr()->GetPosition().y, 5.0f);

    // The scene's physics scene goes with it; its bodies forget the world, the default scene stays.
    SceneRecord::RemoveRootTransform(*inLocal.GetTransformPtr());
    SceneRecord::RemoveRootTransform(*inPlain.GetTransformPtr());
    local->Release();
    plain->Release();
    EXPECT_EQ(m_Manager.GetPhysicsScene(handle), nullptr);
    EXPECT_EQ(inLocal.QueryComponent<Rigidbody2D>()->GetBody(), nullptr);
    EXPECT_NE(inPlain.QueryComponent<Rigidbody2D>()->GetBody(), nullptr);
    EXPECT_TRUE(Step());
}
