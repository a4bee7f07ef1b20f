// The shaped colliders: box, capsule, edge and polygon geometry as solver shapes, their stored-value
// repairs and the status a failed build leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CapsuleCollider2D.h"
#include "Modules/Physics2D/EdgeCollider2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
const float kShapedCollider2DTests_NaN = std::numeric_limits<float>::quiet_NaN();

dynamic_array<Vector2f> ShapedCollider2DTests_Ring(int count, float radius)
{
    dynamic_array<Vector2f> points(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        points.push_back(Vector2f(radius * std::cos(a), radius * std::sin(a)));
    }
    return points;
}

dynamic_array<Vector2f> ShapedCollider2DTests_Square(float half)
{
    dynamic_array<Vector2f> points(kMemTempAlloc);
    points.push_back(Vector2f(-half, -half));
    points.push_back(Vector2f(half, -half));
    points.push_back(Vector2f(half, half));
    points.push_back(Vector2f(-half, half));
    return points;
}

const physics2d::b2CapsuleShape& ShapedCollider2DTests_Capsule(const Collider2D& collider)
{
    return *static_cast<const physics2d::b2CapsuleShape*>(collider.GetFixtures()[0]->GetShape());
}
} // namespace

typedef Physics2DSceneTest ShapedCollider2DTest;

TEST_F(ShapedCollider2DTest, BoxIsOnePolygonThroughTheTransform)
{
    GameObject& go = MakeObject("crate", Vector3f(2, 1, 0));
    go.GetTransformPtr()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.7853982f));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    box.SetSize(Vector2f(2, 1));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    physics2d::b2Body* ground = Scene().GetGroundBody();
    const auto* polygon = static_cast<const physics2d::b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    EXPECT_EQ(polygon->m_count, 4);
    EXPECT_FLOAT_EQ(polygon->m_radius, physics2d::b2_polygonRadius);
    // The box turned by 45 degrees about (2, 1): its long axis runs along the diagonal.
    EXPECT_TRUE(Physics2DTests_BodyContains(ground, 2.6f, 1.6f));
    EXPECT_FALSE(Physics2DTests_BodyContains(ground, 2.8f, 1.0f));

    box.SetEdgeRadius(0.25f);
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetShape()->m_radius, 0.25f + physics2d::b2_polygonRadius);
}

TEST_F(ShapedCollider2DTest, BoxTooSmallToBuildLeavesNoShape)
{
    GameObject& go = MakeObject("speck");
    go.GetTransformPtr()->SetLocalScale(Vector3f(0.001f, 0.001f, 1.0f));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetShapeStatus(), Collider2DShapeStatus::NoShape);
    go.GetTransformPtr()->SetLocalScale(Vector3f(1, 1, 1));
    box.RecreateShapes(nullptr);
    EXPECT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetShapeStatus(), Collider2DShapeStatus::Ok);
}

namespace
{
struct ShapedCollider2DTests_StoredSize
{
    Vector2f size;
    float edgeRadius;
    int direction;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(edgeRadius, "m_EdgeRadius");
        transfer.Transfer(direction, "m_Direction");
    }
};
} // namespace

