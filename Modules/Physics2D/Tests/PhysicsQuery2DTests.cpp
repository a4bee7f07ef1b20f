// Ray casts and overlaps against real colliders in the default scene: filtering, one result per
// collider, the result order, capacity caps and the 3D picking ray.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/EdgeCollider2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"

namespace
{
constexpr float kQueryTests_Inf = std::numeric_limits<float>::infinity();
constexpr float kQueryTests_NaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

class PhysicsQuery2DTest : public Physics2DSceneTest
{
protected:
    BoxCollider2D& MakeBox(const char* name, const Vector3f& position,
                           const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        BoxCollider2D& box = Add<BoxCollider2D>(MakeObject(name, position));
        box.SetSize(size);
        return box;
    }
    CircleCollider2D& MakeCircle(const char* name, const Vector3f& position, float radius)
    {
        CircleCollider2D& circle = Add<CircleCollider2D>(MakeObject(name, position));
        circle.SetRadius(radius);
        return circle;
    }
    RaycastHit2D RayRight(float distance = 10.0f, const ContactFilter2D& filter = Physics2DTests_AnyColliderFilter())
    {
        return PhysicsQuery2D::Raycast(&Scene(), Vector2f(0, 0), Vector2f(1, 0), distance, filter);
    }
    Physics2DTests_InstalledSettings m_Settings;
};

struct QueryTests_FilterCase
{
    float minDepth, maxDepth, minAngle, maxAngle;
    float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
};

TEST(ContactFilter2DTest, NormalizeMakesEveryRangeUsable)
{
    const QueryTests_FilterCase cases[] = {
        {-kQueryTests_Inf, kQueryTests_Inf, 0, 360, -FLT_MAX, FLT_MAX, 0, 359.9999f},
        {kQueryTests_Inf, -kQueryTests_Inf, -5, kQueryTests_Inf, -FLT_MAX, FLT_MAX, 0, 359.9999f},
        {3, 1, 400, -20, 1, 3, 0, 359.9999f},
        {kQueryTests_NaN, kQueryTests_NaN, kQueryTests_NaN, kQueryTests_NaN, -FLT_MAX, FLT_MAX, 0, 359.9999f},
        {2, 5, 90, 45, 2, 5, 45, 90},
    };
    for (const QueryTests_FilterCase& c : cases)
    {
        ContactFilter2D filter;
        filter.minDepth = c.minDepth;
        filter.maxDepth = c.maxDepth;
        filter.minNormalAngle = c.minAngle;
        filter.maxNormalAngle = c.maxAngle;
        filter.Normalize();
        EXPECT_EQ(filter.minDepth, c.wantMinDepth) << c.minDepth;
        EXPECT_EQ(filter.maxDepth, c.wantMaxDepth) << c.maxDepth;
        EXPECT_EQ(filter.minNormalAngle, c.wantMinAngle) << c.minAngle;
        EXPECT_EQ(filter.maxNormalAngle, c.wantMaxAngle) << c.maxAngle;
    }
}

TEST_F(PhysicsQuery2DTest, RaycastReportsTheNearestColliderWithItsGeometry)
{
    BoxCollider2D& far = MakeBox("far", Vector3f(6, 0, 0)); // made first: the order must come from the sort
    BoxCollider2D& near = MakeBox("near", Vector3f(3, 0, 0));

    const RaycastHit2D hit = RayRight();
    EXPECT_EQ(hit.collider, near.GetInstanceID());
    EXPECT_NEAR(hit.point.x, 2.5f, 0.02f);
    EXPECT_EQ(hit.centroid, hit.point);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hit.fraction, 0.25f, 0.002f);
    EXPECT_NEAR(hit.distance, 2.5f, 0.02f);

