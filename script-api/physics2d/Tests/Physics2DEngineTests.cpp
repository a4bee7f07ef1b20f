// The script classes of 2D physics over the engine itself: the registered native halves, real
// physics scenes stepped by the manager, and collision messages reaching script behaviours with
// their Collision2D objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/core/Transform.h"
#include "script-api/physics2d/Collision2D.h"
#include "script-api/physics2d/Physics2D.h"
#include "script-api/physics2d/Physics2DComponents.h"

namespace physics2denginetests
{
// The fields of a Collision2D as they were when the message arrived.
struct CollisionFields
{
    int32_t collider, otherCollider, rigidbody, otherRigidbody;
    kovraengine::Vector2 relativeVelocity;
    int32_t enabled, contactCount;
    aotrun::ArrayBase* reusedContacts;
    aotrun::ArrayBase* contacts;
};

// What one collision message handed a script: the object itself and what reading it gave.
struct Received
{
    std::string message;
    std::string receiver;
    kovraengine::Collision2D* object;
    CollisionFields data;
    kovraengine::Collider2D* collider;
    kovraengine::Rigidbody2D* rigidbody;
    kovraengine::GameObject* gameObject;
    aotrun::ArrayBase* contactsArray;
    std::vector<kovraengine::ContactPoint2D> contacts;
};

std::vector<Received>& Log()
{
    static std::vector<Received> s_log;
    return s_log;
}

class CollisionListener : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(CollisionListener, kovraengine::ScriptBehaviour)
    void OnCollisionEnter2D(kovraengine::Collision2D* collision) { Record("Enter", collision); }
    void OnCollisionStay2D(kovraengine::Collision2D* collision) { Record("Stay", collision); }
    void OnCollisionExit2D(kovraengine::Collision2D* collision) { Record("Exit", collision); }

    void Record(const char* message, kovraengine::Collision2D* collision)
    {
        Received r{message, get_gameObject()->get_name() != nullptr
                                ? aotrun::StringToUtf8(get_gameObject()->get_name())
                                : std::string(),
                   collision, {}, nullptr, nullptr, nullptr, nullptr, {}};
        if (collision != nullptr)
        {
            r.data.collider = collision->collider;
            r.data.otherCollider = collision->otherCollider;
            r.data.rigidbody = collision->rigidbody;
            r.data.otherRigidbody = collision->otherRigidbody;
            r.data.relativeVelocity = collision->relativeVelocity;
            r.data.enabled = collision->enabled;
            r.data.contactCount = collision->contactCount;
            r.data.reusedContacts = collision->reusedContacts;
            r.data.contacts = collision->contacts;
            r.collider = collision->get_collider();
            r.rigidbody = collision->get_rigidbody();
            r.gameObject = collision->get_gameObject();
            r.contactsArray = collision->get_contacts();
            for (uint32_t i = 0; i < aotrun::ArrayGetLength(r.contactsArray); ++i)
                r.contacts.push_back(*static_cast<kovraengine::ContactPoint2D*>(
                    aotrun::ArrayElementAddress(r.contactsArray, sizeof(kovraengine::ContactPoint2D), i)));
        }
        Log().push_back(r);
    }
};

// Takes no argument: called without one.
class BareListener : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(BareListener, kovraengine::ScriptBehaviour)
    void OnCollisionEnter2D()
    {
        Received r{"Enter", aotrun::StringToUtf8(get_gameObject()->get_name()), nullptr, {}, nullptr, nullptr,
                   nullptr, nullptr, {}};
        Log().push_back(r);
    }
};
} // namespace physics2denginetests

AOTRUN_REGISTER_CLASS(physics2denginetests::BareListener, "KovraEngineTests.dll", "Physics2DEngineTests",
                      "BareListener")
void physics2denginetests::BareListener::Describe(aotrun::ClassBuilder<BareListener>& builder)
{
    builder.Method<&BareListener::OnCollisionEnter2D>("OnCollisionEnter2D");
}

AOTRUN_REGISTER_CLASS(physics2denginetests::CollisionListener, "KovraEngineTests.dll", "Physics2DEngineTests",
                      "CollisionListener")
