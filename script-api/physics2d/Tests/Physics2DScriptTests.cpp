// The 2D physics script classes over stand-in native halves registered under the engine's names:
// the filter's consistency rules and the legacy filter, the defaults and filters every static query
// hands the engine (on the default scene, fetched anew per query), the box built from two corners,
// the hit and scene values, and the rigid body's wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Export/InternalCallRegistry.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/core/math/Color.h"
#include "script-api/core/math/Matrix4x4.h"
#include "script-api/physics2d/Collision2D.h"
#include "script-api/physics2d/Physics2D.h"
#include "script-api/physics2d/Physics2DComponents.h"

namespace ke = kovraengine;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = 3.4028235e38f;

// What the stand-in native halves saw last.
struct Physics2DStandinLog
{
    bool queriesHitTriggers = false;
    int32_t sceneFetches = 0;
    std::string call;
    int32_t scene = 0;
    ke::Vector2 origin;
    ke::Vector2 direction;
    ke::Vector3 origin3;
    ke::Vector3 direction3;
    ke::Vector2 size;
    float distance = 0.0f;
    float angle = 0.0f;
    int32_t layerMask = 0;
    ke::ContactFilter2D filter;
    aotrun::ArrayBase* results = nullptr;
    bool hitStartedZeroed = false;
};
Physics2DStandinLog g_physics2DLog;

template <class Fn>
void Physics2DTest_Register(const char* name, Fn function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}

void Physics2DTest_Record(const char* call, ke::PhysicsScene2D* scene, ke::ContactFilter2D* filter)
{
    g_physics2DLog.call = call;
    g_physics2DLog.scene = scene->handle;
    if (filter != nullptr)
        g_physics2DLog.filter = *filter;
}

void Physics2DTest_RecordRay(ke::Vector2 origin, ke::Vector2 direction, float distance)
{
    g_physics2DLog.origin = origin;
    g_physics2DLog.direction = direction;
    g_physics2DLog.distance = distance;
}

void Physics2DTest_RecordRay3(ke::Vector3 origin, ke::Vector3 direction, float distance, int32_t layerMask)
{
    g_physics2DLog.origin3 = origin;
    g_physics2DLog.direction3 = direction;
    g_physics2DLog.distance = distance;
    g_physics2DLog.layerMask = layerMask;
}

// Every query's results the stand-ins return: a marker array, so a test sees the engine's answer.
aotrun::ArrayBase* Physics2DTest_Marker()
{
    static aotrun::ArrayBase* marker = aotrun::ArrayNew(ke::RaycastHit2D::StaticClass(), sizeof(ke::RaycastHit2D), 3);
    return marker;
}

void Physics2DTest_RegisterStandins()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Physics2DTest_Register("KovraEngine.Physics2D::get_queriesHitTriggers",
                           +[]() { return g_physics2DLog.queriesHitTriggers; });
    Physics2DTest_Register("KovraEngine.Physics2D::get_defaultPhysicsScene_Injected", +[](ke::PhysicsScene2D* scene) {
        scene->handle = 100 + ++g_physics2DLog.sceneFetches;
    });
    Physics2DTest_Register("KovraEngine.Physics2D::get_gravity_Injected",
                           +[](ke::Vector2* gravity) { *gravity = ke::Vector2(0.0f, -9.81f); });
    Physics2DTest_Register("KovraEngine.PhysicsScene2D::Raycast_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* origin, ke::Vector2* direction, float distance,
                               ke::ContactFilter2D* filter, ke::RaycastHit2D* hit) {
                               Physics2DTest_Record("Raycast_Internal", scene, filter);
                               Physics2DTest_RecordRay(*origin, *direction, distance);
                               g_physics2DLog.hitStartedZeroed = hit->collider == 0 && hit->distance == 0.0f &&
                                                                 hit->point.x == 0.0f && hit->fraction == 0.0f;
                               hit->point = ke::Vector2(origin->x + distance, 7.0f);
                               hit->distance = 0.25f;
                           });
    Physics2DTest_Register("KovraEngine.PhysicsScene2D::RaycastNonAlloc_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* origin, ke::Vector2* direction, float distance,
                               ke::ContactFilter2D* filter, aotrun::ArrayBase* results) {
                               Physics2DTest_Record("RaycastNonAlloc_Internal", scene, filter);
                               Physics2DTest_RecordRay(*origin, *direction, distance);
                               g_physics2DLog.results = results;
                               return int32_t{2};
                           });
    Physics2DTest_Register("KovraEngine.Physics2D::RaycastAll_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* origin, ke::Vector2* direction, float distance,
                               ke::ContactFilter2D* filter) {
                               Physics2DTest_Record("RaycastAll_Internal", scene, filter);
                               Physics2DTest_RecordRay(*origin, *direction, distance);
                               return Physics2DTest_Marker();
                           });
    Physics2DTest_Register("KovraEngine.Physics2D::GetRayIntersectionAll_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector3* origin, ke::Vector3* direction, float distance,
                               int32_t layerMask) {
                               Physics2DTest_Record("GetRayIntersectionAll_Internal", scene, nullptr);
                               Physics2DTest_RecordRay3(*origin, *direction, distance, layerMask);
                               return Physics2DTest_Marker();
                           });
    Physics2DTest_Register("KovraEngine.PhysicsScene2D::GetRayIntersectionNonAlloc_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector3* origin, ke::Vector3* direction, float distance,
                               int32_t layerMask, aotrun::ArrayBase* results) {
                               Physics2DTest_Record("GetRayIntersectionNonAlloc_Internal", scene, nullptr);
                               Physics2DTest_RecordRay3(*origin, *direction, distance, layerMask);
                               g_physics2DLog.results = results;
                               return int32_t{1};
                           });
    Physics2DTest_Register("KovraEngine.PhysicsScene2D::OverlapCircle_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* point, float radius,
                               ke::ContactFilter2D* filter) -> aotrun::Object* {
                               Physics2DTest_Record("OverlapCircle_Internal", scene, filter);
                               g_physics2DLog.origin = *point;
                               g_physics2DLog.distance = radius;
                               return nullptr;
                           });
    Physics2DTest_Register("KovraEngine.PhysicsScene2D::OverlapCircleNonAlloc_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* point, float radius, ke::ContactFilter2D* filter,
                               aotrun::ArrayBase* results) {
                               Physics2DTest_Record("OverlapCircleNonAlloc_Internal", scene, filter);
                               g_physics2DLog.origin = *point;
                               g_physics2DLog.distance = radius;
                               g_physics2DLog.results = results;
                               return int32_t{3};
                           });
    Physics2DTest_Register("KovraEngine.Physics2D::OverlapCircleAll_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* point, float radius, ke::ContactFilter2D* filter) {
                               Physics2DTest_Record("OverlapCircleAll_Internal", scene, filter);
                               g_physics2DLog.origin = *point;
                               g_physics2DLog.distance = radius;
                               return Physics2DTest_Marker();
                           });
    Physics2DTest_Register("KovraEngine.PhysicsScene2D::OverlapBox_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* point, ke::Vector2* size, float angle,
                               ke::ContactFilter2D* filter) -> aotrun::Object* {
                               Physics2DTest_Record("OverlapBox_Internal", scene, filter);
                               g_physics2DLog.origin = *point;
                               g_physics2DLog.size = *size;
                               g_physics2DLog.angle = angle;
                               return nullptr;
                           });
    Physics2DTest_Register("KovraEngine.Physics2D::OverlapBoxAll_Internal_Injected",
                           +[](ke::PhysicsScene2D* scene, ke::Vector2* point, ke::Vector2* size, float angle,
                               ke::ContactFilter2D* filter) {
                               Physics2DTest_Record("OverlapBoxAll_Internal", scene, filter);
                               g_physics2DLog.origin = *point;
                               g_physics2DLog.size = *size;
                               g_physics2DLog.angle = angle;
                               return Physics2DTest_Marker();
                           });
}