    RaycastHit2DList all;
    ASSERT_EQ(
        PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 10.0f, Physics2DTests_AnyColliderFilter(), all),
        2);
    EXPECT_EQ(all[0].collider, near.GetInstanceID());
    EXPECT_EQ(all[1].collider, far.GetInstanceID());

    // An infinite ray casts 100000 units and answers fractions in units.
    EXPECT_NEAR(RayRight(kQueryTests_Inf).fraction, 2.5f, 0.02f);
    // A short ray misses; a ray the other way misses; an unnormalised direction is normalised.
    EXPECT_EQ(RayRight(2.0f).collider, 0);
    EXPECT_EQ(PhysicsQuery2D::Raycast(&Scene(), Vector2f(0, 0), Vector2f(-1, 0), 10.0f, Physics2DTests_AnyColliderFilter())
                  .collider,
              0);
    EXPECT_NEAR(PhysicsQuery2D::Raycast(&Scene(), Vector2f(0, 0), Vector2f(7, 0), 10.0f, Physics2DTests_AnyColliderFilter())
                    .fraction,
                0.25f, 0.002f);
}

TEST_F(PhysicsQuery2DTest, NonAllocFormsWriteNoMoreThanTheirCapacity)
{
    MakeBox("a", Vector3f(3, 0, 0));
    MakeBox("b", Vector3f(6, 0, 0));
    MakeBox("c", Vector3f(9, 0, 0));
    RaycastHit2D hits[3];
    hits[1].collider = 77;
    EXPECT_EQ(PhysicsQuery2D::RaycastNonAlloc(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 20.0f,
                                              Physics2DTests_AnyColliderFilter(), hits, 0),
              0);
    EXPECT_EQ(hits[0].collider, 0);
    EXPECT_EQ(PhysicsQuery2D::RaycastNonAlloc(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 20.0f,
                                              Physics2DTests_AnyColliderFilter(), hits, 1),
              1);
    EXPECT_NE(hits[0].collider, 0);
    EXPECT_EQ(hits[1].collider, 77);
    EXPECT_EQ(PhysicsQuery2D::RaycastNonAlloc(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 20.0f,
                                              Physics2DTests_AnyColliderFilter(), hits, 3),
              3);

    Collider2D* found[2] = {nullptr, nullptr};
    EXPECT_EQ(
        PhysicsQuery2D::OverlapCircleNonAlloc(&Scene(), Vector2f(6, 0), 4.0f, Physics2DTests_AnyColliderFilter(), found, 2),
        2);
    EXPECT_NE(found[1], nullptr);
    Collider2DList all;
    EXPECT_EQ(PhysicsQuery2D::OverlapCircleAll(&Scene(), Vector2f(6, 0), 4.0f, Physics2DTests_AnyColliderFilter(), all), 3);
}

TEST_F(PhysicsQuery2DTest, RayStartingInsideAColliderFollowsTheStartRule)
{
    BoxCollider2D& inside = MakeBox("inside", Vector3f(0, 0, 0), Vector2f(2, 2));
    BoxCollider2D& beyond = MakeBox("beyond", Vector3f(5, 0, 0));

    RaycastHit2DList hits;
    ASSERT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 10.0f, Physics2DTests_AnyColliderFilter(),
                                         hits),
              2);
    EXPECT_EQ(hits[0].collider, inside.GetInstanceID());
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].point, Vector2f(0, 0));
    EXPECT_EQ(hits[0].normal, Vector2f(-1, 0)); // facing back along the ray

    // A ray of no length reports only what contains its start, with no normal.
    ASSERT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0.5f, 0), Vector2f(0, 0), 10.0f,
                                         Physics2DTests_AnyColliderFilter(), hits),
              1);
    EXPECT_EQ(hits[0].normal, Vector2f(0, 0));

    // Off: only the shapes' own ray tests decide, and a box does not report a ray leaving it.
    m_Settings.settings->SetQueriesStartInColliders(false);
    ASSERT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 10.0f, Physics2DTests_AnyColliderFilter(),
                                         hits),
              1);
    EXPECT_EQ(hits[0].collider, beyond.GetInstanceID());
    // The core cast can still force the start test, and skips an excluded collider.
    EXPECT_EQ(PhysicsQuery2D::RaycastSegment(&Scene(), Vector2f(0, 0), Vector2f(10, 0), Physics2DTests_AnyColliderFilter(),
                                             nullptr, true, hits),
              2);
    ASSERT_EQ(PhysicsQuery2D::RaycastSegment(&Scene(), Vector2f(0, 0), Vector2f(10, 0), Physics2DTests_AnyColliderFilter(),
                                             &inside, true, hits),
              1);
    EXPECT_EQ(hits[0].collider, beyond.GetInstanceID());
}

