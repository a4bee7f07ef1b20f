// The module's start-up and shutdown, and the fresh worlds empty scenes get after a scene unload.
#include <gtest/gtest.h>

#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/Internal/PhysicsContacts2D.h"
#include "Modules/Physics2D/Physics2DModule.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"
#include "Runtime/Player/PlayerLoop.h"

TEST(Physics2DModuleTest, StartUpPublishesOneStartedManagerAndShutdownTakesItAllBack)
{
    ModuleRegistry registry;
    RegisterPhysics2DModule(registry);
    ASSERT_EQ(registry.GetModuleDescriptors().size(), 1u);
    ASSERT_EQ(GetIPhysics2D(), nullptr);

    registry.GetInitializeHooks().Invoke();
    IPhysics2D* physics = GetIPhysics2D();
    ASSERT_NE(physics, nullptr);
    PhysicsManager2D* manager = physics->GetPhysicsManager();
    EXPECT_EQ(GetPhysicsManager2DPtr(), manager);
    EXPECT_EQ(physics->GetDefaultPhysicsScene(), 0);
    EXPECT_TRUE(physics->IsDefaultPhysicsScene(0));
    ASSERT_NE(manager->GetPhysicsScene(0), nullptr);
    EXPECT_NE(GetPlayerLoopStep("FixedUpdate/Physics2DFixedUpdate"), nullptr);
    EXPECT_NE(GetPlayerLoopStep("PreUpdate/Physics2DUpdate"), nullptr);

    // A second start-up keeps the manager it has.
    registry.GetInitializeHooks().Invoke();
    EXPECT_EQ(GetIPhysics2D(), physics);
    EXPECT_EQ(physics->GetPhysicsManager()->GetPhysicsScene(1), nullptr);

    registry.GetCleanupHooks().Invoke();
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetPhysicsManager2DPtr(), nullptr);
    EXPECT_EQ(GetPlayerLoopStep("FixedUpdate/Physics2DFixedUpdate"), nullptr);
    EXPECT_EQ(GetPlayerLoopStep("PreUpdate/Physics2DUpdate"), nullptr);
    registry.GetCleanupHooks().Invoke(); // nothing left to take back
    EXPECT_EQ(GetIPhysics2D(), nullptr);
}

typedef Physics2DSceneTest Physics2DRecreateWorldsTest;

TEST_F(Physics2DRecreateWorldsTest, OnlyEmptyScenesGetAFreshWorldAndTheirCollidersStillBuildInIt)
{
    // The default scene holds a disabled collider only: empty. A second scene holds a live collider.
    GameObject& idle = MakeObject("idle");
    CircleCollider2D& idleCircle = Add<CircleCollider2D>(idle);
    idleCircle.SetEnabled(false);
    const int busyHandle = m_Manager.CreatePhysicsScene();
    PhysicsScene2DInstance& busy = *m_Manager.GetPhysicsScene(busyHandle);
    busy.GetWorld()->SetGravity(physics2d::b2Vec2(0.0f, -3.0f));
    physics2d::b2BodyDef def;
    def.type = physics2d::b2_dynamicBody;
    busy.GetWorld()->CreateBody(&def);
    ASSERT_TRUE(Scene().IsEmpty());
    ASSERT_FALSE(busy.IsEmpty());
    World().SetGravity(physics2d::b2Vec2(0.0f, -3.0f));

    // The engine's unload notification reaches the manager installed in the process.
    GetEngineCallbacks().sceneUnloaded.Invoke(7);

    // The empty scene's world was rebuilt with the settings' gravity (none here: zero).
    EXPECT_EQ(World().GetGravity().y, 0.0f);
    EXPECT_EQ(World().GetBodyCount(), 1);
    EXPECT_NE(Scene().GetContacts(), nullptr);
    EXPECT_EQ(busy.GetWorld()->GetGravity().y, -3.0f);
    EXPECT_EQ(busy.GetWorld()->GetBodyCount(), 2);

    // The collider stayed in its scene: enabled again, it builds on the new ground body.
    idleCircle.SetEnabled(true);
    ASSERT_EQ(idleCircle.GetFixtures().size(), 1u);
    EXPECT_EQ(idleCircle.GetFixtures()[0]->GetBody(), Scene().GetGroundBody());
    EXPECT_TRUE(m_Manager.DestroyPhysicsScene(busyHandle));
}

typedef Physics2DSceneTest Physics2DInterfaceTest;

TEST_F(Physics2DInterfaceTest, HitsNameTheGameObjectOfTheAttachedBodyElseTheColliders)
{
    GameObject& loose = MakeObject("loose", Vector3f(5, 0, 0));
    CircleCollider2D& looseCircle = Add<CircleCollider2D>(loose);
    GameObject& holder = MakeObject("holder");
    Rigidbody2D& body = Add<Rigidbody2D>(holder);
    GameObject& child = MakeObject("child", Vector3f(1, 0, 0), &holder);
    CircleCollider2D& childCircle = Add<CircleCollider2D>(child);

    IPhysics2D& physics = m_Manager;
    EXPECT_EQ(physics.GetHitGameObject(looseCircle.GetInstanceID()), &loose);
    EXPECT_EQ(physics.GetHitGameObject(childCircle.GetInstanceID()), &holder);
    EXPECT_EQ(physics.GetHitGameObject(body.GetInstanceID()), nullptr); // not a collider
    EXPECT_EQ(physics.GetHitGameObject(0), nullptr);
    EXPECT_FALSE(physics.IsRigidbodyKinematic(body));
    body.SetBodyType(RigidbodyType2D::Kinematic);
    EXPECT_TRUE(physics.IsRigidbodyKinematic(body));
    body.SetVelocity(Vector2f(1.5f, -2.0f));
    EXPECT_EQ(physics.GetRigidbodyVelocity(body).x, 1.5f);
    EXPECT_EQ(physics.GetRigidbodyVelocity(body).y, -2.0f);
    // Without settings there is nothing to store the switch in: it reads off.
    physics.SetAutoSyncTransforms(true);
    EXPECT_FALSE(physics.GetAutoSyncTransforms());
}