class ScriptPhysics2D : public testing::Test
{
protected:
    void SetUp() override
    {
        Physics2DTest_RegisterStandins();
        g_physics2DLog = Physics2DStandinLog{};
    }
};

void Physics2DTest_ExpectLegacyFilter(const ke::ContactFilter2D& filter, int32_t mask, float minDepth, float maxDepth,
                                      bool triggers)
{
    EXPECT_EQ(filter.useTriggers, triggers);
    EXPECT_TRUE(filter.useLayerMask);
    EXPECT_TRUE(filter.useDepth);
    EXPECT_FALSE(filter.useOutsideDepth);
    EXPECT_FALSE(filter.useNormalAngle);
    EXPECT_FALSE(filter.useOutsideNormalAngle);
    EXPECT_EQ(filter.layerMask.m_Mask, mask);
    EXPECT_EQ(filter.minDepth, minDepth);
    EXPECT_EQ(filter.maxDepth, maxDepth);
    EXPECT_EQ(filter.minNormalAngle, 0.0f);
    EXPECT_EQ(filter.maxNormalAngle, 0.0f);
}
} // namespace

TEST(ScriptContactFilter2D, CheckConsistencyBoundsSwapsAndClamps)
{
    struct Case
    {
        const char* what;
        float minDepth, maxDepth, minAngle, maxAngle;
        float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
    };
    const float top = ke::ContactFilter2D::kNormalAngleUpperLimit;
    const Case cases[] = {
        {"infinite depths reversed", kInf, -kInf, 10.0f, 20.0f, -kMax, kMax, 10.0f, 20.0f},
        {"NaN depths", kNaN, kNaN, 0.0f, 0.0f, -kMax, kMax, 0.0f, 0.0f},
        {"reversed depths", 5.0f, 1.0f, 0.0f, 0.0f, 1.0f, 5.0f, 0.0f, 0.0f},
        {"NaN angles", 0.0f, 0.0f, kNaN, kNaN, 0.0f, 0.0f, 0.0f, top},
        {"angles out of range", 0.0f, 0.0f, 400.0f, -10.0f, 0.0f, 0.0f, 0.0f, top},
        {"360 is clamped below", 0.0f, 0.0f, 360.0f, 360.0f, 0.0f, 0.0f, top, top},
        {"reversed angles", -2.0f, 3.0f, 90.0f, 45.0f, -2.0f, 3.0f, 45.0f, 90.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ke::ContactFilter2D filter;
        filter.minDepth = c.minDepth;
        filter.maxDepth = c.maxDepth;
        filter.minNormalAngle = c.minAngle;
        filter.maxNormalAngle = c.maxAngle;
        filter.CheckConsistency();
        EXPECT_EQ(filter.minDepth, c.wantMinDepth);
        EXPECT_EQ(filter.maxDepth, c.wantMaxDepth);
        EXPECT_EQ(filter.minNormalAngle, c.wantMinAngle);
        EXPECT_EQ(filter.maxNormalAngle, c.wantMaxAngle);
    }
}

TEST(ScriptContactFilter2D, SettersTurnTheirFilterOnAndKeepTheOthers)
{
    ke::ContactFilter2D filter;
    filter.useTriggers = true;
    filter.SetLayerMask(ke::LayerMask::FromInt(0x30));
    filter.SetDepth(4.0f, -1.0f);
    EXPECT_TRUE(filter.useTriggers);
    EXPECT_TRUE(filter.useLayerMask);
    EXPECT_EQ(filter.layerMask.m_Mask, 0x30);
    EXPECT_TRUE(filter.useDepth);
    EXPECT_EQ(filter.minDepth, -1.0f);
    EXPECT_EQ(filter.maxDepth, 4.0f);
    EXPECT_FALSE(filter.useNormalAngle);
}

// The engine reads the record by address: its layout is the shared one.
TEST(ScriptContactFilter2D, LayoutIsTheSharedOne)
{
    EXPECT_EQ(offsetof(ke::ContactFilter2D, useOutsideNormalAngle), 5u);
    EXPECT_EQ(offsetof(ke::ContactFilter2D, layerMask), 8u);
    EXPECT_EQ(offsetof(ke::ContactFilter2D, maxNormalAngle), 24u);
    EXPECT_EQ(sizeof(ke::ContactFilter2D), 28u);
    EXPECT_EQ(offsetof(ke::RaycastHit2D, distance), 24u);
    EXPECT_EQ(offsetof(ke::RaycastHit2D, collider), 32u);
}

TEST_F(ScriptPhysics2D, LegacyFilterReadsTheTriggerSettingWhenBuilt)
{
    for (bool triggers : {false, true})
    {
        SCOPED_TRACE(triggers);
        g_physics2DLog.queriesHitTriggers = triggers;
        const ke::ContactFilter2D filter = ke::ContactFilter2D::CreateLegacyFilter(0x7, 9.0f, -kInf);
        // An unbounded maximum becomes the largest float, whatever its sign.
        Physics2DTest_ExpectLegacyFilter(filter, 0x7, 9.0f, kMax, triggers);
    }
}

// Each static query: the default scene is fetched for it, the engine gets the query's filter with
// the documented defaults, and the engine's answer comes back.
TEST_F(ScriptPhysics2D, StaticQueriesHandTheEngineTheirDefaultsAndFilter)
{
    const ke::Vector2 o(1.0f, 2.0f);
    const ke::Vector2 d(0.0f, -1.0f);
    struct Case
    {
        const char* what;
        std::function<void()> query;
        const char* call;
        float distance;
        int32_t mask;
        float minDepth, maxDepth;
    };
    const Case cases[] = {
        {"Raycast(o, d)", [&] { ke::Physics2D::Raycast(o, d); }, "Raycast_Internal", kInf, -5, -kMax, kMax},
        {"Raycast(o, d, 3)", [&] { ke::Physics2D::Raycast(o, d, 3.0f); }, "Raycast_Internal", 3.0f, -5, -kMax, kMax},
        {"Raycast(o, d, 3, 8)", [&] { ke::Physics2D::Raycast(o, d, 3.0f, 8); }, "Raycast_Internal", 3.0f, 8, -kMax,
         kMax},
        {"Raycast(o, d, 3, 8, 1)", [&] { ke::Physics2D::Raycast(o, d, 3.0f, 8, 1.0f); }, "Raycast_Internal", 3.0f, 8,
         1.0f, kMax},
        {"Raycast(o, d, 3, 8, 6, 2)", [&] { ke::Physics2D::Raycast(o, d, 3.0f, 8, 6.0f, 2.0f); }, "Raycast_Internal",
         3.0f, 8, 2.0f, 6.0f},
        {"RaycastNonAlloc", [&] { ke::Physics2D::RaycastNonAlloc(o, d, Physics2DTest_Marker(), 4.0f, 16); },
         "RaycastNonAlloc_Internal", 4.0f, 16, -kMax, kMax},
        {"RaycastAll(o, d, 5)", [&] { ke::Physics2D::RaycastAll(o, d, 5.0f); }, "RaycastAll_Internal", 5.0f, -5, -kMax,
         kMax},
        {"RaycastAll(o, d, 5, 32)", [&] { ke::Physics2D::RaycastAll(o, d, 5.0f, 32); }, "RaycastAll_Internal", 5.0f, 32,
         -kMax, kMax},
        {"OverlapCircle", [&] { ke::Physics2D::OverlapCircle(o, 1.5f, 64); }, "OverlapCircle_Internal", 1.5f, 64,
         -kMax, kMax},
        {"OverlapCircleAll(p, r)", [&] { ke::Physics2D::OverlapCircleAll(o, 2.5f); }, "OverlapCircleAll_Internal",
         2.5f, -5, -kMax, kMax},
        {"OverlapCircleAll(p, r, m)", [&] { ke::Physics2D::OverlapCircleAll(o, 2.5f, 3); },
         "OverlapCircleAll_Internal", 2.5f, 3, -kMax, kMax},
        {"OverlapCircleNonAlloc", [&] { ke::Physics2D::OverlapCircleNonAlloc(o, 0.5f, Physics2DTest_Marker(), 12); },
         "OverlapCircleNonAlloc_Internal", 0.5f, 12, -kMax, kMax},
        {"OverlapBoxAll", [&] { ke::Physics2D::OverlapBoxAll(o, d, 30.0f, 1, 8.0f, -8.0f); }, "OverlapBoxAll_Internal",
         0.0f, 1, -8.0f, 8.0f},
    };
    g_physics2DLog.queriesHitTriggers = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int32_t fetchesBefore = g_physics2DLog.sceneFetches;
        g_physics2DLog.distance = 0.0f;
        c.query();
        EXPECT_EQ(g_physics2DLog.call, c.call);
        EXPECT_EQ(g_physics2DLog.sceneFetches, fetchesBefore + 1); // nothing caches the scene
        EXPECT_EQ(g_physics2DLog.scene, 100 + g_physics2DLog.sceneFetches);
        EXPECT_EQ(g_physics2DLog.origin.x, o.x);
        EXPECT_EQ(g_physics2DLog.origin.y, o.y);
        EXPECT_EQ(g_physics2DLog.distance, c.distance);
        Physics2DTest_ExpectLegacyFilter(g_physics2DLog.filter, c.mask, c.minDepth, c.maxDepth, true);
    }
}