TEST_F(PhysicsQuery2DTest, AColliderCrossedTwiceIsReportedOnceAtItsNearestHit)
{
    // A zigzag edge the ray along y = 0 crosses at x = 5 and x = 6.
    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeObject("zigzag"));
    const Vector2f points[] = {Vector2f(5, -1), Vector2f(5, 1), Vector2f(7, -1)};
    ASSERT_TRUE(edge.SetPoints(points, 3));
    RaycastHit2DList hits;
    ASSERT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(10, 0), Vector2f(-1, 0), 20.0f,
                                         Physics2DTests_AnyColliderFilter(), hits),
              1);
    EXPECT_NEAR(hits[0].point.x, 6.0f, 1e-3f);
    ASSERT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 20.0f, Physics2DTests_AnyColliderFilter(),
                                         hits),
              1);
    EXPECT_NEAR(hits[0].point.x, 5.0f, 1e-3f);
}

struct QueryTests_TriggerCase
{
    bool useTriggers, queriesHitTriggers, reported;
};

TEST_F(PhysicsQuery2DTest, TriggersNeedBothTheFilterAndTheSetting)
{
    BoxCollider2D& trigger = MakeBox("trigger", Vector3f(3, 0, 0));
    trigger.SetIsTrigger(true);
    const QueryTests_TriggerCase cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const QueryTests_TriggerCase& c : cases)
    {
        m_Settings.settings->SetQueriesHitTriggers(c.queriesHitTriggers);
        ContactFilter2D filter;
        filter.useTriggers = c.useTriggers;
        const bool rayHit = RayRight(10.0f, filter).collider == trigger.GetInstanceID();
        const bool overlapHit =
            PhysicsQuery2D::OverlapCircle(&Scene(), Vector2f(3, 0), 0.2f, filter) == &trigger;
        EXPECT_EQ(rayHit, c.reported) << c.useTriggers << c.queriesHitTriggers;
        EXPECT_EQ(overlapHit, c.reported) << c.useTriggers << c.queriesHitTriggers;
    }
}

struct QueryTests_RuleCase
{
    const char* name;
    ContactFilter2D filter;
    bool reported;
};

