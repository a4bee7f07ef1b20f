// Contact pairs and their messages: which pairs may touch, when enter, stay and exit are sent, to
// whom, and what a collision message looks like from each side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/EdgeCollider2D.h"
#include "Modules/Physics2D/Internal/PhysicsContacts2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobRanges.h"

namespace
{
// One received message: the receiving game object, the message, and (for collisions) the view built
// while it was being sent.
struct ContactsTests_Received
{
    std::string receiver;
    std::string message;
    SInt32 argumentCollider = 0; // trigger messages
    Collision2DData collision{};
    std::vector<ContactPoint2DData> points;
};

std::vector<ContactsTests_Received>& ContactsTests_Log()
{
    static std::vector<ContactsTests_Received> s_Log;
    return s_Log;
}

// Runs after each logged message while a test sets it.
void (*s_ContactsTests_Hook)(const ContactsTests_Received&) = nullptr;

void ContactsTests_Handler(void* receiver, const EngineMessage& message, MessageData& data)
{
    ContactsTests_Received received;
    received.receiver = static_cast<Transform*>(receiver)->GetGameObject().GetName();
    received.message = message.GetName();
    const std::string name = message.GetName();
    if (name.find("Trigger") != std::string::npos)
        received.argumentCollider = data.GetPointer<Collider2D>()->GetInstanceID();
    else
    {
        dynamic_array<ContactPoint2DData> points(kMemTempAlloc);
        BuildCollision2DData(*data.GetPointer<ContactPair2D>(), received.collision, points);
        received.points.assign(points.begin(), points.end());
    }
    ContactsTests_Log().push_back(received);
    if (s_ContactsTests_Hook != nullptr)
        s_ContactsTests_Hook(received);
}

// Every game object has a Transform: a handler there sees each send to a game object exactly once.
struct ContactsTests_Registrar
{
    ContactsTests_Registrar()
    {
        for (const EngineMessage* message : {&kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D, &kCollisionEnter2D,
                                             &kCollisionStay2D, &kCollisionExit2D})
            GetMessageHandlerTable().RegisterHandler(Transform::GetTypeStatic(), *message, ContactsTests_Handler);
    }
};
ContactsTests_Registrar s_ContactsTestsRegistrar;

// "receiver:message" of everything received since the last call, then forgets it.
std::vector<std::string> ContactsTests_Take()
{
    std::vector<std::string> out;
    for (const ContactsTests_Received& r : ContactsTests_Log())
        out.push_back(r.receiver + ":" + r.message);
    ContactsTests_Log().clear();
    return out;
}

typedef std::vector<std::string> ContactsTests_Lines;

// A pair's message as both sides receive it: the collider with the lower instance ID first.
ContactsTests_Lines ContactsTests_Both(const Collider2D& x, const Collider2D& y, const std::string& message)
{
    const Collider2D& first = x.GetInstanceID() < y.GetInstanceID() ? x : y;
    const Collider2D& second = &first == &x ? y : x;
    return {std::string(first.GetGameObject().GetName()) + ":" + message,
            std::string(second.GetGameObject().GetName()) + ":" + message};
}

ContactsTests_Lines operator+(ContactsTests_Lines lines, const ContactsTests_Lines& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}
} // namespace

namespace
{
// Settings in their manager slot for one test, without gravity; the solver values they wrote are put back.
struct ContactsTests_Settings
{
    Physics2DSettings* settings = CreateObjectFromCode<Physics2DSettings>();
    explicit ContactsTests_Settings(PhysicsManager2D& manager)
    {
        settings->AwakeWithMode(kDidLoadFromDisk);
        manager.SetGravity(Vector2f(0.0f, 0.0f));
    }
    ~ContactsTests_Settings()
    {
        DestroySingleObject(settings);
        physics2d::b2ApplySolverSettings(physics2d::b2SolverSettings());
    }
};
} // namespace

