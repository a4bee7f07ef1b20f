// The 2D physics internal calls as scripts reach them: looked up by name in the registry and called
// with wrappers of real rigid bodies and colliders in the default physics scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <string>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/EdgeCollider2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/EngineStandIns.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"

namespace physics2dbindingstests
{
// Stand-ins for the module's script classes: the bindings only need their names, their place in
// the engine class hierarchy and the size of the hit record.
class Rigidbody2DStandIn : public scriptingtests::EngineComponent
{
    AOTRUN_CLASS(Rigidbody2DStandIn, scriptingtests::EngineComponent)
};
class Collider2DStandIn : public scriptingtests::EngineBehaviour
{
    AOTRUN_CLASS(Collider2DStandIn, scriptingtests::EngineBehaviour)
};
class Collision2DStandIn : public aotrun::Object
{
    AOTRUN_CLASS(Collision2DStandIn, aotrun::Object)
};
struct ContactPoint2DStandIn
{
    AOTRUN_CLASS(ContactPoint2DStandIn, void)
    float x = 0.0f;
};
struct RaycastHit2DStandIn
{
    AOTRUN_CLASS(RaycastHit2DStandIn, void)
    float centroidX = 0.0f, centroidY = 0.0f, pointX = 0.0f, pointY = 0.0f, normalX = 0.0f, normalY = 0.0f;
    float distance = 0.0f, fraction = 0.0f;
    int32_t collider = 0;
};

constexpr const char* kBindingsTests_Module = "KovraEngine.Physics2DModule.dll";
AOTRUN_REGISTER_CLASS(Rigidbody2DStandIn, kBindingsTests_Module, "KovraEngine", "Rigidbody2D")
void Rigidbody2DStandIn::Describe(aotrun::ClassBuilder<Rigidbody2DStandIn>&) {}
AOTRUN_REGISTER_CLASS(Collider2DStandIn, kBindingsTests_Module, "KovraEngine", "Collider2D")
void Collider2DStandIn::Describe(aotrun::ClassBuilder<Collider2DStandIn>&) {}
AOTRUN_REGISTER_CLASS(Collision2DStandIn, kBindingsTests_Module, "KovraEngine", "Collision2D")
void Collision2DStandIn::Describe(aotrun::ClassBuilder<Collision2DStandIn>&) {}
AOTRUN_REGISTER_CLASS(ContactPoint2DStandIn, kBindingsTests_Module, "KovraEngine", "ContactPoint2D")
void ContactPoint2DStandIn::Describe(aotrun::ClassBuilder<ContactPoint2DStandIn>& builder)
{
    builder.Field("x", &ContactPoint2DStandIn::x);
}
AOTRUN_REGISTER_CLASS(RaycastHit2DStandIn, kBindingsTests_Module, "KovraEngine", "RaycastHit2D")
void RaycastHit2DStandIn::Describe(aotrun::ClassBuilder<RaycastHit2DStandIn>& builder)
{
    builder.Field("m_CentroidX", &RaycastHit2DStandIn::centroidX);
    builder.Field("m_CentroidY", &RaycastHit2DStandIn::centroidY);
    builder.Field("m_PointX", &RaycastHit2DStandIn::pointX);
    builder.Field("m_PointY", &RaycastHit2DStandIn::pointY);
    builder.Field("m_NormalX", &RaycastHit2DStandIn::normalX);
    builder.Field("m_NormalY", &RaycastHit2DStandIn::normalY);
    builder.Field("m_Distance", &RaycastHit2DStandIn::distance);
    builder.Field("m_Fraction", &RaycastHit2DStandIn::fraction);
    builder.Field("m_Collider", &RaycastHit2DStandIn::collider);
}
struct Vector2StandIn
{
    AOTRUN_CLASS(Vector2StandIn, void)
    float x = 0.0f, y = 0.0f;
};
AOTRUN_REGISTER_CLASS(Vector2StandIn, "KovraEngine.CoreModule.dll", "KovraEngine", "Vector2")
void Vector2StandIn::Describe(aotrun::ClassBuilder<Vector2StandIn>& builder)
{
    builder.Field("x", &Vector2StandIn::x);
    builder.Field("y", &Vector2StandIn::y);
}
static_assert(sizeof(RaycastHit2DStandIn) == sizeof(RaycastHit2D), "the stand-in mirrors the hit record");

namespace
{
ScriptingClassPtr BindingsTests_ClassForType(UInt32 runtimeTypeIndex)
{
    if (runtimeTypeIndex == Rigidbody2D::GetTypeStatic()->runtimeTypeIndex)
        return Rigidbody2DStandIn::StaticClass();
    if (runtimeTypeIndex == BoxCollider2D::GetTypeStatic()->runtimeTypeIndex ||
        runtimeTypeIndex == CircleCollider2D::GetTypeStatic()->runtimeTypeIndex ||
        runtimeTypeIndex == PolygonCollider2D::GetTypeStatic()->runtimeTypeIndex ||
        runtimeTypeIndex == EdgeCollider2D::GetTypeStatic()->runtimeTypeIndex)
        return Collider2DStandIn::StaticClass();
    return nullptr;
}

template <class Function>
Function BindingsTests_Resolve(const char* signature)
{
    Function function = reinterpret_cast<Function>(ResolveInternalCall(signature));
    EXPECT_NE(function, nullptr) << signature;
    return function;
}

struct BindingsTests_Raised
{
    std::string className; // empty when the call returned
    std::string message;
    std::string paramName;
};

template <class Call>
BindingsTests_Raised BindingsTests_Run(Call call)
{
    BindingsTests_Raised raised;
    try
    {
        call();
    }
    catch (const aotrun::ScriptException& e)
    {
        raised.className = aotrun::ClassGetName(aotrun::ObjectGetClass(e.Get()));
        raised.message = aotrun::StringToUtf8(aotrun::ExceptionGetMessage(e.Get()));
        if (raised.className == "ArgumentNullException" || raised.className == "ArgumentException")
        {
            aotrun::String* param = static_cast<aotrun::ArgumentException*>(e.Get())->m_ParamName;
            raised.paramName = param != nullptr ? aotrun::StringToUtf8(param) : "";
        }
    }
    return raised;
}
} // namespace

class Physics2DBindingsTest : public Physics2DSceneTest
{
protected:
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        RegisterPhysics2DModuleInternalCalls();
        SetScriptingClassForNativeTypeLookup(BindingsTests_ClassForType);
        BuildPhysics2DModuleScriptingClasses();
        m_Handle = m_Manager.GetDefaultPhysicsScene();
    }
    void TearDown() override
    {
        Physics2DSceneTest::TearDown();
        ReleasePhysics2DModuleScriptingClasses();
        SetScriptingClassForNativeTypeLookup(nullptr);
    }