void physics2denginetests::CollisionListener::Describe(aotrun::ClassBuilder<CollisionListener>& builder)
{
    builder.Method<&CollisionListener::OnCollisionEnter2D>("OnCollisionEnter2D");
    builder.Method<&CollisionListener::OnCollisionStay2D>("OnCollisionStay2D");
    builder.Method<&CollisionListener::OnCollisionExit2D>("OnCollisionExit2D");
}

namespace
{
struct Physics2DEngineTests_StoredReuse
{
    bool reuse;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(reuse, "m_ReuseCollisionCallbacks");
    }
};

template <class T>
T* Physics2DEngineTests_Wrapper(Object& native)
{
    return static_cast<T*>(GetOrCreateScriptingWrapper(&native));
}
} // namespace

class Physics2DEngineTest : public Physics2DSceneTest
{
protected:
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        SetIPhysics2D(&m_Manager);
        physics2denginetests::Log().clear();
    }
    void TearDown() override
    {
        physics2denginetests::Log().clear();
        SetIPhysics2D(nullptr);
        Physics2DSceneTest::TearDown();
    }

    void SetReuseCollisionCallbacks(bool reuse)
    {
        Physics2DEngineTests_StoredReuse stored{reuse};
        Physics2DTests_SafeLoad(stored, *m_Settings.settings, "Physics2DSettings");
        ASSERT_EQ(m_Settings.settings->GetReuseCollisionCallbacks(), reuse);
    }

    void Listen(GameObject& go, aotrun::Class* listener = physics2denginetests::CollisionListener::StaticClass())
    {
        auto* behaviour = static_cast<::ScriptBehaviour*>(AddComponent(go, ::ScriptBehaviour::GetTypeStatic()));
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, listener, nullptr);
    }

    // A static 10x1 ground at the origin (no rigid body) and a dynamic 1x1 box falling onto it from just above,
    // both listening.
    void MakeGroundAndBox()
    {
        m_GroundObject = &MakeObject("Ground");
        m_Ground = &Add<BoxCollider2D>(*m_GroundObject);
        m_Ground->SetSize(Vector2f(10.0f, 1.0f));
        m_BoxObject = &MakeObject("Box", Vector3f(0.0f, 1.6f, 0.0f));
        m_Body = &Add<Rigidbody2D>(*m_BoxObject);
        m_Box = &Add<BoxCollider2D>(*m_BoxObject);
        Listen(*m_GroundObject);
        Listen(*m_BoxObject);
    }

    // Steps until a message arrived (at most a second of simulated time).
    void StepUntilMessages()
    {
        for (int i = 0; i < 50 && physics2denginetests::Log().empty(); ++i)
            ASSERT_TRUE(Step());
    }

    const physics2denginetests::Received* Find(const char* message, const char* receiver) const
    {
        for (const physics2denginetests::Received& r : physics2denginetests::Log())
            if (r.message == message && r.receiver == receiver)
                return &r;
        return nullptr;
    }

    Physics2DTests_InstalledSettings m_Settings;
    GameObject* m_GroundObject = nullptr;
    GameObject* m_BoxObject = nullptr;
    BoxCollider2D* m_Ground = nullptr;
    BoxCollider2D* m_Box = nullptr;
    Rigidbody2D* m_Body = nullptr;
};

