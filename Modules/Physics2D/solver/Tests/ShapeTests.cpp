// Shapes and narrow phase: hull building and its fallbacks, mass properties against independent
// integration, bounding boxes, ray casts, golden manifolds, distance and time of impact.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Modules/Physics2D/solver/Internal/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/Internal/b2StackAllocator.h"
#include "Modules/Physics2D/solver/b2Distance.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Runtime/Core/Memory/Memory.h"

namespace physics2d
{
namespace
{
b2Transform MakeXf(float x, float y, float angle)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}

// Mass, centre and inertia about the origin by sampling a fine grid with TestPoint.
b2MassData IntegrateByGrid(const b2Shape& shape, float lo, float hi, int n)
{
    b2Transform identity;
    identity.SetIdentity();
    double cell = (hi - lo) / n;
    double area = 0, cx = 0, cy = 0, inertia = 0;
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
        {
            double x = lo + (i + 0.5) * cell, y = lo + (j + 0.5) * cell;
            if (!shape.TestPoint(identity, b2Vec2((float)x, (float)y)))
                continue;
            area += cell * cell;
            cx += x * cell * cell;
            cy += y * cell * cell;
            inertia += (x * x + y * y) * cell * cell;
        }
    }
    return b2MassData{(float)area, b2Vec2((float)(cx / area), (float)(cy / area)), (float)inertia,
                      (float)area};
}

TEST(Polygon, DegenerateInputBecomesTheTwoByTwoBox)
{
    const b2Vec2 welded[] = {{0, 0}, {0.001f, 0}, {0, 0.001f}, {1, 1}};
    const b2Vec2 collinear[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    const b2Vec2 nanPoints[] = {{0, 0}, {NAN, 1}, {1, INFINITY}};
    struct Case
    {
        const char* name;
        const b2Vec2* points;
        int count;
    };
    const Case cases[] = {{"two points", welded, 2},
                          {"welded", welded, 4},
                          {"collinear", collinear, 4},
                          {"non-finite", nanPoints, 3},
                          {"null", nullptr, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2PolygonShape polygon;
        EXPECT_FALSE(polygon.Set(c.points, c.count));
        ASSERT_EQ(polygon.m_count, 4);
        b2MassData md;
        polygon.ComputeMass(&md, 1.0f);
        EXPECT_NEAR(md.area, 4.0f, 1e-5f);
        EXPECT_NEAR(md.center.x, 0.0f, 1e-6f);
        EXPECT_NEAR(md.center.y, 0.0f, 1e-6f);
    }
}

TEST(Polygon, HullOfRandomPointsIsConvexCounterClockwiseAndContainsAll)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    for (int trial = 0; trial < 200; ++trial)
    {
        b2Vec2 points[8];
        for (b2Vec2& p : points)
            p.Set(coord(rng), coord(rng));
        b2PolygonShape polygon;
        if (!polygon.Set(points, 8))
            continue;
        b2Transform identity;
        identity.SetIdentity();
        for (int i = 0; i < polygon.m_count; ++i)
        {
            const b2Vec2& a = polygon.m_vertices[i];
            const b2Vec2& b = polygon.m_vertices[(i + 1) % polygon.m_count];
            const b2Vec2& c = polygon.m_vertices[(i + 2) % polygon.m_count];
            EXPECT_GT(b2Cross(b - a, c - b), 0.0f);
            EXPECT_NEAR(polygon.m_normals[i].Length(), 1.0f, 1e-5f);
        }
        for (const b2Vec2& p : points)
        {
            for (int i = 0; i < polygon.m_count; ++i)
                EXPECT_LE(b2Dot(polygon.m_normals[i], p - polygon.m_vertices[i]), 1e-4f);
        }
    }
}

TEST(Shapes, MassMatchesNumericIntegration)
{
    b2PolygonShape box; // the polygons' skin radius must not count in their mass or area
    box.SetAsBox(1.0f, 0.5f, b2Vec2(0.5f, -0.25f), 0.3f);
    b2PolygonShape triangle;
    const b2Vec2 tri[] = {{0, 0}, {2, 0}, {0, 1.5f}};
    triangle.Set(tri, 3);
    b2CircleShape circle;
    circle.m_radius = 0.75f;
    circle.m_p.Set(0.5f, 0.25f);
    b2CapsuleShape capsule;
    capsule.Set(b2Vec2(-1.0f, 0.2f), b2Vec2(1.0f, 0.2f), 0.5f);
    const b2Shape* shapes[] = {&box, &triangle, &circle, &capsule};
    const char* names[] = {"box", "triangle", "circle", "capsule"};
    for (int s = 0; s < 4; ++s)
    {
        SCOPED_TRACE(names[s]);
        b2MassData exact;
        shapes[s]->ComputeMass(&exact, 2.0f);
        b2MassData grid = IntegrateByGrid(*shapes[s], -3.0f, 3.0f, 1200);
        EXPECT_NEAR(exact.area, grid.area, 0.01f * grid.area);
        EXPECT_NEAR(exact.mass, 2.0f * grid.area, 0.02f * grid.area);
        EXPECT_NEAR(exact.center.x, grid.center.x, 0.01f);
        EXPECT_NEAR(exact.center.y, grid.center.y, 0.01f);
        EXPECT_NEAR(exact.I, 2.0f * grid.I, 0.02f * 2.0f * grid.I);
    }
    // The capsule of length 2 and radius 0.5 at density 1: mass and area 2 + pi/4.
    b2CapsuleShape unit;
    unit.Set(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2MassData md;
    unit.ComputeMass(&md, 1.0f);
    EXPECT_NEAR(md.mass, 2.0f + b2_pi / 4.0f, 1e-5f);
    EXPECT_NEAR(md.area, 2.0f + b2_pi / 4.0f, 1e-5f);
}

TEST(Shapes, BoundingBoxesAndMargins)
{
    b2Transform identity;
    identity.SetIdentity();
    b2AABB aabb;
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 0));
    edge.m_radius = 0.5f;
    edge.ComputeAABB(&aabb, identity, 0, true);
    EXPECT_NEAR(aabb.lowerBound.y, -0.49f, 1e-6f); // radius minus the skin
    edge.ComputeAABB(&aabb, identity, 0, false);
    EXPECT_EQ(aabb.lowerBound.y, 0.0f);

    b2CircleShape circle;
    circle.m_radius = 2.0f;
    circle.ComputeAABB(&aabb, MakeXf(1, 1, 0), 0, false);
    EXPECT_EQ(aabb.lowerBound.x, -1.0f);
    EXPECT_EQ(aabb.upperBound.y, 3.0f);

    // A chain of 5 vertices has 4 children and no closing segment.
    const b2Vec2 vs[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}};
    b2ChainShape chain;
    chain.CreateChain(vs, 5);
    EXPECT_EQ(chain.GetChildCount(), 4);
    chain.ComputeAABB(&aabb, identity, 3, false);
    EXPECT_EQ(aabb.lowerBound.x, 3.0f);
    EXPECT_EQ(aabb.upperBound.x, 4.0f);
    EXPECT_FALSE(chain.TestPoint(identity, b2Vec2(2.0f, 0.0f))); // would lie on 4 -> 0
    EXPECT_TRUE(chain.TestPoint(identity, b2Vec2(0.5f, 0.0f)));
}