    BoxCollider2D& MakeBox(const char* name, const Vector3f& position)
    {
        return Add<BoxCollider2D>(MakeObject(name, position));
    }
    // Boxes of 1x1 centred at x = 2, 4, 6, ... on the x axis.
    void MakeBoxRow(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Row.push_back(&MakeBox("Row", Vector3f(2.0f * float(i + 1), 0.0f, 0.0f)));
    }

    int m_Handle = 0;
    std::vector<BoxCollider2D*> m_Row;
    Physics2DTests_InstalledSettings m_Settings;
};

typedef void (*BindingsTests_SetFloat)(ScriptingObjectPtr, float);
typedef float (*BindingsTests_GetFloat)(ScriptingObjectPtr);
typedef void (*BindingsTests_SetVector)(ScriptingObjectPtr, const Vector2f*);
typedef void (*BindingsTests_GetVector)(ScriptingObjectPtr, Vector2f*);

TEST_F(Physics2DBindingsTest, RigidbodyPropertiesReachTheBody)
{
    Rigidbody2D& body = Add<Rigidbody2D>(MakeObject("Body"));
    Add<CircleCollider2D>(*body.GetGameObjectPtr());
    body.SetUseAutoMass(false);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&body);
    ASSERT_NE(wrapper, nullptr);

    struct FloatCase
    {
        const char* setter;
        const char* getter;
        float value;
        float (*read)(const Rigidbody2D&);
    };
    const FloatCase floats[] = {
        {"KovraEngine.Rigidbody2D::set_mass(System.Single)", "KovraEngine.Rigidbody2D::get_mass()", 3.5f,
         [](const Rigidbody2D& b) { return b.GetMass(); }},
        {"KovraEngine.Rigidbody2D::set_gravityScale(System.Single)", "KovraEngine.Rigidbody2D::get_gravityScale()",
         -2.0f, [](const Rigidbody2D& b) { return b.GetGravityScale(); }},
        {"KovraEngine.Rigidbody2D::set_rotation(System.Single)", "KovraEngine.Rigidbody2D::get_rotation()", 30.0f,
         [](const Rigidbody2D& b) { return b.GetRotation(); }},
        {"KovraEngine.Rigidbody2D::set_angularVelocity(System.Single)",
         "KovraEngine.Rigidbody2D::get_angularVelocity()", 45.0f,
         [](const Rigidbody2D& b) { return b.GetAngularVelocity(); }},
    };
    for (const FloatCase& c : floats)
    {
        auto set = BindingsTests_Resolve<BindingsTests_SetFloat>(c.setter);
        auto get = BindingsTests_Resolve<BindingsTests_GetFloat>(c.getter);
        ASSERT_TRUE(set != nullptr && get != nullptr);
        set(wrapper, c.value);
        EXPECT_NEAR(c.read(body), c.value, 1e-4f) << c.setter;
        EXPECT_NEAR(get(wrapper), c.value, 1e-4f) << c.getter;
    }

    struct VectorCase
    {
        const char* setter;
        const char* getter;
        Vector2f value;
        Vector2f (*read)(const Rigidbody2D&);
    };
    const VectorCase vectors[] = {
        {"KovraEngine.Rigidbody2D::set_position_Injected(KovraEngine.Vector2&)",
         "KovraEngine.Rigidbody2D::get_position_Injected(KovraEngine.Vector2&)", Vector2f(1.5f, -2.0f),
         [](const Rigidbody2D& b) { return b.GetPosition(); }},
        {"KovraEngine.Rigidbody2D::set_velocity_Injected(KovraEngine.Vector2&)",
         "KovraEngine.Rigidbody2D::get_velocity_Injected(KovraEngine.Vector2&)", Vector2f(-3.0f, 4.0f),
         [](const Rigidbody2D& b) { return b.GetVelocity(); }},
    };
    for (const VectorCase& c : vectors)
    {
        auto set = BindingsTests_Resolve<BindingsTests_SetVector>(c.setter);
        auto get = BindingsTests_Resolve<BindingsTests_GetVector>(c.getter);
        ASSERT_TRUE(set != nullptr && get != nullptr);
        set(wrapper, &c.value);
        EXPECT_NEAR(c.read(body).x, c.value.x, 1e-4f) << c.setter;
        EXPECT_NEAR(c.read(body).y, c.value.y, 1e-4f) << c.setter;
        Vector2f read(99.0f, 99.0f);
        get(wrapper, &read);
        EXPECT_NEAR(read.x, c.value.x, 1e-4f) << c.getter;
        EXPECT_NEAR(read.y, c.value.y, 1e-4f) << c.getter;
    }

    // Body type travels as its enumeration value.
    auto setType = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, int)>(
        "KovraEngine.Rigidbody2D::set_bodyType(KovraEngine.RigidbodyType2D)");
    auto getType = BindingsTests_Resolve<int (*)(ScriptingObjectPtr)>("KovraEngine.Rigidbody2D::get_bodyType()");
    ASSERT_TRUE(setType != nullptr && getType != nullptr);
    setType(wrapper, int(RigidbodyType2D::Kinematic));
    EXPECT_EQ(body.GetBodyType(), RigidbodyType2D::Kinematic);
    EXPECT_EQ(getType(wrapper), int(RigidbodyType2D::Kinematic));
}

