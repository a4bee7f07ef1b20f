// Field names, order, versions and flags the core math types hand to serialization.
#include <gtest/gtest.h>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Tests/RecordingTransfer.h"

namespace
{
typedef std::vector<std::string> Names;

template <class T>
Names WrittenNames(T value)
{
    RecordingWriteTransfer transfer;
    transfer.Transfer(value, "v");
    return transfer.Names();
}
} // namespace

TEST(MathTransfer, FieldNamesOrderAndFlags)
{
    EXPECT_EQ(WrittenNames(Vector2f()), (Names{"v.flags 0x200000", "v.x", "v.y"}));
    EXPECT_EQ(WrittenNames(Vector3f()), (Names{"v.flags 0x200000", "v.x", "v.y", "v.z"}));
    EXPECT_EQ(WrittenNames(Vector4f()), (Names{"v.flags 0x200000", "v.x", "v.y", "v.z", "v.w"}));
    EXPECT_EQ(WrittenNames(Quaternionf()), (Names{"v.flags 0x200000", "v.x", "v.y", "v.z", "v.w"}));
    EXPECT_EQ(WrittenNames(ColorRGBAf()), (Names{"v.flags 0x200000", "v.r", "v.g", "v.b", "v.a"}));
    EXPECT_EQ(WrittenNames(ColorRGBA32()), (Names{"v.version 2", "v.rgba"}));
    EXPECT_EQ(WrittenNames(Rectf()), (Names{"v.version 2", "v.x", "v.y", "v.width", "v.height"}));
    EXPECT_EQ(WrittenNames(AABB()),
              (Names{"v.m_Center.flags 0x200000", "v.m_Center.x", "v.m_Center.y", "v.m_Center.z",
                     "v.m_Extent.flags 0x200000", "v.m_Extent.x", "v.m_Extent.y", "v.m_Extent.z"}));
}

TEST(MathTransfer, MatrixIsWrittenRowByRow)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = static_cast<float>(i); // element (r, c) = 4c + r
    RecordingWriteTransfer transfer;
    transfer.Transfer(m, "m");
    ASSERT_EQ(transfer.log.size(), 16u);
    EXPECT_EQ(transfer.log[0], "m.e00=0");
    EXPECT_EQ(transfer.log[1], "m.e01=4"); // row 0, column 1
    EXPECT_EQ(transfer.log[4], "m.e10=1");
    EXPECT_EQ(transfer.log[15], "m.e33=15");
}

TEST(MathTransfer, ReadsStoreValues)
{
    RecordingReadTransfer transfer;
    // rgba packed in memory order: 0x44332211 is r = 0x11 ... a = 0x44 on little-endian.
    transfer.input = {static_cast<double>(0x44332211u)};
    ColorRGBA32 c;
    transfer.Transfer(c, "c");
    EXPECT_EQ(c, ColorRGBA32(0x11, 0x22, 0x33, 0x44));

    RecordingReadTransfer pathRead;
    pathRead.input = {2, 1, 5, 6, 2, 7, 8, 9, 10}; // two paths: {(5,6)}, {(7,8), (9,10)}
    Polygon2D polygon;
    pathRead.Transfer(polygon, "p");
    ASSERT_EQ(polygon.GetPathCount(), 2u);
    EXPECT_EQ(polygon.GetPath(0)[0], Vector2f(5, 6));
    EXPECT_EQ(polygon.GetPath(1)[1], Vector2f(9, 10));
    EXPECT_EQ(pathRead.Names()[0], "p.m_Paths size 2");
}