TEST_F(PhysicsQuery2DTest, LayerDepthAndNormalRulesSelectHits)
{
    // One box on layer 3 at depth 1; the ray meets its face whose normal points at 180 degrees.
    BoxCollider2D& box = MakeBox("target", Vector3f(3, 0, 1));
    ASSERT_TRUE(box.GetGameObject().SetLayer(3));

    auto make = [](auto edit)
    {
        ContactFilter2D filter = Physics2DTests_AnyColliderFilter();
        edit(filter);
        return filter;
    };
    const QueryTests_RuleCase cases[] = {
        {"no rules", make([](ContactFilter2D&) {}), true},
        {"layer in mask",
         make(
             [](ContactFilter2D& f)
             {
                 f.useLayerMask = true;
                 f.layerMask = 1 << 3;
             }),
         true},
        {"layer not in mask",
         make(
             [](ContactFilter2D& f)
             {
                 f.useLayerMask = true;
                 f.layerMask = ~(1 << 3);
             }),
         false},
        {"depth inside",
         make(
             [](ContactFilter2D& f)
             {
                 f.useDepth = true;
                 f.minDepth = 0.5f;
                 f.maxDepth = 1.5f;
             }),
         true},
        {"depth reversed",
         make(
             [](ContactFilter2D& f)
             {
                 f.useDepth = true;
                 f.minDepth = 1.5f;
                 f.maxDepth = 0.5f;
             }),
         true},
        {"depth bound inclusive",
         make(
             [](ContactFilter2D& f)
             {
                 f.useDepth = true;
                 f.minDepth = 1.0f;
                 f.maxDepth = 2.0f;
             }),
         true},
        {"depth below",
         make(
             [](ContactFilter2D& f)
             {
                 f.useDepth = true;
                 f.minDepth = 2.0f;
                 f.maxDepth = 3.0f;
             }),
         false},
        {"depth infinite both ways",
         make(
             [](ContactFilter2D& f)
             {
                 f.useDepth = true;
                 f.minDepth = kQueryTests_Inf;
                 f.maxDepth = -kQueryTests_Inf;
             }),
         true},
        {"outside depth",
         make(
             [](ContactFilter2D& f)
             {
                 f.useDepth = f.useOutsideDepth = true;
                 f.minDepth = 2.0f;
                 f.maxDepth = 3.0f;
             }),
         true},
        {"outside depth inside",
         make(
             [](ContactFilter2D& f)
             {
                 f.useDepth = f.useOutsideDepth = true;
                 f.minDepth = 0.0f;
                 f.maxDepth = 3.0f;
             }),
         false},
        {"normal in range",
         make(
             [](ContactFilter2D& f)
             {
                 f.useNormalAngle = true;
                 f.minNormalAngle = 170;
                 f.maxNormalAngle = 190;
             }),
         true},
        {"normal out of range",
         make(
             [](ContactFilter2D& f)
             {
                 f.useNormalAngle = true;
                 f.minNormalAngle = 0;
                 f.maxNormalAngle = 90;
             }),
         false},
        {"outside normal",
         make(
             [](ContactFilter2D& f)
             {
                 f.useNormalAngle = f.useOutsideNormalAngle = true;
                 f.minNormalAngle = 0;
                 f.maxNormalAngle = 90;
             }),
         true},
    };
    for (const QueryTests_RuleCase& c : cases)
        EXPECT_EQ(RayRight(10.0f, c.filter).collider == box.GetInstanceID(), c.reported) << c.name;
}

TEST_F(PhysicsQuery2DTest, OverlapsAreSortedByDepthAndTestTheRealShapes)
{
    CircleCollider2D& deep = MakeCircle("deep", Vector3f(0, 0, 2), 1.0f);
    CircleCollider2D& front = MakeCircle("front", Vector3f(0.5f, 0, -1), 1.0f);
    CircleCollider2D& middle = MakeCircle("middle", Vector3f(-0.5f, 0, 1), 1.0f);

    Collider2DList found;
    ASSERT_EQ(PhysicsQuery2D::OverlapCircleAll(&Scene(), Vector2f(0, 0), 0.5f, Physics2DTests_AnyColliderFilter(), found),
              3);
    EXPECT_EQ(found[0], &front);
    EXPECT_EQ(found[1], &middle);
    EXPECT_EQ(found[2], &deep);
    EXPECT_EQ(PhysicsQuery2D::OverlapCircle(&Scene(), Vector2f(0, 0), 0.5f, Physics2DTests_AnyColliderFilter()), &front);
    EXPECT_EQ(PhysicsQuery2D::OverlapBox(&Scene(), Vector2f(0, 0), Vector2f(1, 1), 0.0f, Physics2DTests_AnyColliderFilter()),
              &front);
    ASSERT_EQ(PhysicsQuery2D::OverlapPoint(&Scene(), Vector2f(1.2f, 0), Physics2DTests_AnyColliderFilter(), nullptr, found),
              1);
    EXPECT_EQ(found[0], &front);
}