TEST_F(Physics2DBindingsTest, ForcesAndSleepReachTheBody)
{
    Rigidbody2D& body = Add<Rigidbody2D>(MakeObject("Body"));
    Add<CircleCollider2D>(*body.GetGameObjectPtr());
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&body);
    auto addForce = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, const Vector2f*, int)>(
        "KovraEngine.Rigidbody2D::AddForce_Injected(KovraEngine.Vector2&,KovraEngine.ForceMode2D)");
    auto addTorque = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, float, int)>(
        "KovraEngine.Rigidbody2D::AddTorque(System.Single,KovraEngine.ForceMode2D)");
    auto sleep = BindingsTests_Resolve<void (*)(ScriptingObjectPtr)>("KovraEngine.Rigidbody2D::Sleep()");
    ASSERT_TRUE(addForce != nullptr && addTorque != nullptr && sleep != nullptr);

    const Vector2f impulse(0.0f, 5.0f);
    addForce(wrapper, &impulse, int(ForceMode2D::Impulse));
    addTorque(wrapper, 1.0f, int(ForceMode2D::Impulse));
    EXPECT_GT(body.GetVelocity().y, 0.0f);
    EXPECT_NE(body.GetAngularVelocity(), 0.0f);
    sleep(wrapper);
    EXPECT_TRUE(body.IsSleeping());
}

TEST_F(Physics2DBindingsTest, NullOrDestroyedReceiverRaisesNullReferenceAndDoesNothing)
{
    Rigidbody2D& body = Add<Rigidbody2D>(MakeObject("Gone"));
    ScriptingObjectPtr destroyed = GetOrCreateScriptingWrapper(&body);
    DestroyObjectImmediate(&body);
    ASSERT_EQ(GetCachedPtrFromScriptingWrapper(destroyed), nullptr);

    auto setMass = BindingsTests_Resolve<BindingsTests_SetFloat>("KovraEngine.Rigidbody2D::set_mass(System.Single)");
    auto getRotation = BindingsTests_Resolve<BindingsTests_GetFloat>("KovraEngine.Rigidbody2D::get_rotation()");
    auto getPosition = BindingsTests_Resolve<BindingsTests_GetVector>(
        "KovraEngine.Rigidbody2D::get_position_Injected(KovraEngine.Vector2&)");
    ASSERT_TRUE(setMass != nullptr && getRotation != nullptr && getPosition != nullptr);
    for (ScriptingObjectPtr receiver : {ScriptingObjectPtr(nullptr), destroyed})
    {
        ScopedLogCapture log;
        Vector2f untouched(7.0f, 8.0f);
        const BindingsTests_Raised raised[] = {
            BindingsTests_Run([&] { setMass(receiver, 2.0f); }),
            BindingsTests_Run([&] { getRotation(receiver); }),
            BindingsTests_Run([&] { getPosition(receiver, &untouched); }),
        };
        for (const BindingsTests_Raised& r : raised)
        {
            EXPECT_EQ(r.className, "NullReferenceException");
            EXPECT_EQ(r.message, "");
        }
        EXPECT_EQ(untouched, Vector2f(7.0f, 8.0f));
        EXPECT_EQ(log.Count(), 0u);
    }
}

typedef void (*BindingsTests_Raycast)(const int*, const Vector2f*, const Vector2f*, float, const ContactFilter2D*,
                                      RaycastHit2D*);
typedef int (*BindingsTests_RaycastNonAlloc)(const int*, const Vector2f*, const Vector2f*, float,
                                             const ContactFilter2D*, ScriptingArrayPtr);
typedef ScriptingArrayPtr (*BindingsTests_RaycastAll)(const int*, const Vector2f*, const Vector2f*, float,
                                                      const ContactFilter2D*);

TEST_F(Physics2DBindingsTest, RaycastCopiesTheHitRecord)
{
    MakeBoxRow(1);
    auto raycast = BindingsTests_Resolve<BindingsTests_Raycast>(
        "KovraEngine.PhysicsScene2D::Raycast_Internal_Injected(KovraEngine.PhysicsScene2D&,KovraEngine.Vector2&,"
        "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&,KovraEngine.RaycastHit2D&)");
    ASSERT_NE(raycast, nullptr);
    const Vector2f origin(0.0f, 0.0f), direction(1.0f, 0.0f);
    const ContactFilter2D filter = Physics2DTests_AnyColliderFilter();
    RaycastHit2D hit;
    raycast(&m_Handle, &origin, &direction, 10.0f, &filter, &hit);
    EXPECT_EQ(hit.collider, m_Row[0]->GetInstanceID());
    EXPECT_NEAR(hit.point.x, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);

    // A handle that names no scene answers "no hit".
    const int unknown = m_Handle + 1000;
    raycast(&unknown, &origin, &direction, 10.0f, &filter, &hit);
    EXPECT_EQ(hit.collider, 0);
}

TEST_F(Physics2DBindingsTest, RaycastNonAllocFillsAtMostTheCallersArray)
{
    MakeBoxRow(5);
    auto nonAlloc = BindingsTests_Resolve<BindingsTests_RaycastNonAlloc>(
        "KovraEngine.PhysicsScene2D::RaycastNonAlloc_Internal_Injected(KovraEngine.PhysicsScene2D&,"
        "KovraEngine.Vector2&,KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&,"
        "KovraEngine.RaycastHit2D[])");
    ASSERT_NE(nonAlloc, nullptr);
    const Vector2f origin(0.0f, 0.0f), direction(1.0f, 0.0f);
    const ContactFilter2D filter = Physics2DTests_AnyColliderFilter();

    struct CapacityCase
    {
        int length;
        float distance;
        int expected;
    };
    const CapacityCase cases[] = {{0, 100.0f, 0}, {2, 100.0f, 2}, {8, 100.0f, 5}, {4, 4.0f, 2}};
    for (const CapacityCase& c : cases)
    {
        ScriptingArrayPtr results = ScriptingArrayNew(RaycastHit2DStandIn::StaticClass(), sizeof(RaycastHit2D),
                                                      size_t(c.length));
        ASSERT_NE(results, nullptr);
        for (int i = 0; i < c.length; ++i)
            ScriptingArrayElementAddress<RaycastHit2D>(results, size_t(i))->collider = -7;
        EXPECT_EQ(nonAlloc(&m_Handle, &origin, &direction, c.distance, &filter, results), c.expected);
        for (int i = 0; i < c.length; ++i)
        {
            const RaycastHit2D& hit = *ScriptingArrayElementAddress<RaycastHit2D>(results, size_t(i));
            // Hits in ray order; slots past the count keep what the caller left there.
            EXPECT_EQ(hit.collider, i < c.expected ? m_Row[size_t(i)]->GetInstanceID() : -7)
                << "length " << c.length << " slot " << i;
        }
    }
    const BindingsTests_Raised raised =
        BindingsTests_Run([&] { nonAlloc(&m_Handle, &origin, &direction, 100.0f, &filter, nullptr); });
    EXPECT_EQ(raised.className, "ArgumentNullException");
    EXPECT_EQ(raised.paramName, "results");
}