struct RayCase
{
    const char* name;
    const b2Shape* shape;
    b2Transform xf;
    b2Vec2 p1, p2;
    bool hit;
    float fraction;
    b2Vec2 normal;
};

TEST(Shapes, RayCasts)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2PolygonShape roundedBox;
    roundedBox.SetAsBox(1.0f, 1.0f);
    roundedBox.m_radius = 0.51f; // capsules of radius 0.5 along every side
    b2CapsuleShape capsule;
    capsule.Set(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    const float halfPi = 0.5f * b2_pi;
    const RayCase cases[] = {
        {"circle", &circle, MakeXf(0, 0, 0), {-3, 0}, {3, 0}, true, 2.0f / 6.0f, {-1, 0}},
        {"circle miss", &circle, MakeXf(0, 0, 0), {-3, 2}, {3, 2}, false, 0, {0, 0}},
        {"box", &box, MakeXf(0, 0, 0), {0, 5}, {0, -5}, true, 0.4f, {0, 1}},
        {"rotated box",
         &box,
         MakeXf(0, 0, 0.25f * b2_pi),
         {-5, 0},
         {5, 0},
         true,
         (5.0f - 1.41421356f) / 10.0f,
         {-0.70710678f, 0.70710678f}},
        {"rounded box side", &roundedBox, MakeXf(0, 0, 0), {0, 5}, {0, -5}, true, 3.5f / 10.0f, {0, 1}},
        {"capsule side", &capsule, MakeXf(0, 0, 0), {0.3f, 3}, {0.3f, -3}, true, 2.5f / 6.0f, {0, 1}},
        {"capsule cap", &capsule, MakeXf(0, 0, 0), {-4, 0}, {4, 0}, true, 2.5f / 8.0f, {-1, 0}},
        {"inside capsule", &capsule, MakeXf(0, 0, 0), {0, 0}, {0, 5}, false, 0, {0, 0}},
        // A thin edge in a rotated body reports a world normal facing the ray's start.
        {"rotated edge", &edge, MakeXf(2, 0, halfPi), {0, 0.5f}, {4, 0.5f}, true, 0.5f, {-1, 0}},
        {"edge beyond max", &edge, MakeXf(2, 0, halfPi), {0, 0.5f}, {4, 0.5f}, false, 0, {0, 0}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const RayCase& c = cases[i];
        SCOPED_TRACE(c.name);
        b2RayCastInput input{c.p1, c.p2, std::string(c.name) == "edge beyond max" ? 0.4f : 1.0f};
        b2RayCastOutput output;
        bool hit = c.shape->RayCast(&output, input, c.xf, 0);
        ASSERT_EQ(hit, c.hit);
        if (!hit)
            continue;
        EXPECT_NEAR(output.fraction, c.fraction, 1e-4f);
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-4f);
    }
}