TEST_F(PhysicsQuery2DTest, OverlapShapesAreExactNotTheirBoxes)
{
    // A small circle right of the origin, inside the corner region of boxes around it.
    CircleCollider2D& target = MakeCircle("target", Vector3f(1.2f, 0, 0), 0.1f);
    struct Case
    {
        Vector2f size;
        float angle;
        bool found;
    };
    const Case boxCases[] = {
        {Vector2f(2.0f, 0.2f), 0.0f, false}, // ends at x = 1
        {Vector2f(2.4f, 0.2f), 0.0f, true},
        {Vector2f(2.4f, 0.2f), 90.0f, false}, // turned upright
        {Vector2f(2.4f, 0.2f), 180.0f, true},
    };
    for (const Case& c : boxCases)
        EXPECT_EQ(PhysicsQuery2D::OverlapBox(&Scene(), Vector2f(0, 0), c.size, c.angle,
                                             Physics2DTests_AnyColliderFilter()) == &target,
                  c.found)
            << c.size.x << " " << c.angle;

    // Radius 0 is a point query: the point must be inside the collider itself.
    EXPECT_EQ(PhysicsQuery2D::OverlapCircle(&Scene(), Vector2f(1.35f, 0), 0.0f, Physics2DTests_AnyColliderFilter()),
              nullptr);
    EXPECT_EQ(PhysicsQuery2D::OverlapCircle(&Scene(), Vector2f(1.25f, 0), 0.0f, Physics2DTests_AnyColliderFilter()),
              &target);
    EXPECT_EQ(PhysicsQuery2D::OverlapCircle(&Scene(), Vector2f(1.35f, 0), 0.1f, Physics2DTests_AnyColliderFilter()),
              &target);
    // A circle whose box touches the collider's but whose disc does not.
    EXPECT_EQ(PhysicsQuery2D::OverlapCircle(&Scene(), Vector2f(1.0f, 0.2f), 0.12f, Physics2DTests_AnyColliderFilter()),
              nullptr);

    // A chain collider overlaps through any of its segments.
    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeObject("edge"));
    const Vector2f points[] = {Vector2f(-5, 3), Vector2f(-4, 3), Vector2f(-4, 4)};
    ASSERT_TRUE(edge.SetPoints(points, 3));
    EXPECT_EQ(PhysicsQuery2D::OverlapBox(&Scene(), Vector2f(-4, 3.8f), Vector2f(0.3f, 0.3f), 0.0f,
                                         Physics2DTests_AnyColliderFilter()),
              &edge);
    EXPECT_EQ(PhysicsQuery2D::OverlapBox(&Scene(), Vector2f(-4.5f, 3.8f), Vector2f(0.3f, 0.3f), 0.0f,
                                         Physics2DTests_AnyColliderFilter()),
              nullptr);
}

TEST_F(PhysicsQuery2DTest, RayIntersectionFollowsTheRayThroughDepth)
{
    BoxCollider2D& nearer = MakeBox("z1", Vector3f(0, 0, 1), Vector2f(2, 2));
    BoxCollider2D& farther = MakeBox("z3", Vector3f(0, 0, 3), Vector2f(2, 2));
    BoxCollider2D& aside = MakeBox("aside", Vector3f(5, 0, 2));

    RaycastHit2DList hits;
    ASSERT_EQ(PhysicsQuery2D::GetRayIntersection(&Scene(), Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, -1,
                                                 hits),
              2);
    EXPECT_EQ(hits[0].collider, nearer.GetInstanceID());
    EXPECT_EQ(hits[1].collider, farther.GetInstanceID());
    EXPECT_NEAR(hits[0].distance, 11.0f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 0.11f, 1e-6f);
    // An infinite ray answers the distance as the fraction; a ray going down sorts by descending z.
    ASSERT_EQ(PhysicsQuery2D::GetRayIntersection(&Scene(), Vector3f(0, 0, 10), Vector3f(0, 0, -1),
                                                 kQueryTests_Inf, -1, hits),
              2);
    EXPECT_EQ(hits[0].collider, farther.GetInstanceID());
    EXPECT_NEAR(hits[0].fraction, 7.0f, 1e-4f);
    // A ray that never changes depth finds nothing; a mask and the depth reach filter.
    EXPECT_EQ(
        PhysicsQuery2D::GetRayIntersection(&Scene(), Vector3f(-5, 0, 1), Vector3f(1, 0, 0), 100.0f, -1, hits),
        0);
    EXPECT_EQ(
        PhysicsQuery2D::GetRayIntersection(&Scene(), Vector3f(0, 0, -10), Vector3f(0, 0, 1), 100.0f, 0, hits),
        0);
    EXPECT_EQ(
        PhysicsQuery2D::GetRayIntersection(&Scene(), Vector3f(0, 0, -10), Vector3f(0, 0, 1), 12.0f, -1, hits),
        1);

    // A slanted ray meets "aside" where it crosses z = 2, at x = 5.
    ASSERT_EQ(
        PhysicsQuery2D::GetRayIntersection(&Scene(), Vector3f(3, 0, 0), Vector3f(1, 0, 1), 100.0f, -1, hits),
        1);
    EXPECT_EQ(hits[0].collider, aside.GetInstanceID());
    EXPECT_NEAR(hits[0].point.x, 5.0f, 1e-4f);
    EXPECT_NEAR(hits[0].distance, 2.0f * std::sqrt(2.0f), 1e-4f);

    RaycastHit2D capped[1];
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersectionNonAlloc(&Scene(), Vector3f(0, 0, -10), Vector3f(0, 0, 1),
                                                         100.0f, -1, capped, 1),
              1);
    EXPECT_EQ(capped[0].collider, nearer.GetInstanceID());
}