TEST_F(Physics2DBindingsTest, RaycastAllAnswersANewArrayOfRecords)
{
    MakeBoxRow(3);
    auto all = BindingsTests_Resolve<BindingsTests_RaycastAll>(
        "KovraEngine.Physics2D::RaycastAll_Internal_Injected(KovraEngine.PhysicsScene2D&,KovraEngine.Vector2&,"
        "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)");
    ASSERT_NE(all, nullptr);
    const Vector2f origin(0.0f, 0.0f), direction(1.0f, 0.0f), away(-1.0f, 0.0f);
    const ContactFilter2D filter = Physics2DTests_AnyColliderFilter();

    ScriptingArrayPtr hits = all(&m_Handle, &origin, &direction, 100.0f, &filter);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(hits), ScriptingArrayClass(RaycastHit2DStandIn::StaticClass(), 1));
    RaycastHit2DList expected(kMemTempAlloc);
    PhysicsQuery2D::RaycastAll(&Scene(), origin, direction, 100.0f, filter, expected);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(GetScriptingArrayLength(hits), 3u);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress<RaycastHit2D>(hits, 0), expected.data(),
                          3 * sizeof(RaycastHit2D)),
              0);

    ScriptingArrayPtr none = all(&m_Handle, &origin, &away, 100.0f, &filter);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(none), 0u);
}

typedef ScriptingArrayPtr (*BindingsTests_OverlapAll)(const int*, const Vector2f*, float, const ContactFilter2D*);
typedef int (*BindingsTests_OverlapNonAlloc)(const int*, const Vector2f*, float, const ContactFilter2D*,
                                             ScriptingArrayPtr);

TEST_F(Physics2DBindingsTest, OverlapCircleAllAnswersWrappersAndNeverNull)
{
    MakeBoxRow(3);
    auto all = BindingsTests_Resolve<BindingsTests_OverlapAll>(
        "KovraEngine.Physics2D::OverlapCircleAll_Internal_Injected(KovraEngine.PhysicsScene2D&,"
        "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)");
    ASSERT_NE(all, nullptr);
    const ContactFilter2D filter = Physics2DTests_AnyColliderFilter();

    const Vector2f between(3.0f, 0.0f); // touches the boxes at x = 2 and x = 4
    ScriptingArrayPtr found = all(&m_Handle, &between, 0.75f, &filter);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(found), 2u);
    for (UInt32 i = 0; i < 2; ++i)
    {
        Object* native = GetCachedPtrFromScriptingWrapper(*ScriptingArrayElementAddress<ScriptingObjectPtr>(found, i));
        EXPECT_TRUE(native == m_Row[0] || native == m_Row[1]) << i;
    }

    const Vector2f empty(0.0f, 50.0f);
    ScriptingArrayPtr none = all(&m_Handle, &empty, 1.0f, &filter);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(none), 0u);
}

TEST_F(Physics2DBindingsTest, OverlapCircleNonAllocKeepsTheTailAndDropsDestroyedEntries)
{
    MakeBoxRow(2);
    BoxCollider2D& far = MakeBox("Far", Vector3f(0.0f, 40.0f, 0.0f));
    BoxCollider2D& doomed = MakeBox("Doomed", Vector3f(0.0f, -40.0f, 0.0f));
    ScriptingObjectPtr farWrapper = GetOrCreateScriptingWrapper(&far);
    ScriptingObjectPtr doomedWrapper = GetOrCreateScriptingWrapper(&doomed);
    DestroyObjectImmediate(doomed.GetGameObjectPtr());

    auto nonAlloc = BindingsTests_Resolve<BindingsTests_OverlapNonAlloc>(
        "KovraEngine.PhysicsScene2D::OverlapCircleNonAlloc_Internal_Injected(KovraEngine.PhysicsScene2D&,"
        "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&,KovraEngine.Collider2D[])");
    ASSERT_NE(nonAlloc, nullptr);
    ScriptingArrayPtr results = ScriptingArrayNew(Collider2DStandIn::StaticClass(), sizeof(void*), 4);
    ASSERT_NE(results, nullptr);
    ScriptingArraySetRef(results, 0, doomedWrapper);
    ScriptingArraySetRef(results, 1, doomedWrapper);
    ScriptingArraySetRef(results, 2, farWrapper);
    ScriptingArraySetRef(results, 3, doomedWrapper);

    const ContactFilter2D filter = Physics2DTests_AnyColliderFilter();
    const Vector2f onFirst(2.0f, 0.0f);
    EXPECT_EQ(nonAlloc(&m_Handle, &onFirst, 0.25f, &filter, results), 1);
    auto element = [&](UInt32 i) { return *ScriptingArrayElementAddress<ScriptingObjectPtr>(results, i); };
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(element(0)), m_Row[0]);
    EXPECT_EQ(element(1), nullptr); // the destroyed collider's wrapper does not survive the round trip
    EXPECT_EQ(element(2), farWrapper);
    EXPECT_EQ(element(3), nullptr);
}