TEST_F(ScriptPhysics2D, QueriesReturnWhatTheEngineAnswers)
{
    const ke::RaycastHit2D hit = ke::Physics2D::Raycast(ke::Vector2(2.0f, 0.0f), ke::Vector2(1.0f, 0.0f), 3.0f);
    EXPECT_TRUE(g_physics2DLog.hitStartedZeroed);
    EXPECT_EQ(hit.get_point().x, 5.0f);
    EXPECT_EQ(hit.get_point().y, 7.0f);
    EXPECT_EQ(hit.get_distance(), 0.25f);

    aotrun::ArrayBase* results = aotrun::ArrayNew(ke::RaycastHit2D::StaticClass(), sizeof(ke::RaycastHit2D), 4);
    EXPECT_EQ(ke::Physics2D::RaycastNonAlloc(ke::Vector2(), ke::Vector2(1.0f, 0.0f), results, 1.0f, 1), 2);
    EXPECT_EQ(g_physics2DLog.results, results); // the caller's array, unchanged
    EXPECT_EQ(ke::Physics2D::RaycastAll(ke::Vector2(), ke::Vector2(1.0f, 0.0f), 1.0f), Physics2DTest_Marker());
    EXPECT_EQ(ke::Physics2D::OverlapAreaAll(ke::Vector2(), ke::Vector2(1.0f, 1.0f)), Physics2DTest_Marker());
}