// Each receiver sees the other side as "collider"/"rigidbody" and itself as "other"; normals and
// relative velocities point from the other side towards the receiver's.
TEST_F(Physics2DEngineTest, CollisionEnterHandsEachSideItsOwnView)
{
    MakeGroundAndBox();
    StepUntilMessages();
    const physics2denginetests::Received* onBox = Find("Enter", "Box");
    const physics2denginetests::Received* onGround = Find("Enter", "Ground");
    ASSERT_NE(onBox, nullptr);
    ASSERT_NE(onGround, nullptr);
    EXPECT_EQ(physics2denginetests::Log().size(), 2u);

    struct Case
    {
        const physics2denginetests::Received* received;
        Collider2D* other;
        Collider2D* own;
        Rigidbody2D* otherBody;
        Rigidbody2D* ownBody;
        GameObject* otherObject;
        float normalY; // sign of the normal's y
    };
    const Case cases[] = {
        {onBox, m_Ground, m_Box, nullptr, m_Body, m_GroundObject, 1.0f},
        {onGround, m_Box, m_Ground, m_Body, nullptr, m_BoxObject, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.received->receiver);
        const physics2denginetests::CollisionFields& data = c.received->data;
        EXPECT_EQ(data.collider, c.other->GetInstanceID());
        EXPECT_EQ(data.otherCollider, c.own->GetInstanceID());
        EXPECT_EQ(data.rigidbody, c.otherBody != nullptr ? c.otherBody->GetInstanceID() : 0);
        EXPECT_EQ(data.otherRigidbody, c.ownBody != nullptr ? c.ownBody->GetInstanceID() : 0);
        EXPECT_EQ(data.enabled, 1);
        // A box resting on a box touches at two points.
        EXPECT_EQ(data.contactCount, 2);
        // Without reuse the contacts come in the object's own array, handed out as they are.
        EXPECT_EQ(data.reusedContacts, nullptr);
        EXPECT_NE(data.contacts, nullptr);
        EXPECT_EQ(c.received->contactsArray, data.contacts);
        // The falling box moves down: the other side's velocity minus the receiver's points towards
        // the receiver.
        EXPECT_GT(data.relativeVelocity.y * c.normalY, 0.0f);
        EXPECT_EQ(c.received->collider, Physics2DEngineTests_Wrapper<kovraengine::Collider2D>(*c.other));
        EXPECT_EQ(c.received->rigidbody, c.otherBody != nullptr
                                             ? Physics2DEngineTests_Wrapper<kovraengine::Rigidbody2D>(*c.otherBody)
                                             : nullptr);
        EXPECT_EQ(c.received->gameObject, Physics2DEngineTests_Wrapper<kovraengine::GameObject>(*c.otherObject));
        ASSERT_EQ(c.received->contacts.size(), 2u);
        for (const kovraengine::ContactPoint2D& point : c.received->contacts)
        {
            EXPECT_NEAR(point.normal.x, 0.0f, 1e-4f);
            EXPECT_NEAR(point.normal.y, c.normalY, 1e-4f);
            EXPECT_NEAR(point.point.y, 0.5f, 0.05f); // on the ground's top face
            EXPECT_LE(std::fabs(point.point.x), 0.5f + 1e-3f);
            EXPECT_GT(point.relativeVelocity.y * c.normalY, 0.0f);
            EXPECT_EQ(point.collider, data.collider);
            EXPECT_EQ(point.otherCollider, data.otherCollider);
            EXPECT_EQ(point.rigidbody, data.rigidbody);
            EXPECT_EQ(point.otherRigidbody, data.otherRigidbody);
            EXPECT_EQ(point.enabled, 1);
        }
        EXPECT_EQ(c.received->contacts[0].relativeVelocity.y, data.relativeVelocity.y);
    }
    // One object per message without reuse.
    EXPECT_NE(onBox->object, onGround->object);
}

// An ended pair reports its colliders with no contacts: an empty array, no relative velocity. In
// both forms (own array and reused one).
TEST_F(Physics2DEngineTest, CollisionExitCarriesNoContacts)
{
    for (bool reuse : {false, true})
    {
        SCOPED_TRACE(reuse ? "reused" : "own");
        SetReuseCollisionCallbacks(reuse);
        MakeGroundAndBox();
        StepUntilMessages();
        ASSERT_NE(Find("Enter", "Box"), nullptr);
        Physics2DEngineTests_Wrapper<kovraengine::Rigidbody2D>(*m_Body)->set_position(kovraengine::Vector2(0.0f, 20.0f));
        physics2denginetests::Log().clear();
        ASSERT_TRUE(Step());
        for (const char* receiver : {"Box", "Ground"})
        {
            const physics2denginetests::Received* exit = Find("Exit", receiver);
            ASSERT_NE(exit, nullptr) << receiver;
            EXPECT_EQ(exit->data.collider, (receiver[0] == 'B' ? m_Ground : m_Box)->GetInstanceID());
            EXPECT_EQ(exit->data.contactCount, 0);
            EXPECT_EQ(exit->data.relativeVelocity.x, 0.0f);
            EXPECT_EQ(exit->data.relativeVelocity.y, 0.0f);
            ASSERT_NE(exit->contactsArray, nullptr);
            EXPECT_EQ(aotrun::ArrayGetLength(exit->contactsArray), 0u);
        }
        DestroyObjectImmediateByID(m_BoxObject->GetInstanceID());
        DestroyObjectImmediateByID(m_GroundObject->GetInstanceID());
        m_Objects.clear();
        physics2denginetests::Log().clear();
    }
}