TEST_F(ShapedCollider2DTest, StoredSizesRadiiAndDirectionsAreRepaired)
{
    const float nan = kShapedCollider2DTests_NaN;
    const struct
    {
        Vector2f size;
        float edgeRadius;
        int direction;
        Vector2f boxSize, capsuleSize;
        float expectedRadius;
        CapsuleDirection2D expectedDirection;
    } cases[] = {
        {Vector2f(0, 0), -1.0f, 3, Vector2f(0.0001f, 0.0001f), Vector2f(0.0001f, 0.0001f), 0.0f,
         CapsuleDirection2D::Vertical},
        {Vector2f(nan, 2), nan, 1, Vector2f(1, 1), Vector2f(1, 1), 0.0f, CapsuleDirection2D::Horizontal},
        {Vector2f(3, -2), 2e6f, -1, Vector2f(3, 0.0001f), Vector2f(3, 0.0001f), 1e6f,
         CapsuleDirection2D::Vertical},
    };
    for (const auto& c : cases)
    {
        ShapedCollider2DTests_StoredSize stored{c.size, c.edgeRadius, c.direction};
        BoxCollider2D* box = CreateObjectFromCode<BoxCollider2D>();
        CapsuleCollider2D* capsule = CreateObjectFromCode<CapsuleCollider2D>();
        EdgeCollider2D* edge = CreateObjectFromCode<EdgeCollider2D>();
        Physics2DTests_SafeLoad(stored, *box, "BoxCollider2D");
        Physics2DTests_SafeLoad(stored, *capsule, "CapsuleCollider2D");
        Physics2DTests_SafeLoad(stored, *edge, "EdgeCollider2D");
        EXPECT_EQ(box->GetSize(), c.boxSize);
        EXPECT_EQ(box->GetEdgeRadius(), c.expectedRadius);
        EXPECT_EQ(capsule->GetSize(), c.capsuleSize);
        EXPECT_EQ(capsule->GetDirection(), c.expectedDirection);
        EXPECT_EQ(edge->GetEdgeRadius(), c.expectedRadius);
        DestroySingleObject(box);
        DestroySingleObject(capsule);
        DestroySingleObject(edge);
    }
}