class PhysicsContacts2DTest : public Physics2DSceneTest
{
protected:
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        m_Manager.SetGravity(Vector2f(0.0f, 0.0f));
        ContactsTests_Log().clear();
    }
    void TearDown() override
    {
        Physics2DSceneTest::TearDown();
        ContactsTests_Log().clear();
    }

    // A circle of radius 0.5 on its own game object, with a rigid body of the type unless `bodyless`.
    CircleCollider2D& Circle(const char* name, float x, RigidbodyType2D type, bool bodyless = false,
                             bool trigger = false)
    {
        GameObject& go = MakeObject(name, Vector3f(x, 0, 0));
        if (!bodyless)
            Add<Rigidbody2D>(go).SetBodyType(type);
        CircleCollider2D& circle = Add<CircleCollider2D>(go);
        circle.SetIsTrigger(trigger);
        return circle;
    }
    PhysicsContacts2D& Contacts() { return *Scene().GetContacts(); }
};

// The solver's events for a touching pair replayed in the orders a step can produce them: '|' is the
// step's report, 'B' a contact beginning, 'E' it ending. The pair has already been reported once.
struct ContactsTests_EventCase
{
    const char* events;
    std::vector<std::string> messages; // each reaches both sides
    bool pairRemains;
};

class PhysicsContacts2DEventTest : public PhysicsContacts2DTest,
                                   public ::testing::WithParamInterface<ContactsTests_EventCase>
{
};

TEST_P(PhysicsContacts2DEventTest, ReportsEachStepsOutcomeOnce)
{
    const ContactsTests_EventCase& c = GetParam();
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic);
    CircleCollider2D& b = Circle("b", 0.8f, RigidbodyType2D::Dynamic);
    ASSERT_TRUE(Step());
    ASSERT_EQ(ContactsTests_Take(),
              ContactsTests_Both(a, b, "OnCollisionEnter2D"));
    physics2d::b2Contact* contact = World().GetContactList();
    ASSERT_NE(contact, nullptr);
    ASSERT_TRUE(contact->IsTouching());

    ContactsTests_Lines expected;
    for (const std::string& message : c.messages)
        expected = expected + ContactsTests_Both(a, b, message);
    ContactsTests_Lines messages;
    for (const char* e = c.events; *e != 0; ++e)
    {
        if (*e == 'B')
            Contacts().BeginContact(contact);
        else if (*e == 'E')
            Contacts().EndContact(contact);
        else
        {
            Contacts().ReportContacts(nullptr, true);
            for (const std::string& line : ContactsTests_Take())
                messages.push_back(line);
        }
    }
    EXPECT_EQ(messages, expected) << c.events;
    EXPECT_EQ(Contacts().FindPair(a, b) != nullptr, c.pairRemains) << c.events;
    if (c.pairRemains)
        Contacts().EndContact(contact); // the world ends it for real at tear-down
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PhysicsContacts2DEventTest,
    ::testing::Values(
        ContactsTests_EventCase{"|", {"OnCollisionStay2D"}, true},
        ContactsTests_EventCase{"E|", {"OnCollisionExit2D"}, false},
        // Separating and touching again within a step continues the pair.
        ContactsTests_EventCase{"EB|", {"OnCollisionStay2D"}, true},
        ContactsTests_EventCase{"EBE|", {"OnCollisionExit2D"}, false},
        ContactsTests_EventCase{"E|B|",
                                {"OnCollisionExit2D", "OnCollisionEnter2D"},
                                true},
        // Touching and separating within one step: enter, then exit, in that step's report.
        ContactsTests_EventCase{"E|BE|",
                                {"OnCollisionExit2D", "OnCollisionEnter2D", "OnCollisionExit2D"},
                                false},
        ContactsTests_EventCase{"E|BEB|",
                                {"OnCollisionExit2D", "OnCollisionEnter2D"},
                                true}));