// A handler without the parameter is called all the same, beside one that takes it.
TEST_F(Physics2DEngineTest, HandlerWithoutTheParameterIsCalledToo)
{
    MakeGroundAndBox();
    Listen(*m_BoxObject, physics2denginetests::BareListener::StaticClass());
    StepUntilMessages();
    int bare = 0, full = 0;
    for (const physics2denginetests::Received& r : physics2denginetests::Log())
        if (r.message == "Enter" && r.receiver == "Box")
            ++(r.object == nullptr ? bare : full);
    EXPECT_EQ(bare, 1);
    EXPECT_EQ(full, 1);
}

// With reuse, every collision message hands scripts the same object, refilled; the contacts a
// script asks for are its own copy, never the engine's buffer.
TEST_F(Physics2DEngineTest, ReusedCollisionIsOneObjectRefilledPerMessage)
{
    SetReuseCollisionCallbacks(true);
    MakeGroundAndBox();
    StepUntilMessages();
    ASSERT_TRUE(Step()); // a Stay for each side as well
    const physics2denginetests::Received* onBox = Find("Enter", "Box");
    const physics2denginetests::Received* onGround = Find("Enter", "Ground");
    const physics2denginetests::Received* stayBox = Find("Stay", "Box");
    ASSERT_NE(onBox, nullptr);
    ASSERT_NE(onGround, nullptr);
    ASSERT_NE(stayBox, nullptr);
    EXPECT_EQ(onBox->object, onGround->object);
    EXPECT_EQ(onBox->object, stayBox->object);
    // Refilled per message: each saw its own perspective.
    EXPECT_EQ(onBox->data.collider, m_Ground->GetInstanceID());
    EXPECT_EQ(onGround->data.collider, m_Box->GetInstanceID());
    for (const physics2denginetests::Received* r : {onBox, onGround, stayBox})
    {
        EXPECT_EQ(r->data.contacts, nullptr); // the owned slot is cleared on every refill
        ASSERT_NE(r->data.reusedContacts, nullptr);
        // The engine's array keeps room for many contacts; the script's copy holds exactly the count.
        EXPECT_GE(aotrun::ArrayGetLength(r->data.reusedContacts), 128u);
        EXPECT_NE(r->contactsArray, r->data.reusedContacts);
        EXPECT_EQ(aotrun::ArrayGetLength(r->contactsArray), 2u);
        ASSERT_EQ(r->contacts.size(), 2u);
        EXPECT_EQ(r->contacts[0].collider, r->data.collider);
    }
    EXPECT_EQ(onBox->data.reusedContacts, onGround->data.reusedContacts);
}

// A material handed to a collider from script reaches its fixtures; null brings back the fallback
// (no body material, no default material: friction 0.4, bounciness 0).
TEST_F(Physics2DEngineTest, SharedMaterialFromScriptReachesTheFixtures)
{
    MakeGroundAndBox();
    PhysicsMaterial2D* material = Physics2DTests_MakeMaterial(0.1f, 0.7f);
    auto* scriptMaterial = Physics2DEngineTests_Wrapper<kovraengine::PhysicsMaterial2D>(*material);
    ASSERT_NE(scriptMaterial, nullptr);
    EXPECT_EQ(aotrun::ObjectGetClass(scriptMaterial), kovraengine::PhysicsMaterial2D::StaticClass());
    auto* box = Physics2DEngineTests_Wrapper<kovraengine::BoxCollider2D>(*m_Box);

    struct MaterialCase
    {
        kovraengine::PhysicsMaterial2D* given;
        SInt32 stored;
        float friction, restitution;
    };
    const MaterialCase cases[] = {
        {scriptMaterial, material->GetInstanceID(), 0.1f, 0.7f},
        {nullptr, 0, 0.4f, 0.0f},
    };
    for (const MaterialCase& c : cases)
    {
        box->set_sharedMaterial(c.given);
        EXPECT_EQ(m_Box->GetSharedMaterial().GetInstanceID(), c.stored);
        ASSERT_FALSE(m_Box->GetFixtures().empty());
        for (const physics2d::b2Fixture* fixture : m_Box->GetFixtures())
        {
            EXPECT_FLOAT_EQ(fixture->GetFriction(), c.friction);
            EXPECT_FLOAT_EQ(fixture->GetRestitution(), c.restitution);
        }
    }
    // A destroyed receiver raises and changes nothing.
    box->set_sharedMaterial(scriptMaterial);
    DestroyObjectImmediateByID(m_Box->GetInstanceID());
    m_Box = nullptr;
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(
        coretests::Raised([&] { box->set_sharedMaterial(nullptr); })));
    DestroySingleObject(material);
}