TEST_F(Physics2DBindingsTest, IgnoreCollisionChecksBothCollidersAndUpdatesTheScene)
{
    MakeBoxRow(2);
    ScriptingObjectPtr first = GetOrCreateScriptingWrapper(m_Row[0]);
    ScriptingObjectPtr second = GetOrCreateScriptingWrapper(m_Row[1]);
    auto ignore = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, ScriptingObjectPtr, bool)>(
        "KovraEngine.Physics2D::IgnoreCollision(KovraEngine.Collider2D,KovraEngine.Collider2D,System.Boolean)");
    ASSERT_NE(ignore, nullptr);

    struct NullCase
    {
        ScriptingObjectPtr a, b;
        const char* param;
    };
    const NullCase nulls[] = {{nullptr, second, "collider1"}, {first, nullptr, "collider2"},
                              {nullptr, nullptr, "collider1"}};
    for (const NullCase& c : nulls)
    {
        const BindingsTests_Raised raised = BindingsTests_Run([&] { ignore(c.a, c.b, true); });
        EXPECT_EQ(raised.className, "ArgumentNullException");
        EXPECT_EQ(raised.paramName, c.param);
    }
    EXPECT_FALSE(Scene().IsCollisionIgnored(m_Row[0], m_Row[1]));

    ignore(first, second, true);
    EXPECT_TRUE(Scene().IsCollisionIgnored(m_Row[0], m_Row[1]));
    ignore(first, second, false);
    EXPECT_FALSE(Scene().IsCollisionIgnored(m_Row[0], m_Row[1]));
}

TEST_F(Physics2DBindingsTest, SceneAndSettingsGetters)
{
    m_Settings.settings->SetQueriesHitTriggers(false);
    auto scene = BindingsTests_Resolve<void (*)(int*)>(
        "KovraEngine.Physics2D::get_defaultPhysicsScene_Injected(KovraEngine.PhysicsScene2D&)");
    auto gravity = BindingsTests_Resolve<void (*)(Vector2f*)>(
        "KovraEngine.Physics2D::get_gravity_Injected(KovraEngine.Vector2&)");
    auto triggers = BindingsTests_Resolve<bool (*)()>("KovraEngine.Physics2D::get_queriesHitTriggers()");
    ASSERT_TRUE(scene != nullptr && gravity != nullptr && triggers != nullptr);
    int handle = -1;
    scene(&handle);
    EXPECT_EQ(handle, m_Manager.GetDefaultPhysicsScene());
    Vector2f g(1.0f, 1.0f);
    gravity(&g);
    EXPECT_EQ(g, m_Settings.settings->GetGravity());
    EXPECT_FALSE(triggers());
    m_Settings.settings->SetQueriesHitTriggers(true);
    EXPECT_TRUE(triggers());
}
typedef ScriptingArrayPtr (*BindingsTests_GetPath)(ScriptingObjectPtr, int);
typedef void (*BindingsTests_SetPath)(ScriptingObjectPtr, int, ScriptingArrayPtr);

TEST_F(Physics2DBindingsTest, PolygonPathsTravelAsCopiedPointArrays)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(MakeObject("Polygon"));
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&polygon);
    auto getPath = BindingsTests_Resolve<BindingsTests_GetPath>(
        "KovraEngine.PolygonCollider2D::GetPath_Internal(System.Int32)");
    auto setPath = BindingsTests_Resolve<BindingsTests_SetPath>(
        "KovraEngine.PolygonCollider2D::SetPath_Internal(System.Int32,KovraEngine.Vector2[])");
    auto setCount = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, int)>(
        "KovraEngine.PolygonCollider2D::set_pathCount(System.Int32)");
    auto getCount = BindingsTests_Resolve<int (*)(ScriptingObjectPtr)>(
        "KovraEngine.PolygonCollider2D::get_pathCount()");
    ASSERT_TRUE(getPath != nullptr && setPath != nullptr && setCount != nullptr && getCount != nullptr);

    setCount(wrapper, 2);
    ASSERT_EQ(getCount(wrapper), 2);
    const Vector2f square[] = {{3, 3}, {4, 3}, {4, 4}, {3, 4}};
    ScriptingArrayPtr points = ScriptingArrayNew(Vector2StandIn::StaticClass(), sizeof(Vector2f), 4);
    std::memcpy(ScriptingArrayElementAddress<Vector2f>(points, 0), square, sizeof(square));
    setPath(wrapper, 1, points);
    // The collider kept a copy: changing the script array afterwards changes nothing.
    ScriptingArrayElementAddress<Vector2f>(points, 0)->x = 100.0f;
    ScriptingArrayPtr back = getPath(wrapper, 1);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(back), 4u);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress<Vector2f>(back, 0), square, sizeof(square)), 0);

    // Indices outside the paths answer empty arrays; a negative count leaves the paths alone.
    for (int index : {-1, 2, 1000})
    {
        ScriptingArrayPtr none = getPath(wrapper, index);
        ASSERT_NE(none, nullptr) << index;
        EXPECT_EQ(GetScriptingArrayLength(none), 0u) << index;
    }
    setPath(wrapper, -1, points);
    setCount(wrapper, -3);
    EXPECT_EQ(getCount(wrapper), 2);
    const BindingsTests_Raised raised = BindingsTests_Run([&] { setPath(wrapper, 0, nullptr); });
    EXPECT_EQ(raised.className, "ArgumentNullException");
    EXPECT_EQ(raised.paramName, "points");
}