TEST_F(PhysicsContacts2DTest, RealStepsSendEnterStayExitToCollidersAndTheirParentBodies)
{
    struct Case
    {
        bool trigger;
        const char* enter;
        const char* stay;
        const char* exit;
    };
    const Case cases[] = {{false, "OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionExit2D"},
                          {true, "OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerExit2D"}};
    for (const Case& c : cases)
    {
        // a's rigid body sits on its own game object (one message); b's collider is a child of its body.
        CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic, false, c.trigger);
        GameObject& holder = MakeObject("holder", Vector3f(0.8f, 0, 0));
        Add<Rigidbody2D>(holder);
        GameObject& child = MakeObject("child", Vector3f(0.8f, 0, 0), &holder);
        CircleCollider2D& b = Add<CircleCollider2D>(child);
        // The side of the collider with the lower instance ID is sent first; b's side includes the
        // game object of its rigid body.
        const bool aFirst = a.GetInstanceID() < b.GetInstanceID();
        auto expected = [aFirst](const std::string& m) {
            const ContactsTests_Lines sideA{"a:" + m};
            const ContactsTests_Lines sideB{"child:" + m, "holder:" + m};
            return aFirst ? sideA + sideB : sideB + sideA;
        };

        ASSERT_TRUE(Step());
        EXPECT_EQ(ContactsTests_Take(), expected(c.enter));
        ASSERT_TRUE(Step());
        EXPECT_EQ(ContactsTests_Take(), expected(c.stay));
        holder.GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
        ASSERT_TRUE(Step());
        EXPECT_EQ(ContactsTests_Take(), expected(c.exit));
        ASSERT_TRUE(Step());
        EXPECT_TRUE(ContactsTests_Take().empty());
        EXPECT_EQ(Contacts().FindPair(a, b), nullptr);
        DestroyObjectImmediate(&holder);
        DestroyObjectImmediate(&a.GetGameObject());
    }
}

TEST_F(PhysicsContacts2DTest, TriggerMessagesNameTheOtherCollider)
{
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic, false, true);
    CircleCollider2D& b = Circle("b", 0.8f, RigidbodyType2D::Dynamic);
    ASSERT_TRUE(Step());
    ASSERT_EQ(ContactsTests_Log().size(), 2u);
    for (const ContactsTests_Received& received : ContactsTests_Log())
        EXPECT_EQ(received.argumentCollider, received.receiver == "a" ? b.GetInstanceID() : a.GetInstanceID());
    EXPECT_NE(ContactsTests_Log()[0].receiver, ContactsTests_Log()[1].receiver);
}

TEST_F(PhysicsContacts2DTest, ContinuingContactsOfSleepingBodiesSendNoStay)
{
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic);
    CircleCollider2D& b = Circle("b", 0.8f, RigidbodyType2D::Dynamic);
    ASSERT_TRUE(Step());
    ContactsTests_Take();
    a.GetAttachedRigidbody(false)->SetSleeping(true);
    b.GetAttachedRigidbody(false)->SetSleeping(true);
    ASSERT_TRUE(Step());
    EXPECT_TRUE(ContactsTests_Take().empty());
    EXPECT_NE(Contacts().FindPair(a, b), nullptr); // still touching, only quiet

    // A trigger on a static collider touching a sleeping body is quiet too.
    a.GetAttachedRigidbody(false)->SetSleeping(false);
    CircleCollider2D& sensor = Circle("sensor", -0.8f, RigidbodyType2D::Static, true, true);
    ASSERT_TRUE(Step());
    // Trigger messages go out before collision messages.
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(a, sensor, "OnTriggerEnter2D") +
                                        ContactsTests_Both(a, b, "OnCollisionStay2D"));
    a.GetAttachedRigidbody(false)->SetSleeping(true);
    b.GetAttachedRigidbody(false)->SetSleeping(true);
    ASSERT_TRUE(Step());
    EXPECT_TRUE(ContactsTests_Take().empty());
    ASSERT_NE(Contacts().FindPair(a, sensor), nullptr);

    // Waking b wakes a through their contact: both pairs speak again.
    b.GetAttachedRigidbody(false)->SetSleeping(false);
    ASSERT_TRUE(Step());
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(a, sensor, "OnTriggerStay2D") +
                                        ContactsTests_Both(a, b, "OnCollisionStay2D"));
}