TEST_F(ShapedCollider2DTest, CapsuleCentresAndRadius)
{
    const struct
    {
        const char* name;
        CapsuleDirection2D direction;
        float radius;
        physics2d::b2Vec2 c1, c2;
    } cases[] = {
        // Standing up but wider than tall: the centres meet in the middle, 0.0001 apart.
        {"vertical (2, 1)", CapsuleDirection2D::Vertical, 1.0f, {0.0f, -0.00005f}, {0.0f, 0.00005f}},
        // Lying down: the caps' centres half the height in from each end.
        {"horizontal (2, 1)", CapsuleDirection2D::Horizontal, 0.5f, {-0.5f, 0.0f}, {0.5f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        GameObject& go = MakeObject(c.name);
        CapsuleCollider2D& capsule = Add<CapsuleCollider2D>(go);
        capsule.SetDirection(c.direction);
        capsule.SetSize(Vector2f(2, 1));
        ASSERT_EQ(capsule.GetFixtures().size(), 1u) << c.name;
        const physics2d::b2CapsuleShape& shape = ShapedCollider2DTests_Capsule(capsule);
        EXPECT_NEAR(shape.m_radius, c.radius, 1e-6f) << c.name;
        EXPECT_NEAR(shape.m_vertex1.x, c.c1.x, 1e-6f) << c.name;
        EXPECT_NEAR(shape.m_vertex1.y, c.c1.y, 1e-6f) << c.name;
        EXPECT_NEAR(shape.m_vertex2.x, c.c2.x, 1e-6f) << c.name;
        EXPECT_NEAR(shape.m_vertex2.y, c.c2.y, 1e-6f) << c.name;
    }
    // A radius below the weld distance makes no capsule.
    CapsuleCollider2D& thin = Add<CapsuleCollider2D>(MakeObject("thread"));
    thin.SetSize(Vector2f(0.004f, 1.0f));
    EXPECT_TRUE(thin.GetFixtures().empty());
    EXPECT_EQ(thin.GetShapeStatus(), Collider2DShapeStatus::NoShape);
}

TEST_F(ShapedCollider2DTest, EdgeWeldsClosePointsIntoOneChain)
{
    GameObject& go = MakeObject("rail", Vector3f(0, 1, 0));
    EdgeCollider2D& edge = Add<EdgeCollider2D>(go);
    ASSERT_EQ(edge.GetFixtures().size(), 1u); // the two default points
    const Vector2f points[] = {Vector2f(0, 0), Vector2f(0.005f, 0), Vector2f(1, 0), Vector2f(2, 1),
                               Vector2f(kShapedCollider2DTests_NaN, 0)};
    ASSERT_TRUE(edge.SetPoints(points, 5));
    EXPECT_EQ(edge.GetPoints()[4], Vector2f(0, 0)); // non-finite stored as the origin
    ASSERT_EQ(edge.GetFixtures().size(), 1u);
    const auto* chain = static_cast<const physics2d::b2ChainShape*>(edge.GetFixtures()[0]->GetShape());
    // (0.005, 0) is welded to (0, 0); the last point is kept, far from (2, 1).
    ASSERT_EQ(chain->m_count, 4);
    EXPECT_FLOAT_EQ(chain->m_vertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(chain->m_vertices[2].y, 2.0f); // in world space: the ground body
    EXPECT_FLOAT_EQ(chain->m_radius, physics2d::b2_polygonRadius);

    // Fewer than two points: refused, the old points stay.
    EXPECT_FALSE(edge.SetPoints(points, 1));
    EXPECT_EQ(edge.GetPoints().size(), 5u);

    // All points within 0.0070887 of each other weld into one: no chain.
    const Vector2f cluster[] = {Vector2f(0, 0), Vector2f(0.005f, 0.005f), Vector2f(0.007f, 0.0f)};
    ASSERT_TRUE(edge.SetPoints(cluster, 3));
    EXPECT_TRUE(edge.GetFixtures().empty());
    EXPECT_EQ(edge.GetShapeStatus(), Collider2DShapeStatus::NoShape);
}

TEST_F(ShapedCollider2DTest, PolygonSplitsLargeRingsAndHonoursHoles)
{
    GameObject& go = MakeObject("plate");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(go);
    EXPECT_TRUE(polygon.GetFixtures().empty()); // no path by default
    EXPECT_EQ(polygon.GetShapeStatus(), Collider2DShapeStatus::NoShape);

    const dynamic_array<Vector2f> ring = ShapedCollider2DTests_Ring(9, 2.0f);
    polygon.SetPoints(ring.data(), ring.size());
    ASSERT_GE(polygon.GetFixtures().size(), 2u);
    for (physics2d::b2Fixture* f : polygon.GetFixtures())
        EXPECT_LE(static_cast<const physics2d::b2PolygonShape*>(f->GetShape())->m_count, 8);
    physics2d::b2Body* ground = Scene().GetGroundBody();
    EXPECT_TRUE(Physics2DTests_BodyContains(ground, 0.0f, 0.0f));

    // A second path inside the first is a hole.
    const dynamic_array<Vector2f> hole = ShapedCollider2DTests_Square(0.5f);
    polygon.SetPathCount(2);
    polygon.SetPath(1, hole.data(), hole.size());
    EXPECT_FALSE(Physics2DTests_BodyContains(ground, 0.0f, 0.0f));
    EXPECT_TRUE(Physics2DTests_BodyContains(ground, 1.0f, 0.0f));
    EXPECT_EQ(polygon.GetShapeStatus(), Collider2DShapeStatus::Ok);
}

TEST_F(ShapedCollider2DTest, PolygonPathAccessAndFarPoints)
{
    GameObject& go = MakeObject("outline");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(go);
    const dynamic_array<Vector2f> square = ShapedCollider2DTests_Square(1.0f);
    polygon.SetPoints(square.data(), square.size());
    EXPECT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);
    EXPECT_TRUE(polygon.GetPath(polygon.GetPathCount()).empty());
    {
        ScopedLogCapture log;
        polygon.SetPath(3, square.data(), square.size());
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("Failed setting path. Index is out of bounds."));
    }
    EXPECT_EQ(polygon.GetPathCount(), 1u);
    polygon.SetPoints(square.data(), 0); // empty: nothing changes
    EXPECT_EQ(polygon.GetPoints().size(), 4u);

    // A path with a point beyond 10^6 of the origin is dropped whole; the others still build.
    dynamic_array<Vector2f> far = ShapedCollider2DTests_Square(1.0f);
    for (Vector2f& p : far)
        p.x += 5.0f;
    far[2] = Vector2f(2e6f, 0.0f);
    polygon.SetPathCount(2);
    polygon.SetPath(1, far.data(), far.size());
    ASSERT_FALSE(polygon.GetFixtures().empty());
    EXPECT_TRUE(Physics2DTests_BodyContains(Scene().GetGroundBody(), 0.0f, 0.0f));
    EXPECT_FALSE(Physics2DTests_BodyContains(Scene().GetGroundBody(), 5.0f, 0.0f));
}

TEST_F(ShapedCollider2DTest, AutoTilingUnitesOverlappingPaths)
{
    GameObject& go = MakeObject("tiled");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(go);
    dynamic_array<Vector2f> a = ShapedCollider2DTests_Square(1.0f);
    dynamic_array<Vector2f> b = ShapedCollider2DTests_Square(1.0f);
    for (Vector2f& p : b)
        p.x += 1.0f;
    polygon.SetPathCount(2);
    polygon.SetPath(0, a.data(), a.size());
    polygon.SetPath(1, b.data(), b.size());
    // Under the odd rule the overlap of two tiles is a hole...
    EXPECT_FALSE(Physics2DTests_BodyContains(Scene().GetGroundBody(), 0.5f, 0.0f));
    // ...while a tiled sprite's outline is their union.
    polygon.SetAutoTiling(true);
    SpriteTilingProperty tiled;
    tiled.drawMode = 2;
    EXPECT_TRUE(polygon.SetSpriteTilingProperty(&tiled));
    EXPECT_TRUE(Physics2DTests_BodyContains(Scene().GetGroundBody(), 0.5f, 0.0f));
    EXPECT_TRUE(Physics2DTests_BodyContains(Scene().GetGroundBody(), 1.5f, 0.0f));
    EXPECT_EQ(polygon.GetPathCount(), 2u); // the stored paths are unchanged
    EXPECT_FALSE(polygon.SetSpriteTilingProperty(&tiled));
}

namespace
{
struct ShapedCollider2DTests_OldPolygon
{
    Polygon2D poly;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(poly, "m_Poly");
    }
};
} // namespace

