// Polygon2D path editing, including the out-of-range path error.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Polygon2D.h"

TEST(Polygon2D, SetPathCreatesFirstPathOrRefusesOutOfRange)
{
    const Vector2f square[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    Polygon2D polygon;
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(polygon.SetPath(0, square, 4)); // index 0 on an empty polygon
        EXPECT_EQ(capture.Count(), 0u);
    }
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);
    EXPECT_EQ(polygon.GetPath(0)[2], Vector2f(1, 1));

    for (size_t badIndex : {size_t(1), size_t(7)})
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(polygon.SetPath(badIndex, square, 2));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Records()[0].message, "Failed setting path. Index is out of bounds.");
        EXPECT_EQ(capture.Records()[0].mode & kLogModeError, kLogModeError);
    }
    EXPECT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.GetTotalPointCount(), 4u);

    polygon.SetPathCount(3);
    EXPECT_TRUE(polygon.SetPath(2, square + 1, 3));
    EXPECT_EQ(polygon.GetPath(1).size(), 0u);
    EXPECT_EQ(polygon.GetPath(2)[0], Vector2f(1, 0));
    polygon.SetPathCount(1);
    EXPECT_EQ(polygon.GetTotalPointCount(), 4u);
    polygon.Clear();
    EXPECT_TRUE(polygon.IsEmpty());
}

TEST(Polygon2D, CopyIsDeepAndPathsUseTheDynamicArrayLabel)
{
    const Vector2f points[3] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(0, 2)};
    const SInt64 before = GetMemoryLabelStats(kMemDynamicArray).allocationCount;
    {
        Polygon2D a;
        a.SetPoints(points, 3);
        a.SetPathCount(2);
        a.SetPath(1, points, 2);
        // The path list and two paths.
        EXPECT_EQ(GetMemoryLabelStats(kMemDynamicArray).allocationCount - before, 3);
        Polygon2D b = a;
        EXPECT_EQ(GetMemoryLabelStats(kMemDynamicArray).allocationCount - before, 6);
        b.SetPath(0, points + 1, 1);
        EXPECT_EQ(a.GetPath(0).size(), 3u);
        EXPECT_EQ(b.GetPath(0).size(), 1u);
        EXPECT_EQ(b.GetPath(1)[1], Vector2f(2, 0));
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemDynamicArray).allocationCount, before);
}

TEST(Polygon2D, SanitiseAndRegularPolygon)
{
    const Vector2f bad[4] = {Vector2f(1, 2), Vector2f(NAN, 3), Vector2f(4, INFINITY), Vector2f(-5, 6)};
    Polygon2D polygon;
    polygon.SetPoints(bad, 4);
    polygon.Sanitise();
    const Vector2f expected[4] = {Vector2f(1, 2), Vector2f(0, 0), Vector2f(0, 0), Vector2f(-5, 6)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(polygon.GetPath(0)[i], expected[i]) << i;

    polygon.SetPathCount(3);
    polygon.GenerateRegularPolygon(6, Vector2f(2, 1), Vector2f(10, -1));
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    const Polygon2D::Path& path = polygon.GetPath(0);
    ASSERT_EQ(path.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        const float angle = 2.0f * 3.14159265f * i / 6.0f;
        EXPECT_NEAR(path[i].x, 10.0f + 2.0f * std::cos(angle), 1e-5f);
        EXPECT_NEAR(path[i].y, -1.0f + std::sin(angle), 1e-5f);
    }
    polygon.GenerateRegularPolygon(-4, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.GetTotalPointCount(), 0u);
}