TEST_F(PhysicsContacts2DTest, CollisionViewsSwapSidesForTheSecondReceiver)
{
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic);
    CircleCollider2D& b = Circle("b", 1.05f, RigidbodyType2D::Dynamic);
    Rigidbody2D& rbA = *a.GetAttachedRigidbody(false);
    Rigidbody2D& rbB = *b.GetAttachedRigidbody(false);
    rbA.SetVelocity(Vector2f(2.0f, 0.0f));
    rbB.SetVelocity(Vector2f(-2.0f, 0.0f));
    for (int i = 0; i < 5 && ContactsTests_Log().empty(); ++i)
        ASSERT_TRUE(Step());
    ASSERT_EQ(ContactsTests_Log().size(), 2u);
    const bool aFirst = ContactsTests_Log()[0].receiver == "a";
    const ContactsTests_Received& seenByA = ContactsTests_Log()[aFirst ? 0 : 1];
    const ContactsTests_Received& seenByB = ContactsTests_Log()[aFirst ? 1 : 0];
    ASSERT_EQ(seenByA.receiver, "a");
    ASSERT_EQ(seenByB.receiver, "b");

    EXPECT_EQ(seenByA.collision.collider, b.GetInstanceID());
    EXPECT_EQ(seenByA.collision.otherCollider, a.GetInstanceID());
    EXPECT_EQ(seenByA.collision.rigidbody, rbB.GetInstanceID());
    EXPECT_EQ(seenByA.collision.otherRigidbody, rbA.GetInstanceID());
    EXPECT_EQ(seenByB.collision.collider, a.GetInstanceID());
    EXPECT_EQ(seenByB.collision.otherCollider, b.GetInstanceID());
    EXPECT_EQ(seenByB.collision.rigidbody, rbA.GetInstanceID());
    EXPECT_EQ(seenByB.collision.otherRigidbody, rbB.GetInstanceID());

    // The normal points from the other collider towards the receiver; the relative velocity is the
    // other side's minus the receiver's, taken before the solve pushed them apart.
    ASSERT_GE(seenByA.points.size(), 1u);
    ASSERT_EQ(seenByA.points.size(), seenByB.points.size());
    EXPECT_EQ(seenByA.collision.contactCount, static_cast<SInt32>(seenByA.points.size()));
    EXPECT_NEAR(seenByA.points[0].normal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(seenByB.points[0].normal.x, 1.0f, 1e-4f);
    EXPECT_NEAR(seenByA.collision.relativeVelocity.x, -4.0f, 1e-3f);
    EXPECT_NEAR(seenByB.collision.relativeVelocity.x, 4.0f, 1e-3f);
    EXPECT_GT(seenByA.points[0].normalImpulse, 0.0f);
    EXPECT_EQ(seenByA.points[0].collider, b.GetInstanceID());
    EXPECT_EQ(seenByA.collision.enabled, 1);
}