TEST_F(Physics2DBindingsTest, ColliderPropertiesAndMaterial)
{
    Rigidbody2D& parentBody = Add<Rigidbody2D>(MakeObject("Parent"));
    GameObject& child = MakeObject("Child", Vector3f(0, 0, 0), parentBody.GetGameObjectPtr());
    CircleCollider2D& circle = Add<CircleCollider2D>(child);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&circle);

    auto attached = BindingsTests_Resolve<ScriptingObjectPtr (*)(ScriptingObjectPtr)>(
        "KovraEngine.Collider2D::get_attachedRigidbody()");
    auto setTrigger = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, bool)>(
        "KovraEngine.Collider2D::set_isTrigger(System.Boolean)");
    auto getTrigger = BindingsTests_Resolve<bool (*)(ScriptingObjectPtr)>("KovraEngine.Collider2D::get_isTrigger()");
    auto setRadius = BindingsTests_Resolve<BindingsTests_SetFloat>(
        "KovraEngine.CircleCollider2D::set_radius(System.Single)");
    auto setMaterial = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>(
        "KovraEngine.Collider2D::set_sharedMaterial(KovraEngine.PhysicsMaterial2D)");
    ASSERT_TRUE(attached != nullptr && setTrigger != nullptr && getTrigger != nullptr && setRadius != nullptr &&
                setMaterial != nullptr);

    EXPECT_EQ(attached(wrapper), GetOrCreateScriptingWrapper(&parentBody));
    setTrigger(wrapper, true);
    EXPECT_TRUE(circle.GetIsTrigger());
    EXPECT_TRUE(getTrigger(wrapper));
    setRadius(wrapper, 2.5f);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 2.5f);

    // A null material clears the collider's own, so the body's or the default applies.
    PhysicsMaterial2D* material = Physics2DTests_MakeMaterial(0.9f, 0.1f);
    circle.SetSharedMaterial(PPtr<PhysicsMaterial2D>(material->GetInstanceID()));
    ASSERT_EQ(circle.GetSharedMaterial().GetInstanceID(), material->GetInstanceID());
    setMaterial(wrapper, nullptr);
    EXPECT_EQ(circle.GetSharedMaterial().GetInstanceID(), 0);
    DestroySingleObject(material);

    // The wrong kind of native object behind a receiver counts as missing.
    const BindingsTests_Raised raised =
        BindingsTests_Run([&] { setRadius(GetOrCreateScriptingWrapper(&parentBody), 1.0f); });
    EXPECT_EQ(raised.className, "NullReferenceException");
    EXPECT_FLOAT_EQ(circle.GetRadius(), 2.5f);
}

typedef ScriptingObjectPtr (*BindingsTests_OverlapBox)(const int*, const Vector2f*, const Vector2f*, float,
                                                       const ContactFilter2D*);
typedef ScriptingArrayPtr (*BindingsTests_OverlapBoxAll)(const int*, const Vector2f*, const Vector2f*, float,
                                                         const ContactFilter2D*);

// Boxes at x = 2, 4, 6: which of them a query box touches, by its centre, size and angle; the
// single form answers one of those, or null.
TEST_F(Physics2DBindingsTest, OverlapBoxFindsTheCollidersItTouches)
{
    MakeBoxRow(3);
    auto first = BindingsTests_Resolve<BindingsTests_OverlapBox>(
        "KovraEngine.PhysicsScene2D::OverlapBox_Internal_Injected(KovraEngine.PhysicsScene2D&,KovraEngine.Vector2&,"
        "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)");
    auto all = BindingsTests_Resolve<BindingsTests_OverlapBoxAll>(
        "KovraEngine.Physics2D::OverlapBoxAll_Internal_Injected(KovraEngine.PhysicsScene2D&,KovraEngine.Vector2&,"
        "KovraEngine.Vector2&,System.Single,KovraEngine.ContactFilter2D&)");
    ASSERT_TRUE(first != nullptr && all != nullptr);
    const ContactFilter2D filter = Physics2DTests_AnyColliderFilter();

    struct BoxCase
    {
        const char* name;
        Vector2f centre, size;
        float angle;
        std::vector<int> touched; // indices into the row
    };
    const BoxCase cases[] = {
        {"between, wide enough", {3.0f, 0.0f}, {1.2f, 0.5f}, 0.0f, {0, 1}},
        {"between, too narrow", {3.0f, 0.0f}, {0.8f, 0.5f}, 0.0f, {}},
        // Turned by 45 degrees the narrow square reaches 0.57 to either side.
        {"between, narrow but turned", {3.0f, 0.0f}, {0.8f, 0.8f}, 45.0f, {0, 1}},
        {"along the row", {4.0f, 0.0f}, {5.0f, 0.5f}, 0.0f, {0, 1, 2}},
        {"along, turned upright", {4.0f, 0.0f}, {5.0f, 0.5f}, 90.0f, {1}},
        {"above the row", {4.0f, 2.0f}, {5.0f, 0.5f}, 0.0f, {}},
    };
    for (const BoxCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingArrayPtr found = all(&m_Handle, &c.centre, &c.size, c.angle, &filter);
        ASSERT_NE(found, nullptr);
        std::vector<Object*> natives;
        for (UInt32 i = 0; i < GetScriptingArrayLength(found); ++i)
            natives.push_back(GetCachedPtrFromScriptingWrapper(*ScriptingArrayElementAddress<ScriptingObjectPtr>(found, i)));
        ASSERT_EQ(natives.size(), c.touched.size());
        for (int index : c.touched)
            EXPECT_NE(std::find(natives.begin(), natives.end(), m_Row[size_t(index)]), natives.end()) << index;

        Object* single = GetCachedPtrFromScriptingWrapper(first(&m_Handle, &c.centre, &c.size, c.angle, &filter));
        if (c.touched.empty())
            EXPECT_EQ(single, nullptr);
        else
            EXPECT_NE(std::find(natives.begin(), natives.end(), single), natives.end());
    }
}

typedef int (*BindingsTests_RayIntersectionNonAlloc)(const int*, const Vector3f*, const Vector3f*, float, int,
                                                     ScriptingArrayPtr);
typedef ScriptingArrayPtr (*BindingsTests_RayIntersectionAll)(const int*, const Vector3f*, const Vector3f*, float,
                                                              int);