// A caller's own filter reaches the engine as given, not rebuilt.
TEST_F(ScriptPhysics2D, CallersFilterPassesUnchanged)
{
    ke::ContactFilter2D custom;
    custom.useTriggers = true;
    custom.useNormalAngle = true;
    custom.useOutsideNormalAngle = true;
    custom.minNormalAngle = 10.0f;
    custom.maxNormalAngle = 80.0f;
    custom.minDepth = kInf; // not made consistent here: the engine does that before the query runs
    g_physics2DLog.queriesHitTriggers = false;
    aotrun::ArrayBase* results = Physics2DTest_Marker();
    const std::function<void()> queries[] = {
        [&] { ke::Physics2D::Raycast(ke::Vector2(), ke::Vector2(1.0f, 0.0f), custom, results); },
        [&] { ke::Physics2D::Raycast(ke::Vector2(), ke::Vector2(1.0f, 0.0f), custom, results, 2.0f); },
        [&] { ke::Physics2D::get_defaultPhysicsScene().Raycast(ke::Vector2(), ke::Vector2(1.0f, 0.0f), 2.0f, custom); },
        [&] { ke::Physics2D::get_defaultPhysicsScene().OverlapCircle(ke::Vector2(), 1.0f, custom); },
        [&] { ke::Physics2D::get_defaultPhysicsScene().OverlapCircle(ke::Vector2(), 1.0f, custom, results); },
        [&] { ke::Physics2D::get_defaultPhysicsScene().OverlapBox(ke::Vector2(), ke::Vector2(), 5.0f, custom); },
    };
    for (size_t i = 0; i < std::size(queries); ++i)
    {
        SCOPED_TRACE(i);
        g_physics2DLog.filter = ke::ContactFilter2D{};
        queries[i]();
        EXPECT_EQ(std::memcmp(&g_physics2DLog.filter, &custom, sizeof(custom)), 0);
    }
}

TEST_F(ScriptPhysics2D, TwoCornersInAnyOrderQueryTheSameBox)
{
    struct Case
    {
        ke::Vector2 a, b;
    };
    const Case cases[] = {{{2.0f, 3.0f}, {0.0f, 1.0f}}, {{0.0f, 1.0f}, {2.0f, 3.0f}}, {{0.0f, 3.0f}, {2.0f, 1.0f}}};
    for (const Case& c : cases)
    {
        for (bool all : {true, false})
        {
            SCOPED_TRACE(all ? "OverlapAreaAll" : "OverlapArea");
            if (all)
                ke::Physics2D::OverlapAreaAll(c.a, c.b);
            else
                ke::Physics2D::OverlapArea(c.a, c.b, 4);
            EXPECT_EQ(g_physics2DLog.call, all ? "OverlapBoxAll_Internal" : "OverlapBox_Internal");
            EXPECT_EQ(g_physics2DLog.origin.x, 1.0f);
            EXPECT_EQ(g_physics2DLog.origin.y, 2.0f);
            EXPECT_EQ(g_physics2DLog.size.x, 2.0f);
            EXPECT_EQ(g_physics2DLog.size.y, 2.0f);
            EXPECT_EQ(g_physics2DLog.angle, 0.0f);
            EXPECT_EQ(g_physics2DLog.filter.layerMask.m_Mask, all ? -5 : 4);
        }
    }
}