TEST(Manifolds, GoldenCases)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2PolygonShape ground;
    ground.SetAsBox(5.0f, 0.5f);
    b2Manifold m;

    // A box resting 0.01 into the ground: two points, normal up, separations from the skins.
    b2CollidePolygons(&m, &ground, MakeXf(0, -0.5f, 0), &box, MakeXf(0.2f, 0.49f, 0));
    ASSERT_EQ(m.pointCount, 2);
    b2WorldManifold wm;
    wm.Initialize(&m, MakeXf(0, -0.5f, 0), ground.m_radius, MakeXf(0.2f, 0.49f, 0), box.m_radius);
    EXPECT_NEAR(wm.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wm.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(wm.separations[0], -0.01f - 2.0f * b2_polygonRadius, 1e-5f);
    EXPECT_NEAR(wm.points[0].x + wm.points[1].x, 2.0f * 0.2f, 1e-4f);

    // Separated beyond both skins: nothing.
    b2CollidePolygons(&m, &ground, MakeXf(0, -0.5f, 0), &box, MakeXf(0, 0.53f, 0));
    EXPECT_EQ(m.pointCount, 0);

    b2CircleShape c1, c2;
    c1.m_radius = 1.0f;
    c2.m_radius = 0.5f;
    b2CollideCircles(&m, &c1, MakeXf(0, 0, 0), &c2, MakeXf(1.4f, 0, 0));
    ASSERT_EQ(m.pointCount, 1);
    wm.Initialize(&m, MakeXf(0, 0, 0), 1.0f, MakeXf(1.4f, 0, 0), 0.5f);
    EXPECT_NEAR(wm.separations[0], -0.1f, 1e-5f);
    EXPECT_NEAR(wm.normal.x, 1.0f, 1e-6f);

    // Circle against a box corner region: normal from the vertex to the centre.
    b2CollidePolygonAndCircle(&m, &box, MakeXf(0, 0, 0), &c2, MakeXf(0.8f, 0.8f, 0));
    ASSERT_EQ(m.pointCount, 1);
    wm.Initialize(&m, MakeXf(0, 0, 0), box.m_radius, MakeXf(0.8f, 0.8f, 0), 0.5f);
    EXPECT_NEAR(wm.normal.x, 0.70710678f, 1e-4f);
    EXPECT_NEAR(wm.normal.y, 0.70710678f, 1e-4f);

    // A polygon sliding along an edge chain does not catch on the internal vertex: the ghost
    // vertices keep the normal straight up.
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 0));
    edge.m_vertex0.Set(-2, 0);
    edge.m_hasVertex0 = true;
    edge.m_vertex3.Set(4, 0);
    edge.m_hasVertex3 = true;
    b2CollideEdgeAndPolygon(&m, &edge, MakeXf(0, 0, 0), &box, MakeXf(0.0f, 0.49f, 0));
    ASSERT_GT(m.pointCount, 0);
    wm.Initialize(&m, MakeXf(0, 0, 0), edge.m_radius, MakeXf(0.0f, 0.49f, 0), box.m_radius);
    EXPECT_NEAR(wm.normal.y, 1.0f, 1e-4f);

    // Rounded boxes touching corner to corner: one circle-type point between the corners.
    b2PolygonShape rounded;
    rounded.SetAsBox(0.5f, 0.5f);
    rounded.m_radius = 0.2f;
    b2CollideRoundedPolygons(&m, &rounded, MakeXf(0, 0, 0), &rounded, MakeXf(1.2f, 1.2f, 0));
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.type, b2Manifold::e_circles);
    wm.Initialize(&m, MakeXf(0, 0, 0), 0.2f, MakeXf(1.2f, 1.2f, 0), 0.2f);
    EXPECT_NEAR(wm.separations[0], 0.2f * 1.41421356f - 0.4f, 1e-4f);
    b2CollideRoundedPolygons(&m, &rounded, MakeXf(0, 0, 0), &rounded, MakeXf(1.5f, 1.5f, 0));
    EXPECT_EQ(m.pointCount, 0);
}