TEST_F(PhysicsContacts2DTest, FilterDecidesWhichPairsMayTouch)
{
    struct Case
    {
        const char* name;
        RigidbodyType2D typeA, typeB;
        bool bodylessB, sensorB, fullKinematicA, ignorePair, ignoreLayers;
        bool touches;
    };
    const RigidbodyType2D dyn = RigidbodyType2D::Dynamic, kin = RigidbodyType2D::Kinematic,
                          sta = RigidbodyType2D::Static;
    const Case cases[] = {
        {"dynamic-dynamic", dyn, dyn, false, false, false, false, false, true},
        {"dynamic-ground", dyn, sta, true, false, false, false, false, true},
        {"kinematic-kinematic", kin, kin, false, false, false, false, false, false},
        {"kinematic-ground", kin, sta, true, false, false, false, false, false},
        {"kinematic-ground sensor", kin, sta, true, true, false, false, false, true},
        {"full kinematic-kinematic", kin, kin, false, false, true, false, false, true},
        {"full kinematic-static", kin, sta, false, false, true, false, false, true},
        {"ignored pair", dyn, dyn, false, false, false, true, false, false},
        {"ignored layers", dyn, dyn, false, false, false, false, true, false},
    };
    ContactsTests_Settings installed(m_Manager);
    Physics2DSettings* settings = installed.settings;
    UInt32 matrix[32];
    for (UInt32& row : matrix)
        row = 0xFFFFFFFFu;
    matrix[8] &= ~(1u << 9);
    settings->SetLayerCollisionMatrix(matrix, 32);
    for (const Case& c : cases)
    {
        CircleCollider2D& a = Circle("a", 0.0f, c.typeA);
        CircleCollider2D& b = Circle("b", 0.8f, c.typeB, c.bodylessB, c.sensorB);
        a.GetAttachedRigidbody(false)->SetUseFullKinematicContacts(c.fullKinematicA);
        if (c.ignorePair)
            Scene().SetIgnoreCollision(&a, &b, true);
        if (c.ignoreLayers)
        {
            a.GetGameObject().SetLayer(8);
            b.GetGameObject().SetLayer(9);
        }
        ASSERT_TRUE(Step());
        EXPECT_EQ(Contacts().FindPair(a, b) != nullptr, c.touches) << c.name;
        EXPECT_EQ(ContactsTests_Take().empty(), !c.touches) << c.name;
        DestroyObjectImmediate(&a.GetGameObject());
        DestroyObjectImmediate(&b.GetGameObject());
    }
}

TEST_F(PhysicsContacts2DTest, IgnoringATouchingPairEndsItAndDeactivationForgetsTheIgnore)
{
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic);
    CircleCollider2D& b = Circle("b", 0.8f, RigidbodyType2D::Dynamic);
    ASSERT_TRUE(Step());
    ContactsTests_Take();
    Scene().SetIgnoreCollision(&b, &a, true); // either order names the same pair
    EXPECT_TRUE(Scene().IsCollisionIgnored(&a, &b));
    EXPECT_FALSE(Scene().IsCollisionIgnored(&a, &a));
    ASSERT_TRUE(Step());
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(a, b, "OnCollisionExit2D"));
    EXPECT_EQ(Contacts().FindPair(a, b), nullptr);

    b.GetGameObject().SetActive(false);
    b.GetGameObject().SetActive(true);
    EXPECT_FALSE(Scene().IsCollisionIgnored(&a, &b));
}

TEST_F(PhysicsContacts2DTest, DisablingSendsExitAtOnceOrWithTheNextStepAndDeactivationIsSilent)
{
    ContactsTests_Settings installed(m_Manager);
    Physics2DSettings* settings = installed.settings;
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic);
    CircleCollider2D& b = Circle("b", 0.8f, RigidbodyType2D::Dynamic);
    const ContactsTests_Lines exits = ContactsTests_Both(a, b, "OnCollisionExit2D");
    ASSERT_TRUE(Step());
    ContactsTests_Take();

    settings->SetCallbacksOnDisable(true);
    b.SetEnabled(false);
    EXPECT_EQ(ContactsTests_Take(), exits);
    EXPECT_EQ(Contacts().FindPair(a, b), nullptr);

    b.SetEnabled(true);
    ASSERT_TRUE(Step());
    ContactsTests_Take();
    settings->SetCallbacksOnDisable(false);
    b.SetEnabled(false);
    EXPECT_TRUE(ContactsTests_Take().empty());
    ASSERT_TRUE(Step());
    EXPECT_EQ(ContactsTests_Take(), exits);

    b.SetEnabled(true);
    ASSERT_TRUE(Step());
    ContactsTests_Take();
    b.GetGameObject().SetActive(false);
    ASSERT_TRUE(Step());
    EXPECT_TRUE(ContactsTests_Take().empty());
    EXPECT_EQ(Contacts().GetPairCount(), 0u);
}