// Queries from script find real colliders: the hit names the collider, its body and its transform;
// a miss converts to false.
TEST_F(Physics2DEngineTest, ScriptQueriesFindRealColliders)
{
    MakeGroundAndBox();
    using kovraengine::Vector2;
    const kovraengine::RaycastHit2D down = kovraengine::Physics2D::Raycast(Vector2(0.0f, 5.0f), Vector2(0.0f, -1.0f));
    EXPECT_TRUE(kovraengine::RaycastHit2D::op_Implicit(down));
    EXPECT_EQ(down.collider, m_Box->GetInstanceID());
    EXPECT_NEAR(down.point.y, 2.1f, 1e-3f); // the box's top face
    EXPECT_NEAR(down.distance, 2.9f, 1e-3f);
    EXPECT_EQ(down.get_collider(), Physics2DEngineTests_Wrapper<kovraengine::Collider2D>(*m_Box));
    EXPECT_EQ(down.get_rigidbody(), Physics2DEngineTests_Wrapper<kovraengine::Rigidbody2D>(*m_Body));
    EXPECT_EQ(down.get_transform(),
              Physics2DEngineTests_Wrapper<kovraengine::Transform>(*m_BoxObject->GetTransformPtr()));

    const kovraengine::RaycastHit2D away = kovraengine::Physics2D::Raycast(Vector2(0.0f, 5.0f), Vector2(0.0f, 1.0f));
    EXPECT_FALSE(kovraengine::RaycastHit2D::op_Implicit(away));
    EXPECT_EQ(away.get_collider(), nullptr);

    aotrun::ArrayBase* both = kovraengine::Physics2D::OverlapAreaAll(Vector2(-0.2f, 2.0f), Vector2(0.2f, 0.0f));
    ASSERT_EQ(aotrun::ArrayGetLength(both), 2u);
    aotrun::ArrayBase* ground = kovraengine::Physics2D::OverlapCircleAll(Vector2(4.0f, 0.0f), 0.25f);
    ASSERT_EQ(aotrun::ArrayGetLength(ground), 1u);
    EXPECT_EQ(*static_cast<aotrun::Object**>(aotrun::ArrayElementAddress(ground, sizeof(void*), 0)),
              Physics2DEngineTests_Wrapper<kovraengine::Collider2D>(*m_Ground));
}

// A velocity set from script moves the body in the next simulation step and reads back.
TEST_F(Physics2DEngineTest, ScriptVelocityMovesTheBodyOnSimulate)
{
    m_Manager.SetGravity(Vector2f(0.0f, 0.0f));
    GameObject& go = MakeObject("Mover");
    Rigidbody2D& native = Add<Rigidbody2D>(go);
    Add<BoxCollider2D>(go);
    auto* body = Physics2DEngineTests_Wrapper<kovraengine::Rigidbody2D>(native);
    body->set_velocity(kovraengine::Vector2(3.0f, -1.0f));
    const kovraengine::Vector2 read = body->get_velocity();
    EXPECT_FLOAT_EQ(read.x, 3.0f);
    EXPECT_FLOAT_EQ(read.y, -1.0f);
    ASSERT_TRUE(Step(0.02f));
    const Vector3f moved = go.GetTransformPtr()->GetPosition();
    EXPECT_NEAR(moved.x, 0.06f, 1e-4f);
    EXPECT_NEAR(moved.y, -0.02f, 1e-4f);
    EXPECT_NEAR(body->get_position().x, 0.06f, 1e-4f);
}