TEST_F(PhysicsQuery2DTest, NoSceneEmptySceneAndNonFiniteInputsGiveNothing)
{
    // An empty scene answers nothing even where a collider would later be.
    RaycastHit2DList hits;
    Collider2DList found;
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0, 0), Vector2f(1, 0), 10.0f, Physics2DTests_AnyColliderFilter(),
                                         hits),
              0);
    MakeBox("box", Vector3f(3, 0, 0));
    EXPECT_EQ(
        PhysicsQuery2D::RaycastAll(nullptr, Vector2f(0, 0), Vector2f(1, 0), 10.0f, Physics2DTests_AnyColliderFilter(), hits),
        0);
    EXPECT_EQ(PhysicsQuery2D::GetScene(12345), nullptr);
    EXPECT_EQ(PhysicsQuery2D::GetScene(m_Manager.GetDefaultPhysicsScene()), &Scene());

    EXPECT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(kQueryTests_NaN, 0), Vector2f(1, 0), 10.0f,
                                         Physics2DTests_AnyColliderFilter(), hits),
              0);
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0, 0), Vector2f(kQueryTests_Inf, 0), 10.0f,
                                         Physics2DTests_AnyColliderFilter(), hits),
              0);
    // A NaN distance casts the long ray instead of a broken one.
    EXPECT_EQ(PhysicsQuery2D::RaycastAll(&Scene(), Vector2f(0, 0), Vector2f(1, 0), kQueryTests_NaN,
                                         Physics2DTests_AnyColliderFilter(), hits),
              1);
    EXPECT_EQ(PhysicsQuery2D::OverlapCircleAll(&Scene(), Vector2f(3, 0), kQueryTests_NaN, Physics2DTests_AnyColliderFilter(),
                                               found),
              0);
    EXPECT_EQ(PhysicsQuery2D::OverlapBoxAll(&Scene(), Vector2f(3, 0), Vector2f(1, kQueryTests_Inf), 0.0f,
                                            Physics2DTests_AnyColliderFilter(), found),
              0);
    EXPECT_EQ(PhysicsQuery2D::OverlapBoxAll(&Scene(), Vector2f(3, 0), Vector2f(1, 1), kQueryTests_NaN,
                                            Physics2DTests_AnyColliderFilter(), found),
              0);
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersection(&Scene(), Vector3f(3, 0, kQueryTests_NaN), Vector3f(0, 0, 1),
                                                 10.0f, -1, hits),
              0);
    EXPECT_EQ(PhysicsQuery2D::OverlapBoxAll(&Scene(), Vector2f(3, 0), Vector2f(1, 1), 0.0f,
                                            Physics2DTests_AnyColliderFilter(), found),
              1);
}