// A 3D ray into the 2D world meets each collider where it crosses the collider's depth: boxes at
// x = 2, 4, 6 stand at depths 1, 3 and 5 (the last on layer 2), and rays run from depth -1 along
// +z while drifting along x.
TEST_F(Physics2DBindingsTest, RayIntersectionMeetsCollidersAtTheirDepth)
{
    MakeBoxRow(3);
    for (size_t i = 0; i < m_Row.size(); ++i)
    {
        Transform* transform = m_Row[i]->GetGameObject().GetTransformPtr();
        transform->SetPosition(Vector3f(2.0f * float(i + 1), 0.0f, 1.0f + 2.0f * float(i)));
    }
    m_Row[2]->GetGameObject().SetLayer(2);
    m_Manager.SyncTransforms();
    auto nonAlloc = BindingsTests_Resolve<BindingsTests_RayIntersectionNonAlloc>(
        "KovraEngine.PhysicsScene2D::GetRayIntersectionNonAlloc_Internal_Injected(KovraEngine.PhysicsScene2D&,"
        "KovraEngine.Vector3&,KovraEngine.Vector3&,System.Single,System.Int32,KovraEngine.RaycastHit2D[])");
    auto all = BindingsTests_Resolve<BindingsTests_RayIntersectionAll>(
        "KovraEngine.Physics2D::GetRayIntersectionAll_Internal_Injected(KovraEngine.PhysicsScene2D&,"
        "KovraEngine.Vector3&,KovraEngine.Vector3&,System.Single,System.Int32)");
    ASSERT_TRUE(nonAlloc != nullptr && all != nullptr);
    const float inf = std::numeric_limits<float>::infinity();

    struct RayCase
    {
        const char* name;
        Vector3f origin, direction;
        float distance;
        int layerMask;
        std::vector<int> hits; // row indices in ray order
    };
    // Along (1, 0, 1) from (0, 0, -1): the ray is at x = 2 at depth 1, x = 4 at depth 3, x = 6 at 5.
    const Vector3f diagonal(1.0f, 0.0f, 1.0f);
    const RayCase cases[] = {
        {"through all", {0.0f, 0.0f, -1.0f}, diagonal, inf, -1, {0, 1, 2}},
        {"layer 2 masked out", {0.0f, 0.0f, -1.0f}, diagonal, inf, -5, {0, 1}},
        {"ends before the third depth", {0.0f, 0.0f, -1.0f}, diagonal, 7.0f, -1, {0, 1}},
        {"misses at the wrong depth", {1.0f, 0.0f, -1.0f}, diagonal, inf, -1, {}},
        {"pointing away", {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, -1.0f}, inf, -1, {}},
    };
    for (const RayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingArrayPtr hits = all(&m_Handle, &c.origin, &c.direction, c.distance, c.layerMask);
        ASSERT_NE(hits, nullptr);
        ASSERT_EQ(GetScriptingArrayLength(hits), c.hits.size());
        for (size_t i = 0; i < c.hits.size(); ++i)
        {
            const RaycastHit2D& hit = *ScriptingArrayElementAddress<RaycastHit2D>(hits, i);
            const Collider2D& expected = *m_Row[size_t(c.hits[i])];
            EXPECT_EQ(hit.collider, expected.GetInstanceID()) << i;
            // The crossing point of the collider's depth, at the distance travelled to it.
            const float depth = expected.GetGameObject().GetTransformPtr()->GetPosition().z;
            EXPECT_NEAR(hit.point.x, c.origin.x + (depth - c.origin.z), 1e-3f) << i;
            EXPECT_NEAR(hit.distance, (depth - c.origin.z) * std::sqrt(2.0f), 1e-3f) << i;
        }
        // The caller's array takes at most its length, in the same order.
        ScriptingArrayPtr two = ScriptingArrayNew(RaycastHit2DStandIn::StaticClass(), sizeof(RaycastHit2D), 2);
        const int count = nonAlloc(&m_Handle, &c.origin, &c.direction, c.distance, c.layerMask, two);
        EXPECT_EQ(count, std::min<int>(2, int(c.hits.size())));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress<RaycastHit2D>(two, size_t(i)),
                                  ScriptingArrayElementAddress<RaycastHit2D>(hits, size_t(i)), sizeof(RaycastHit2D)),
                      0)
                << i;
    }
}

typedef void (*BindingsTests_GetBounds)(ScriptingObjectPtr, Vector3f*);

// A collider's offset moves its shape within its game object: the offset reads back as set (a
// non-finite one is refused), and bounds, world centre and extents, follow position, offset and size.
TEST_F(Physics2DBindingsTest, OffsetsSizesAndBoundsOfColliders)
{
    auto getOffset = BindingsTests_Resolve<BindingsTests_GetVector>(
        "KovraEngine.Collider2D::get_offset_Injected(KovraEngine.Vector2&)");
    auto setOffset = BindingsTests_Resolve<BindingsTests_SetVector>(
        "KovraEngine.Collider2D::set_offset_Injected(KovraEngine.Vector2&)");
    auto getSize = BindingsTests_Resolve<BindingsTests_GetVector>(
        "KovraEngine.BoxCollider2D::get_size_Injected(KovraEngine.Vector2&)");
    auto setSize = BindingsTests_Resolve<BindingsTests_SetVector>(
        "KovraEngine.BoxCollider2D::set_size_Injected(KovraEngine.Vector2&)");
    auto getBounds = BindingsTests_Resolve<BindingsTests_GetBounds>(
        "KovraEngine.Collider2D::get_bounds_Injected(KovraEngine.Bounds&)");
    ASSERT_TRUE(getOffset != nullptr && setOffset != nullptr && getSize != nullptr && setSize != nullptr &&
                getBounds != nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct BoxCase
    {
        const char* name;
        Vector3f position;
        Vector2f offset, size;
        Vector2f offsetRead, sizeRead; // what reads back
    };
    const BoxCase cases[] = {
        {"plain", {1.0f, 2.0f, 0.0f}, {0.5f, 0.0f}, {2.0f, 1.0f}, {0.5f, 0.0f}, {2.0f, 1.0f}},
        {"negative offset", {-3.0f, 0.0f, 0.0f}, {0.0f, -1.5f}, {1.0f, 4.0f}, {0.0f, -1.5f}, {1.0f, 4.0f}},
        {"tiny size raised", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, -2.0f}, {0.0f, 0.0f}, {0.0001f, 0.0001f}},
        {"non-finite refused", {0.0f, 0.0f, 0.0f}, {nan, 1.0f}, {inf, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}},
    };
    for (const BoxCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxCollider2D& box = MakeBox("Box", c.position);
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&box);
        setOffset(wrapper, &c.offset);
        setSize(wrapper, &c.size);
        Vector2f offset(-9.0f, -9.0f), size(-9.0f, -9.0f);
        getOffset(wrapper, &offset);
        getSize(wrapper, &size);
        EXPECT_EQ(offset, c.offsetRead);
        EXPECT_EQ(size, c.sizeRead);

        Vector3f bounds[2] = {};
        getBounds(wrapper, bounds);
        // The solver pads polygons by its skin radius.
        EXPECT_NEAR(bounds[0].x, c.position.x + c.offsetRead.x, 1e-4f);
        EXPECT_NEAR(bounds[0].y, c.position.y + c.offsetRead.y, 1e-4f);
        EXPECT_NEAR(bounds[1].x, c.sizeRead.x * 0.5f, 0.02f);
        EXPECT_NEAR(bounds[1].y, c.sizeRead.y * 0.5f, 0.02f);
        DestroyObjectImmediateByID(box.GetGameObject().GetInstanceID());
        m_Objects.pop_back();
    }

    // A circle's bounds follow its offset the same way.
    CircleCollider2D& circle = Add<CircleCollider2D>(MakeObject("Circle", Vector3f(2.0f, 0.0f, 0.0f)));
    ScriptingObjectPtr circleWrapper = GetOrCreateScriptingWrapper(&circle);
    const Vector2f up(0.0f, 1.0f);
    setOffset(circleWrapper, &up);
    Vector3f bounds[2] = {};
    getBounds(circleWrapper, bounds);
    EXPECT_NEAR(bounds[0].x, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds[0].y, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds[1].x, circle.GetRadius(), 1e-4f);
}