TEST_F(PhysicsContacts2DTest, RebuildingShapesInPlaceContinuesThePair)
{
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic);
    CircleCollider2D& b = Circle("b", 0.8f, RigidbodyType2D::Dynamic);
    ASSERT_TRUE(Step());
    ContactsTests_Take();
    b.SetRadius(0.6f); // still touching: no new enter
    ASSERT_TRUE(Step());
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(a, b, "OnCollisionStay2D"));
    b.SetRadius(0.1f); // the rebuilt shape no longer touches: the pair ends with the next step
    EXPECT_TRUE(ContactsTests_Take().empty());
    ASSERT_TRUE(Step());
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(a, b, "OnCollisionExit2D"));
    EXPECT_EQ(Contacts().GetPairCount(), 0u);
}

TEST_F(PhysicsContacts2DTest, CallbacksCannotDestroyOrSimulateAndNestedReportsStayQuiet)
{
    CircleCollider2D& a = Circle("a", 0.0f, RigidbodyType2D::Dynamic);
    CircleCollider2D& b = Circle("b", 0.8f, RigidbodyType2D::Dynamic);
    ASSERT_TRUE(Step());
    ContactsTests_Take();
    // Inside a dispatch a further report updates the pairs and sends nothing, a simulation is refused
    // and so is destroying an object at once.
    static PhysicsManager2D* s_Manager = nullptr;
    static PhysicsScene2DInstance* s_Scene = nullptr;
    s_Manager = &m_Manager;
    s_Scene = &Scene();
    struct Nested
    {
        static void OnReceived(const ContactsTests_Received& received)
        {
            if (received.receiver != "a")
                return;
            EXPECT_TRUE(s_Scene->GetContacts()->IsDispatching());
            EXPECT_FALSE(s_Manager->Simulate(*s_Scene, 0.02f, 0.0));
            s_Scene->GetContacts()->ReportContacts(nullptr, true);
            EXPECT_NE(GetExecutionRestrictions() & kDisallowImmediateDestruction, 0u);
        }
    };
    s_ContactsTests_Hook = &Nested::OnReceived;
    const bool stepped = Step();
    s_ContactsTests_Hook = nullptr;
    ASSERT_TRUE(stepped);
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(a, b, "OnCollisionStay2D"));
    EXPECT_EQ(Contacts().GetPairCount(), 1u);
    EXPECT_FALSE(Contacts().IsDispatching());
    EXPECT_EQ(GetExecutionRestrictions() & kDisallowImmediateDestruction, 0u);
}

TEST_F(PhysicsContacts2DTest, APairTracksAtMostThirtyTwoContactsAndStillEndsCleanly)
{
    // An edge of 40 segments under a wide box: one solver contact per segment, one collider pair.
    GameObject& floor = MakeObject("floor");
    EdgeCollider2D& edge = Add<EdgeCollider2D>(floor);
    std::vector<Vector2f> points;
    for (int i = 0; i <= 40; ++i)
        points.push_back(Vector2f(-10.0f + 0.5f * i, 0.0f));
    ASSERT_TRUE(edge.SetPoints(points.data(), points.size()));
    GameObject& slab = MakeObject("slab", Vector3f(0, 0.45f, 0));
    Add<Rigidbody2D>(slab).SetBodyType(RigidbodyType2D::Kinematic);
    Add<BoxCollider2D>(slab).SetSize(Vector2f(30.0f, 1.0f));
    slab.QueryComponent<Rigidbody2D>()->SetUseFullKinematicContacts(true);
    ASSERT_TRUE(Step());
    ASSERT_GT(World().GetContactCount(), ContactPair2D::kMaxEntries);

    const Collider2D& box = *slab.QueryComponent<BoxCollider2D>();
    const ContactPair2D* pair = Contacts().FindPair(edge, box);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_EntryCount, ContactPair2D::kMaxEntries);
    EXPECT_EQ(pair->m_ContactCount, ContactPair2D::kMaxEntries); // untracked contacts are not counted
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(edge, box, "OnCollisionEnter2D"));

    slab.GetTransformPtr()->SetPosition(Vector3f(0, 10.0f, 0));
    ASSERT_TRUE(Step());
    EXPECT_EQ(ContactsTests_Take(), ContactsTests_Both(edge, box, "OnCollisionExit2D"));
    EXPECT_EQ(Contacts().GetPairCount(), 0u);
}