TEST_F(ShapedCollider2DTest, PolygonReadsItsFormerFieldName)
{
    static const bool s_registered = (PolygonCollider2D::InitializeClass(), true);
    (void)s_registered;
    ShapedCollider2DTests_OldPolygon old;
    const dynamic_array<Vector2f> square = ShapedCollider2DTests_Square(1.0f);
    old.poly.SetPoints(square.data(), square.size());
    PolygonCollider2D* polygon = CreateObjectFromCode<PolygonCollider2D>();
    Physics2DTests_SafeLoad(old, *polygon, "PolygonCollider2D");
    EXPECT_EQ(polygon->GetPathCount(), 1u);
    EXPECT_EQ(polygon->GetPoints().size(), 4u);
    DestroySingleObject(polygon);
}

TEST_F(ShapedCollider2DTest, CollidersTakeTheirGeometryFromAPolygon)
{
    Polygon2D outline;
    const Vector2f path0[] = {Vector2f(1, 1), Vector2f(3, 1), Vector2f(3, 2)};
    const Vector2f path1[] = {Vector2f(-1, 0), Vector2f(0, 0), Vector2f(0, 4)};
    outline.SetPathCount(2);
    outline.SetPath(0, path0, 3);
    outline.SetPath(1, path1, 3);

    // A box takes the bounds of every point.
    BoxCollider2D& box = Add<BoxCollider2D>(MakeObject("box"));
    box.OnSetPolygon2D(outline);
    EXPECT_EQ(box.GetOffset(), Vector2f(1, 2));
    EXPECT_EQ(box.GetSize(), Vector2f(4, 4));
    // An edge and a polygon take the first path.
    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeObject("edge"));
    edge.OnSetPolygon2D(outline);
    ASSERT_EQ(edge.GetPoints().size(), 3u);
    EXPECT_EQ(edge.GetPoints()[1], Vector2f(3, 1));
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(MakeObject("polygon"));
    polygon.OnSetPolygon2D(outline);
    EXPECT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.GetPoints()[2], Vector2f(3, 2));
    EXPECT_EQ(polygon.GetFixtures().size(), 1u);

    // An empty polygon changes nothing.
    Polygon2D empty;
    box.OnSetPolygon2D(empty);
    edge.OnSetPolygon2D(empty);
    EXPECT_EQ(box.GetSize(), Vector2f(4, 4));
    EXPECT_EQ(edge.GetPoints().size(), 3u);
}