// Edge points travel as copies both ways; fewer than two points are refused and the edge keeps its
// own, and a non-finite point becomes the origin rather than reaching the solver.
TEST_F(Physics2DBindingsTest, EdgePointsTravelAsCopies)
{
    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeObject("Edge"));
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&edge);
    auto getPoints = BindingsTests_Resolve<ScriptingArrayPtr (*)(ScriptingObjectPtr)>(
        "KovraEngine.EdgeCollider2D::get_points()");
    auto setPoints = BindingsTests_Resolve<void (*)(ScriptingObjectPtr, ScriptingArrayPtr)>(
        "KovraEngine.EdgeCollider2D::set_points(KovraEngine.Vector2[])");
    ASSERT_TRUE(getPoints != nullptr && setPoints != nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct EdgeCase
    {
        const char* name;
        std::vector<Vector2f> given;
        std::vector<Vector2f> stored;
    };
    const EdgeCase cases[] = {
        {"three points", {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"one point refused", {{5, 5}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"non-finite point", {{2, 0}, {nan, 3}}, {{2, 0}, {0, 0}}},
    };
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingArrayPtr given = ScriptingArrayNew(Vector2StandIn::StaticClass(), sizeof(Vector2f), c.given.size());
        for (size_t i = 0; i < c.given.size(); ++i)
            *ScriptingArrayElementAddress<Vector2f>(given, i) = c.given[i];
        setPoints(wrapper, given);
        // Changing the script array afterwards leaves the collider alone.
        *ScriptingArrayElementAddress<Vector2f>(given, 0) = Vector2f(-7.0f, -7.0f);
        ScriptingArrayPtr read = getPoints(wrapper);
        ASSERT_EQ(GetScriptingArrayLength(read), c.stored.size());
        for (size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(*ScriptingArrayElementAddress<Vector2f>(read, i), c.stored[i]) << i;
        // Each read is a new array.
        EXPECT_NE(getPoints(wrapper), read);
    }
}

// What a native receiver of collision messages saw, while a test asks for it: the message's
// parameter type, and the script object the manager built for the snapshot there and then.
struct BindingsTests_CollisionSeen
{
    bool listening = false;
    int count = 0;
    const TypeDescriptor* type = nullptr;
    ScriptingObjectPtr built = nullptr;
};
BindingsTests_CollisionSeen& BindingsTests_Seen()
{
    static BindingsTests_CollisionSeen s_seen;
    return s_seen;
}

void BindingsTests_CollisionHandler(void*, const EngineMessage&, MessageData& data)
{
    BindingsTests_CollisionSeen& seen = BindingsTests_Seen();
    if (!seen.listening)
        return;
    ++seen.count;
    seen.type = data.type;
    seen.built = GetIPhysics2D()->CreateCollision2D(*data.GetPointer<ContactPair2D>());
}

struct BindingsTests_CollisionRegistrar
{
    BindingsTests_CollisionRegistrar()
    {
        GetMessageHandlerTable().RegisterHandler(Transform::GetTypeStatic(), kCollisionEnter2D,
                                                 BindingsTests_CollisionHandler);
    }
};
BindingsTests_CollisionRegistrar s_BindingsTestsCollisionRegistrar;

// The collision message carries the snapshot under its parameter type, so that the script bridge
// can tell it apart. Script classes whose layout is not the engine's records (here the stand-ins,
// which declare no fields) get no object: writing the records would overrun them.
TEST_F(Physics2DBindingsTest, CollisionObjectsAreRefusedForForeignLayouts)
{
    struct InstalledManager
    {
        explicit InstalledManager(IPhysics2D* manager) { SetIPhysics2D(manager); }
        ~InstalledManager() { SetIPhysics2D(nullptr); }
    } installed(&m_Manager);
    InstallCollision2DScriptObjects();
    ClearLogMessageOnceHistory();
    ScopedLogCapture log;
    BindingsTests_Seen() = BindingsTests_CollisionSeen();
    BindingsTests_Seen().listening = true;
    MakeBox("Ground", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& falling = MakeObject("Falling", Vector3f(0.0f, 1.5f, 0.0f));
    Add<Rigidbody2D>(falling);
    Add<BoxCollider2D>(falling);
    for (int i = 0; i < 50 && BindingsTests_Seen().count == 0; ++i)
        ASSERT_TRUE(Step());
    const BindingsTests_CollisionSeen seen = BindingsTests_Seen();
    BindingsTests_Seen() = BindingsTests_CollisionSeen();

    EXPECT_EQ(seen.count, 2); // each side
    ASSERT_NE(seen.type, nullptr);
    EXPECT_EQ(seen.type, kCollisionEnter2D.GetParameterType());
    EXPECT_EQ(seen.built, nullptr);
    EXPECT_TRUE(log.Contains("do not hold the engine's collision records"));
}
} // namespace physics2dbindingstests