namespace
{
// A received message without instance IDs (they differ between two builds of one scene), the floats
// exact.
std::string ContactsTests_Describe(const ContactsTests_Received& r)
{
    std::string out = r.receiver + ":" + r.message;
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), " enabled=%d count=%d rv=%a,%a", r.collision.enabled,
                  r.collision.contactCount, r.collision.relativeVelocity.x, r.collision.relativeVelocity.y);
    out += buffer;
    for (const ContactPoint2DData& p : r.points)
    {
        std::snprintf(buffer, sizeof(buffer), " [%a,%a n%a,%a v%a,%a s%a i%a,%a]", p.point.x, p.point.y, p.normal.x,
                      p.normal.y, p.relativeVelocity.x, p.relativeVelocity.y, p.separation, p.normalImpulse,
                      p.tangentImpulse);
        out += buffer;
    }
    return out;
}

struct ContactsTests_Run
{
    std::vector<std::string> collisions; // in the order sent
    std::vector<std::string> triggers;   // sorted: jobs send their own triggers before their collisions
    std::vector<std::string> poses;
    size_t largestPairCount = 0;
};
} // namespace

// The report split into jobs sends what the single pass sends: every collision message in the same
// order with the same contents, the same trigger messages, and the simulation ends in the same state.
TEST_F(PhysicsContacts2DTest, ReportsSplitIntoJobsSendWhatOnePassSends)
{
    ContactsTests_Settings installed(m_Manager);
    m_Manager.RecreateEmptyWorlds();
    // A packed grid of overlapping circles pushing apart: pairs begin, continue and end over the steps.
    auto run = [this](bool jobs) {
        GetPhysics2DSettingsPtr()->GetJobOptionsForEdit().useMultithreading = jobs;
        std::vector<GameObject*> objects;
        for (int i = 0; i < 600; ++i)
        {
            const std::string name = "g" + std::to_string(i);
            GameObject& go = MakeObject(name.c_str(), Vector3f(0.9f * (i % 30) + 0.01f * (i % 7), 0.9f * (i / 30), 0));
            Add<Rigidbody2D>(go);
            Add<CircleCollider2D>(go).SetIsTrigger(i % 11 == 0);
            objects.push_back(&go);
        }
        ContactsTests_Log().clear();
        ContactsTests_Run result;
        for (int step = 0; step < 12; ++step)
        {
            EXPECT_TRUE(Step());
            result.largestPairCount = std::max(result.largestPairCount, Contacts().GetPairCount());
        }
        for (const ContactsTests_Received& r : ContactsTests_Log())
            (r.message.find("Trigger") != std::string::npos ? result.triggers : result.collisions)
                .push_back(ContactsTests_Describe(r));
        std::sort(result.triggers.begin(), result.triggers.end());
        for (GameObject* go : objects)
        {
            const Vector3f p = go->GetTransformPtr()->GetPosition();
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%a,%a", p.x, p.y);
            result.poses.push_back(buffer);
            DestroyObjectImmediate(go);
        }
        ContactsTests_Log().clear();
        m_Manager.RecreateEmptyWorlds(); // the next run starts from a fresh world, as this one did
        return result;
    };
    const ContactsTests_Run inline_ = run(false);
    CreateJobQueue(3);
    const ContactsTests_Run jobbed = run(true);
    const int jobCount = CalculateJobCount(jobbed.largestPairCount, 100);
    DestroyJobQueue();

    ASSERT_GT(jobCount, 2); // the report really was split
    ASSERT_GT(inline_.collisions.size(), 1000u);
    ASSERT_FALSE(inline_.triggers.empty());
    EXPECT_EQ(jobbed.collisions, inline_.collisions);
    EXPECT_EQ(jobbed.triggers, inline_.triggers);
    EXPECT_EQ(jobbed.poses, inline_.poses);
}