// Non-finite values from scripts never reach the solver: NaN keeps the current value, infinities
// are clamped to the engine's limits, forces with a non-finite term are ignored, and queries with
// non-finite geometry find nothing. After a step the body's pose and velocity are finite.
TEST_F(Physics2DEngineTest, NonFiniteScriptInputsLeaveTheBodyFinite)
{
    using kovraengine::Vector2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct InputCase
    {
        const char* name;
        void (*apply)(kovraengine::Rigidbody2D*, kovraengine::CircleCollider2D*, float);
    };
    const InputCase cases[] = {
        {"position", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->set_position(Vector2(v, 1.0f)); }},
        {"rotation", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->set_rotation(v); }},
        {"move position", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->MovePosition(Vector2(1.0f, v)); }},
        {"move rotation", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->MoveRotation(v); }},
        {"velocity", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->set_velocity(Vector2(v, v)); }},
        {"angular velocity", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->set_angularVelocity(v); }},
        {"mass", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->set_mass(v); }},
        {"gravity scale", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->set_gravityScale(v); }},
        {"force", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->AddForce(Vector2(v, 0.0f), 1); }},
        {"force at position", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->AddForceAtPosition(Vector2(1.0f, 0.0f), Vector2(0.0f, v), 1); }},
        {"torque", [](kovraengine::Rigidbody2D* b, kovraengine::CircleCollider2D*, float v) { b->AddTorque(v, 1); }},
        {"radius", [](kovraengine::Rigidbody2D*, kovraengine::CircleCollider2D* c, float v) { c->set_radius(v); }},
        {"offset", [](kovraengine::Rigidbody2D*, kovraengine::CircleCollider2D* c, float v) { c->set_offset(Vector2(v, 0.0f)); }},
    };
    for (const InputCase& c : cases)
        for (float value : {nan, inf, -inf})
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(value));
            GameObject& go = MakeObject("Body");
            Rigidbody2D& native = Add<Rigidbody2D>(go);
            CircleCollider2D& circle = Add<CircleCollider2D>(go);
            auto* body = Physics2DEngineTests_Wrapper<kovraengine::Rigidbody2D>(native);
            auto* collider = Physics2DEngineTests_Wrapper<kovraengine::CircleCollider2D>(circle);
            c.apply(body, collider, value);
            ASSERT_TRUE(Step());
            const physics2d::b2Body* solverBody = native.GetBody();
            ASSERT_NE(solverBody, nullptr);
            EXPECT_TRUE(std::isfinite(solverBody->GetPosition().x) && std::isfinite(solverBody->GetPosition().y));
            EXPECT_TRUE(std::isfinite(solverBody->GetAngle()));
            EXPECT_TRUE(std::isfinite(solverBody->GetLinearVelocity().x) &&
                        std::isfinite(solverBody->GetLinearVelocity().y));
            EXPECT_TRUE(std::isfinite(solverBody->GetAngularVelocity()));
            EXPECT_TRUE(std::isfinite(solverBody->GetMass()) && solverBody->GetMass() > 0.0f);
            EXPECT_TRUE(std::isfinite(circle.GetRadius()));
            const Vector3f position = go.GetTransformPtr()->GetPosition();
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
            DestroyObjectImmediateByID(go.GetInstanceID());
            m_Objects.pop_back();
        }

    // Queries with non-finite geometry report nothing rather than a hit at a meaningless place.
    MakeGroundAndBox();
    for (float value : {nan, inf})
    {
        EXPECT_FALSE(kovraengine::RaycastHit2D::op_Implicit(
            kovraengine::Physics2D::Raycast(Vector2(value, 5.0f), Vector2(0.0f, -1.0f))));
        EXPECT_FALSE(kovraengine::RaycastHit2D::op_Implicit(
            kovraengine::Physics2D::Raycast(Vector2(0.0f, 5.0f), Vector2(0.0f, value))));
        EXPECT_EQ(aotrun::ArrayGetLength(kovraengine::Physics2D::OverlapCircleAll(Vector2(0.0f, value), 1.0f)), 0u);
    }
    EXPECT_EQ(aotrun::ArrayGetLength(kovraengine::Physics2D::OverlapCircleAll(Vector2(0.0f, 0.0f), nan)), 0u);
}