TEST(Narrowphase, DistanceAndTimeOfImpact)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CircleShape circle;
    circle.m_radius = 0.25f;
    b2DistanceInput input;
    input.proxyA.Set(&box, 0);
    input.proxyB.Set(&circle, 0);
    input.transformA = MakeXf(0, 0, 0);
    input.transformB = MakeXf(2, 0, 0);
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    EXPECT_NEAR(output.distance, 2.0f - 0.5f - box.m_radius - 0.25f, 1e-5f);

    // A box sweeping right at 10 units per step toward a box 5 units away: contact near t = 0.4.
    b2TOIInput toi;
    toi.proxyA.Set(&box, 0);
    toi.proxyB.Set(&box, 0);
    toi.sweepA = b2Sweep{b2Vec2(0, 0), b2Vec2(0, 0), b2Vec2(10, 0), 0, 0, 0};
    toi.sweepB = b2Sweep{b2Vec2(0, 0), b2Vec2(5, 0), b2Vec2(5, 0), 0, 0, 0};
    toi.tMax = 1.0f;
    b2TOIOutput result;
    b2TimeOfImpact(&result, &toi);
    ASSERT_EQ(result.state, b2TOIOutput::e_touching);
    // Touching means the gap equals the target distance: total skin minus three slops, at least one slop.
    float target = b2Max(b2_linearSlop, 2.0f * box.m_radius - 3.0f * b2_linearSlop);
    EXPECT_NEAR(result.t * 10.0f, 4.0f - target, 0.25f * b2_linearSlop + 1e-4f);

    toi.sweepB.c0.Set(50, 0);
    toi.sweepB.c.Set(50, 0);
    b2TimeOfImpact(&result, &toi);
    EXPECT_EQ(result.state, b2TOIOutput::e_separated);
}

TEST(Allocators, BlockAndStackAllocatorEdgeCases)
{
    b2BlockAllocator blocks(kMemPhysics2D);
    EXPECT_EQ(b2BlockAllocator::GetBlockSizeFor(640), 640);
    EXPECT_EQ(b2BlockAllocator::GetBlockSizeFor(641), 0);
    EXPECT_EQ(b2BlockAllocator::GetBlockSizeFor(100), 128);
    const SInt64 before = GetMemoryLabelStats(kMemPhysics2D).allocationCount;
    void* big = blocks.Allocate(641);
    EXPECT_EQ(GetMemoryLabelStats(kMemPhysics2D).allocationCount, before + 1); // straight from the manager
    blocks.Free(big, 641);
    EXPECT_EQ(GetMemoryLabelStats(kMemPhysics2D).allocationCount, before);

    // 128 blocks of 128 bytes come from one 16 KB chunk, in address order; the 129th needs a new chunk.
    void* first = blocks.Allocate(100);
    EXPECT_EQ(blocks.GetChunkCount(), 1);
    void* prev = first;
    for (int i = 1; i < 128; ++i)
    {
        void* p = blocks.Allocate(100);
        EXPECT_EQ((char*)p - (char*)prev, 128);
        prev = p;
    }
    EXPECT_EQ(blocks.GetChunkCount(), 1);
    blocks.Allocate(100);
    EXPECT_EQ(blocks.GetChunkCount(), 2);
    blocks.Free(prev, 100);
    EXPECT_EQ(blocks.Allocate(120), prev); // freed blocks are reused first

    b2StackAllocator stack;
    const SInt64 tempBefore = GetMemoryLabelStats(kMemTempAlloc).allocationCount;
    void* a = stack.Allocate(60 * 1024);
    EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, tempBefore);
    void* b = stack.Allocate(60 * 1024);
    EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, tempBefore + 1);
    EXPECT_EQ(stack.GetMaxAllocation(), 120 * 1024);
    stack.Free(b);
    EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, tempBefore);
    stack.Free(a);
    EXPECT_EQ(stack.GetEntryCount(), 0);
}
} // namespace
} // namespace physics2d
