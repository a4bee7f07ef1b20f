// The shaped colliders' geometry: the convexity check that guards polygon building, the tessellation
// of contours into convex pieces (odd winding rule) and the union of overlapping outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
double Physics2DGeometryTests_Area(const Physics2DPath& path)
{
    double area = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x);
    }
    return area;
}

Physics2DPath Physics2DGeometryTests_Ring(int count, float radius, float cx = 0.0f, float cy = 0.0f)
{
    Physics2DPath path(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        path.push_back(Vector2f(cx + radius * std::cos(a), cy + radius * std::sin(a)));
    }
    return path;
}

Physics2DPath Physics2DGeometryTests_Square(float x0, float y0, float x1, float y1)
{
    Physics2DPath path(kMemTempAlloc);
    path.push_back(Vector2f(x0, y0));
    path.push_back(Vector2f(x1, y0));
    path.push_back(Vector2f(x1, y1));
    path.push_back(Vector2f(x0, y1));
    return path;
}

// Whether any convex counter-clockwise piece contains the point.
bool Physics2DGeometryTests_Covers(const Physics2DPathList& pieces, float x, float y)
{
    for (const Physics2DPath& piece : pieces)
    {
        bool inside = true;
        for (size_t i = 0; i < piece.size() && inside; ++i)
        {
            const Vector2f& a = piece[i];
            const Vector2f& b = piece[(i + 1) % piece.size()];
            inside = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) > 0.0f;
        }
        if (inside)
            return true;
    }
    return false;
}

double Physics2DGeometryTests_TotalArea(const Physics2DPathList& pieces)
{
    double total = 0.0;
    for (const Physics2DPath& piece : pieces)
        total += Physics2DGeometryTests_Area(piece);
    return total;
}
} // namespace

TEST(Physics2DGeometry, ConvexPolygonCheckAcceptsWhatMakesASolverPolygon)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        std::vector<Vector2f> points;
        bool accepted;
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"square in any order", {{1, 1}, {0, 0}, {1, 0}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"welded to two", {{0, 0}, {0.001f, 0}, {1, 0}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"area below epsilon", {{0, 0}, {0.01f, 0}, {0, 0.00001f}}, false},
        {"not a number", {{0, 0}, {1, 0}, {nan, 1}}, false},
        {"interior point dropped from the hull", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Physics2DConvexPolygonCheck(c.points.data(), static_cast<int>(c.points.size()), 6.25e-6f),
                  c.accepted)
            << c.name;
    const Physics2DPath octagon = Physics2DGeometryTests_Ring(8, 1.0f);
    EXPECT_TRUE(Physics2DConvexPolygonCheck(octagon.data(), 8, 6.25e-6f));
}

TEST(Physics2DGeometry, AngleAboutZTakesTheQuaternionWithNonNegativeW)
{
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.75f);
    EXPECT_NEAR(Physics2DAngleAboutZ(q), 0.75f, 1e-5f);
    EXPECT_NEAR(Physics2DAngleAboutZ(-q), 0.75f, 1e-5f); // the same rotation
}

TEST(Physics2DGeometry, TessellationSplitsIntoConvexPiecesOfAtMostEightVertices)
{
    Physics2DPathList contours(kMemTempAlloc);
    contours.push_back(Physics2DGeometryTests_Ring(9, 2.0f));
    Physics2DPathList pieces(kMemTempAlloc);
    ASSERT_TRUE(Physics2DTessellateContours(contours, 8, pieces));
    EXPECT_GE(pieces.size(), 2u);
    for (const Physics2DPath& piece : pieces)
    {
        EXPECT_LE(piece.size(), 8u);
        EXPECT_GT(Physics2DGeometryTests_Area(piece), 0.0); // counter-clockwise
        EXPECT_TRUE(Physics2DConvexPolygonCheck(piece.data(), static_cast<int>(piece.size()), 6.25e-6f));
    }
    EXPECT_NEAR(Physics2DGeometryTests_TotalArea(pieces), Physics2DGeometryTests_Area(contours[0]), 1e-4);

    // A convex contour that fits merges back into a single piece.
    Physics2DPathList square(kMemTempAlloc);
    square.push_back(Physics2DGeometryTests_Square(0, 0, 1, 1));
    Physics2DPathList one(kMemTempAlloc);
    ASSERT_TRUE(Physics2DTessellateContours(square, 8, one));
    EXPECT_EQ(one.size(), 1u);
}

TEST(Physics2DGeometry, OddWindingMakesHolesAndSplitsSelfIntersections)
{
    Physics2DPathList withHole(kMemTempAlloc);
    withHole.push_back(Physics2DGeometryTests_Square(-2, -2, 2, 2));
    withHole.push_back(
        Physics2DGeometryTests_Square(-1, -1, 1, 1)); // same orientation: odd rule still holes it
    Physics2DPathList pieces(kMemTempAlloc);
    ASSERT_TRUE(Physics2DTessellateContours(withHole, 8, pieces));
    EXPECT_NEAR(Physics2DGeometryTests_TotalArea(pieces), 16.0 - 4.0, 1e-4);
    EXPECT_FALSE(Physics2DGeometryTests_Covers(pieces, 0.0f, 0.0f));
    EXPECT_TRUE(Physics2DGeometryTests_Covers(pieces, 1.5f, 0.0f));

    // A bow tie: the left and right triangles meeting at the crossing (1, 1); nothing below or above it.
    Physics2DPathList bowTie(kMemTempAlloc);
    Physics2DPath path(kMemTempAlloc);
    path.push_back(Vector2f(0, 0));
    path.push_back(Vector2f(2, 2));
    path.push_back(Vector2f(2, 0));
    path.push_back(Vector2f(0, 2));
    bowTie.push_back(path);
    Physics2DPathList halves(kMemTempAlloc);
    ASSERT_TRUE(Physics2DTessellateContours(bowTie, 8, halves));
    EXPECT_NEAR(Physics2DGeometryTests_TotalArea(halves), 2.0, 1e-4);
    EXPECT_TRUE(Physics2DGeometryTests_Covers(halves, 0.2f, 1.0f));
    EXPECT_TRUE(Physics2DGeometryTests_Covers(halves, 1.8f, 1.0f));
    EXPECT_FALSE(Physics2DGeometryTests_Covers(halves, 1.0f, 0.2f));
    EXPECT_FALSE(Physics2DGeometryTests_Covers(halves, 1.0f, 1.8f));
}

TEST(Physics2DGeometry, UnionJoinsOverlappingOutlinesAndRefusesWhatItCannotScale)
{
    Physics2DPathList tiles(kMemTempAlloc);
    tiles.push_back(Physics2DGeometryTests_Square(0, 0, 2, 1));
    tiles.push_back(Physics2DGeometryTests_Square(1, 0, 3, 1));
    Physics2DPathList united(kMemTempAlloc);
    ASSERT_TRUE(Physics2DUnitePaths(tiles, 1.415, united));
    ASSERT_EQ(united.size(), 1u);
    EXPECT_NEAR(std::fabs(Physics2DGeometryTests_Area(united[0])), 3.0, 1e-5);

    Physics2DPathList broken(kMemTempAlloc);
    broken.push_back(Physics2DGeometryTests_Square(0, 0, std::numeric_limits<float>::infinity(), 1));
    Physics2DPathList none(kMemTempAlloc);
    EXPECT_FALSE(Physics2DUnitePaths(broken, 1.415, none));
    EXPECT_TRUE(none.empty());
}