TEST_F(ScriptPhysics2D, RayQueriesPassTheRaysOriginAndDirection)
{
    const ke::Ray ray(ke::Vector3(1.0f, 2.0f, -10.0f), ke::Vector3(0.0f, 0.0f, 2.0f));
    struct Case
    {
        const char* what;
        std::function<void()> query;
        const char* call;
        float distance;
        int32_t mask;
    };
    const Case cases[] = {
        {"All(ray)", [&] { ke::Physics2D::GetRayIntersectionAll(ray); }, "GetRayIntersectionAll_Internal", kInf, -5},
        {"All(ray, 4)", [&] { ke::Physics2D::GetRayIntersectionAll(ray, 4.0f); }, "GetRayIntersectionAll_Internal",
         4.0f, -5},
        {"All(ray, 4, 2)", [&] { ke::Physics2D::GetRayIntersectionAll(ray, 4.0f, 2); },
         "GetRayIntersectionAll_Internal", 4.0f, 2},
        {"NonAlloc(ray)", [&] { ke::Physics2D::GetRayIntersectionNonAlloc(ray, Physics2DTest_Marker()); },
         "GetRayIntersectionNonAlloc_Internal", kInf, -5},
        {"NonAlloc(ray, 6)", [&] { ke::Physics2D::GetRayIntersectionNonAlloc(ray, Physics2DTest_Marker(), 6.0f); },
         "GetRayIntersectionNonAlloc_Internal", 6.0f, -5},
        {"NonAlloc(ray, 6, 9)",
         [&] { ke::Physics2D::GetRayIntersectionNonAlloc(ray, Physics2DTest_Marker(), 6.0f, 9); },
         "GetRayIntersectionNonAlloc_Internal", 6.0f, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.query();
        EXPECT_EQ(g_physics2DLog.call, c.call);
        EXPECT_EQ(g_physics2DLog.scene, 100 + g_physics2DLog.sceneFetches);
        EXPECT_EQ(g_physics2DLog.origin3.z, -10.0f);
        EXPECT_EQ(g_physics2DLog.direction3.z, 1.0f); // the ray's own, normalised direction
        EXPECT_EQ(g_physics2DLog.distance, c.distance);
        EXPECT_EQ(g_physics2DLog.layerMask, c.mask);
    }
}

TEST_F(ScriptPhysics2D, SettingsComeFromTheEngine)
{
    EXPECT_EQ(ke::Physics2D::get_gravity().y, -9.81f);
    g_physics2DLog.queriesHitTriggers = true;
    EXPECT_TRUE(ke::Physics2D::get_queriesHitTriggers());
    g_physics2DLog.queriesHitTriggers = false;
    EXPECT_FALSE(ke::Physics2D::get_queriesHitTriggers());
}

TEST(ScriptPhysicsScene2D, EqualityHashAndText)
{
    const ke::PhysicsScene2D a{7};
    const ke::PhysicsScene2D b{7};
    const ke::PhysicsScene2D c{8};
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_EQ(a.GetHashCode(), 7);
    EXPECT_TRUE(a.Equals(aotrun::Box(ke::PhysicsScene2D::StaticClass(), &b)));
    EXPECT_FALSE(a.Equals(aotrun::Box(ke::PhysicsScene2D::StaticClass(), &c)));
    EXPECT_FALSE(a.Equals(static_cast<aotrun::Object*>(nullptr)));
    const int32_t sameBits = 7; // another value type with the same bytes is not a scene
    EXPECT_FALSE(a.Equals(aotrun::Box(ke::LayerMask::StaticClass(), &sameBits)));
    ke::PhysicsScene2D text{42};
    EXPECT_NE(coretests::Utf8(text.ToString()).find("42"), std::string::npos);
}

TEST(ScriptRaycastHit2D, AZeroHitIsNoHit)
{
    const ke::RaycastHit2D none{};
    EXPECT_EQ(none.get_collider(), nullptr);
    EXPECT_FALSE(ke::RaycastHit2D::op_Implicit(none));
    EXPECT_EQ(none.get_rigidbody(), nullptr);
    EXPECT_EQ(none.get_transform(), nullptr);
}

TEST(ScriptPhysics2DModule, AnUnregisteredCallRaisesWithItsFullName)
{
    ke::Collider2D* collider = aotrun::New<ke::Collider2D>();
    aotrun::Exception* raised = coretests::Raised([&] { collider->get_bounds(); });
    ASSERT_TRUE(coretests::IsA<aotrun::MissingMethodException>(raised));
    EXPECT_EQ(coretests::MessageOf(raised), "KovraEngine.Collider2D::get_bounds_Injected(KovraEngine.Bounds&)");
}

namespace
{
// A stand-in body: the state the rigid body wrappers read and write, and the last force applied.
struct Physics2DTestBody
{
    ke::Vector2 position, velocity, force, at;
    float rotation = 0.0f, angularVelocity = 0.0f, mass = 0.0f, gravityScale = 0.0f, torque = 0.0f;
    int32_t bodyType = 0, mode = -1, detection = 0;
    bool fixedAngle = false, simulated = false, slept = false, moved = false;
    ke::Rigidbody2D* receiver = nullptr;
};
Physics2DTestBody g_physics2DBody;

Physics2DTestBody& Physics2DTest_Body(ke::Rigidbody2D* self)
{
    g_physics2DBody.receiver = self;
    return g_physics2DBody;
}

void Physics2DTest_RegisterBodyStandins()
{
    using R = ke::Rigidbody2D*;
    using V = ke::Vector2*;
    Physics2DTest_Register("KovraEngine.Rigidbody2D::get_position_Injected",
                           +[](R self, V out) { *out = Physics2DTest_Body(self).position; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_position_Injected",
                           +[](R self, V in) { Physics2DTest_Body(self).position = *in; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::MovePosition_Injected", +[](R self, V in) {
        Physics2DTest_Body(self).position = *in;
        g_physics2DBody.moved = true;
    });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::get_velocity_Injected",
                           +[](R self, V out) { *out = Physics2DTest_Body(self).velocity; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_velocity_Injected",
                           +[](R self, V in) { Physics2DTest_Body(self).velocity = *in; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::get_rotation", +[](R self) { return Physics2DTest_Body(self).rotation; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_rotation",
                           +[](R self, float v) { Physics2DTest_Body(self).rotation = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::MoveRotation", +[](R self, float v) {
        Physics2DTest_Body(self).rotation = v;
        g_physics2DBody.moved = true;
    });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::get_angularVelocity",
                           +[](R self) { return Physics2DTest_Body(self).angularVelocity; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_angularVelocity",
                           +[](R self, float v) { Physics2DTest_Body(self).angularVelocity = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::get_mass", +[](R self) { return Physics2DTest_Body(self).mass; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_mass", +[](R self, float v) { Physics2DTest_Body(self).mass = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::get_gravityScale",
                           +[](R self) { return Physics2DTest_Body(self).gravityScale; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_gravityScale",
                           +[](R self, float v) { Physics2DTest_Body(self).gravityScale = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::get_bodyType", +[](R self) { return Physics2DTest_Body(self).bodyType; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_bodyType",
                           +[](R self, int32_t v) { Physics2DTest_Body(self).bodyType = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_fixedAngle",
                           +[](R self, bool v) { Physics2DTest_Body(self).fixedAngle = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::Sleep", +[](R self) { Physics2DTest_Body(self).slept = true; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_simulated",
                           +[](R self, bool v) { Physics2DTest_Body(self).simulated = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::set_collisionDetectionMode",
                           +[](R self, int32_t v) { Physics2DTest_Body(self).detection = v; });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::AddForce_Injected", +[](R self, V force, int32_t mode) {
        Physics2DTest_Body(self).force = *force;
        g_physics2DBody.mode = mode;
    });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::AddForceAtPosition_Injected",
                           +[](R self, V force, V at, int32_t mode) {
                               Physics2DTest_Body(self).force = *force;
                               g_physics2DBody.at = *at;
                               g_physics2DBody.mode = mode;
                           });
    Physics2DTest_Register("KovraEngine.Rigidbody2D::AddTorque", +[](R self, float torque, int32_t mode) {
        Physics2DTest_Body(self).torque = torque;
        g_physics2DBody.mode = mode;
    });
}
} // namespace

TEST(ScriptRigidbody2D, PropertiesReachTheEngineBodyAndComeBack)
{
    Physics2DTest_RegisterBodyStandins();
    ke::Rigidbody2D* body = aotrun::New<ke::Rigidbody2D>();
    struct FloatCase
    {
        const char* what;
        void (ke::Rigidbody2D::*set)(float);
        float (ke::Rigidbody2D::*get)();
        float Physics2DTestBody::*field;
    };
    const FloatCase floats[] = {
        {"rotation", &ke::Rigidbody2D::set_rotation, &ke::Rigidbody2D::get_rotation, &Physics2DTestBody::rotation},
        {"angularVelocity", &ke::Rigidbody2D::set_angularVelocity, &ke::Rigidbody2D::get_angularVelocity,
         &Physics2DTestBody::angularVelocity},
        {"mass", &ke::Rigidbody2D::set_mass, &ke::Rigidbody2D::get_mass, &Physics2DTestBody::mass},
        {"gravityScale", &ke::Rigidbody2D::set_gravityScale, &ke::Rigidbody2D::get_gravityScale,
         &Physics2DTestBody::gravityScale},
    };
    float value = 1.5f;
    for (const FloatCase& c : floats)
    {
        SCOPED_TRACE(c.what);
        g_physics2DBody = Physics2DTestBody{};
        (body->*c.set)(value);
        EXPECT_EQ(g_physics2DBody.*c.field, value);
        EXPECT_EQ(g_physics2DBody.receiver, body);
        g_physics2DBody.*c.field = value * 2.0f;
        EXPECT_EQ((body->*c.get)(), value * 2.0f);
        value += 1.0f;
    }

    struct VectorCase
    {
        const char* what;
        void (ke::Rigidbody2D::*set)(ke::Vector2);
        ke::Vector2 (ke::Rigidbody2D::*get)();
        ke::Vector2 Physics2DTestBody::*field;
    };
    const VectorCase vectors[] = {
        {"position", &ke::Rigidbody2D::set_position, &ke::Rigidbody2D::get_position, &Physics2DTestBody::position},
        {"velocity", &ke::Rigidbody2D::set_velocity, &ke::Rigidbody2D::get_velocity, &Physics2DTestBody::velocity},
    };
    for (const VectorCase& c : vectors)
    {
        SCOPED_TRACE(c.what);
        g_physics2DBody = Physics2DTestBody{};
        (body->*c.set)(ke::Vector2(3.0f, -4.0f));
        EXPECT_EQ((g_physics2DBody.*c.field).x, 3.0f);
        EXPECT_EQ((g_physics2DBody.*c.field).y, -4.0f);
        g_physics2DBody.*c.field = ke::Vector2(-1.0f, 8.0f);
        const ke::Vector2 read = (body->*c.get)();
        EXPECT_EQ(read.x, -1.0f);
        EXPECT_EQ(read.y, 8.0f);
    }

    body->MovePosition(ke::Vector2(9.0f, 9.0f));
    EXPECT_TRUE(g_physics2DBody.moved);
    EXPECT_EQ(g_physics2DBody.position.x, 9.0f);
    body->set_fixedAngle(true);
    body->set_simulated(true);
    body->set_collisionDetectionMode(1);
    body->Sleep();
    EXPECT_TRUE(g_physics2DBody.fixedAngle);
    EXPECT_TRUE(g_physics2DBody.simulated);
    EXPECT_EQ(g_physics2DBody.detection, 1);
    EXPECT_TRUE(g_physics2DBody.slept);
}

TEST(ScriptRigidbody2D, KinematicIsTheBodyTypeOne)
{
    Physics2DTest_RegisterBodyStandins();
    ke::Rigidbody2D* body = aotrun::New<ke::Rigidbody2D>();
    struct Case
    {
        int32_t bodyType;
        bool kinematic;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}})
    {
        SCOPED_TRACE(c.bodyType);
        g_physics2DBody.bodyType = c.bodyType;
        EXPECT_EQ(body->get_isKinematic(), c.kinematic);
    }
    g_physics2DBody.bodyType = 2;
    body->set_isKinematic(true);
    EXPECT_EQ(g_physics2DBody.bodyType, 1);
    body->set_isKinematic(false);
    EXPECT_EQ(g_physics2DBody.bodyType, 0);
}

TEST(ScriptRigidbody2D, ForcesDefaultToForceModeAndKeepAGivenMode)
{
    Physics2DTest_RegisterBodyStandins();
    ke::Rigidbody2D* body = aotrun::New<ke::Rigidbody2D>();
    const int32_t impulse = static_cast<int32_t>(ke::ForceMode2D::Impulse);
    struct Case
    {
        const char* what;
        std::function<void()> apply;
        int32_t mode;
    };
    const Case cases[] = {
        {"AddForce", [&] { body->AddForce(ke::Vector2(1.0f, 2.0f)); }, 0},
        {"AddForce impulse", [&] { body->AddForce(ke::Vector2(1.0f, 2.0f), impulse); }, impulse},
        {"AddForceAtPosition", [&] { body->AddForceAtPosition(ke::Vector2(1.0f, 2.0f), ke::Vector2(5.0f, 6.0f), impulse); },
         impulse},
        {"AddTorque", [&] { body->AddTorque(2.0f); }, 0},
        {"AddTorque impulse", [&] { body->AddTorque(2.0f, impulse); }, impulse},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_physics2DBody = Physics2DTestBody{};
        c.apply();
        EXPECT_EQ(g_physics2DBody.mode, c.mode);
        EXPECT_EQ(g_physics2DBody.receiver, body);
        EXPECT_TRUE(g_physics2DBody.force.y == 2.0f || g_physics2DBody.torque == 2.0f);
    }
    EXPECT_EQ(g_physics2DBody.torque, 2.0f);
}

// The contacts handed to scripts are a copy of the first contactCount records, made once; a count
// beyond the engine's buffer copies only what the buffer holds.
TEST(ScriptCollision2D, ContactsAreACopyMadeOnce)
{
    struct Case
    {
        int32_t contactCount;
        uint32_t buffered;
    };
    for (const Case& c : {Case{2, 4}, Case{0, 4}, Case{3, 1}})
    {
        SCOPED_TRACE(c.contactCount);
        ke::Collision2D* collision = aotrun::New<ke::Collision2D>();
        collision->reusedContacts = aotrun::ArrayNew(ke::ContactPoint2D::StaticClass(), sizeof(ke::ContactPoint2D),
                                                     c.buffered);
        for (uint32_t i = 0; i < c.buffered; ++i)
        {
            auto* point = static_cast<ke::ContactPoint2D*>(
                aotrun::ArrayElementAddress(collision->reusedContacts, sizeof(ke::ContactPoint2D), i));
            point->point = ke::Vector2(static_cast<float>(i + 1), 0.0f);
            point->normal = ke::Vector2(0.0f, 1.0f);
        }
        collision->contactCount = c.contactCount;
        aotrun::ArrayBase* contacts = collision->get_contacts();
        ASSERT_NE(contacts, nullptr);
        EXPECT_NE(contacts, collision->reusedContacts);
        ASSERT_EQ(aotrun::ArrayGetLength(contacts), static_cast<uint32_t>(c.contactCount));
        for (int32_t i = 0; i < c.contactCount; ++i)
        {
            const auto* point =
                static_cast<ke::ContactPoint2D*>(aotrun::ArrayElementAddress(contacts, sizeof(ke::ContactPoint2D), i));
            const bool copied = static_cast<uint32_t>(i) < c.buffered;
            EXPECT_EQ(point->get_point().x, copied ? static_cast<float>(i + 1) : 0.0f);
            EXPECT_EQ(point->get_normal().y, copied ? 1.0f : 0.0f);
        }
        collision->contactCount = 0; // the stored copy stands
        EXPECT_EQ(collision->get_contacts(), contacts);
    }
}

TEST(ScriptCollision2D, NoColliderOrBodyFoundMeansNullAndNoGameObject)
{
    ke::Collision2D* collision = aotrun::New<ke::Collision2D>();
    EXPECT_EQ(collision->get_collider(), nullptr);
    EXPECT_EQ(collision->get_rigidbody(), nullptr);
    aotrun::Exception* raised = coretests::Raised([&] { collision->get_gameObject(); });
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
}

namespace
{
int32_t g_physics2DPathCount = 0;
int32_t g_physics2DPathCalls = 0;
}

// Out-of-range path indices raise before the engine is asked; in-range ones reach it.
TEST(ScriptPolygonCollider2D, PathIndicesAreCheckedBeforeTheEngine)
{
    Physics2DTest_Register("KovraEngine.PolygonCollider2D::get_pathCount",
                           +[](ke::PolygonCollider2D*) { return g_physics2DPathCount; });
    Physics2DTest_Register("KovraEngine.PolygonCollider2D::GetPath_Internal",
                           +[](ke::PolygonCollider2D*, int32_t) -> aotrun::ArrayBase* {
                               ++g_physics2DPathCalls;
                               return Physics2DTest_Marker();
                           });
    Physics2DTest_Register("KovraEngine.PolygonCollider2D::SetPath_Internal",
                           +[](ke::PolygonCollider2D*, int32_t, aotrun::ArrayBase*) { ++g_physics2DPathCalls; });
    ke::PolygonCollider2D* polygon = aotrun::New<ke::PolygonCollider2D>();
    struct Case
    {
        const char* what;
        bool get;
        int32_t pathCount, index;
        const char* raisedText; // null when the engine is asked
    };
    const Case cases[] = {
        {"get negative", true, 2, -1, "Path index cannot be negative: -1"},
        {"get past the count", true, 2, 2, "Path does not exist: 2"},
        {"get last", true, 2, 1, nullptr},
        {"set negative", false, 2, -1, "Path index to set cannot be negative: -1"},
        {"set past the count", false, 2, 5, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_physics2DPathCount = c.pathCount;
        g_physics2DPathCalls = 0;
        aotrun::Exception* raised = coretests::Raised([&] {
            if (c.get)
                polygon->GetPath(c.index);
            else
                polygon->SetPath(c.index, Physics2DTest_Marker());
        });
        if (c.raisedText == nullptr)
        {
            EXPECT_EQ(raised, nullptr);
            EXPECT_EQ(g_physics2DPathCalls, 1);
            continue;
        }
        EXPECT_TRUE(coretests::IsA<aotrun::ArgumentOutOfRangeException>(raised));
        EXPECT_EQ(coretests::MessageOf(raised), c.raisedText);
        EXPECT_EQ(g_physics2DPathCalls, 0);
    }
}

namespace
{
aotrun::ArrayBase* g_physics2DPoints = nullptr;
}

// Point lists cross as arrays: what is set reaches the engine, what the engine answers comes back.
TEST(ScriptEdgeAndPolygonCollider2D, PointsCrossAsArrays)
{
    Physics2DTest_Register("KovraEngine.EdgeCollider2D::get_points", +[](ke::EdgeCollider2D*) { return g_physics2DPoints; });
    Physics2DTest_Register("KovraEngine.EdgeCollider2D::set_points",
                           +[](ke::EdgeCollider2D*, aotrun::ArrayBase* points) { g_physics2DPoints = points; });
    Physics2DTest_Register("KovraEngine.PolygonCollider2D::get_points",
                           +[](ke::PolygonCollider2D*) { return g_physics2DPoints; });
    Physics2DTest_Register("KovraEngine.PolygonCollider2D::set_points",
                           +[](ke::PolygonCollider2D*, aotrun::ArrayBase* points) { g_physics2DPoints = points; });
    ke::EdgeCollider2D* edge = aotrun::New<ke::EdgeCollider2D>();
    ke::PolygonCollider2D* polygon = aotrun::New<ke::PolygonCollider2D>();
    for (bool isEdge : {true, false})
    {
        SCOPED_TRACE(isEdge ? "edge" : "polygon");
        g_physics2DPoints = nullptr;
        aotrun::ArrayBase* points = aotrun::ArrayNew(ke::Vector2::StaticClass(), sizeof(ke::Vector2), 3);
        if (isEdge)
            edge->set_points(points);
        else
            polygon->set_points(points);
        EXPECT_EQ(g_physics2DPoints, points);
        EXPECT_EQ(isEdge ? edge->get_points() : polygon->get_points(), points);
    }
}
