// Field names and order the curve types hand to serialization, and what a read does.
#include <gtest/gtest.h>

#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Curves/Gradient.h"
#include "Runtime/Core/Math/Tests/RecordingTransfer.h"

TEST(CurveTransfer, AnimationCurveFieldsAndCacheInvalidationOnRead)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    RecordingWriteTransfer write;
    write.Transfer(curve, "c");
    const std::vector<std::string> expected = {"c.version 2",
                                               "c.m_Curve size 1",
                                               "c.m_Curve.data.version 3",
                                               "c.m_Curve.data.time",
                                               "c.m_Curve.data.value",
                                               "c.m_Curve.data.inSlope",
                                               "c.m_Curve.data.outSlope",
                                               "c.m_Curve.data.weightedMode",
                                               "c.m_Curve.data.inWeight",
                                               "c.m_Curve.data.outWeight",
                                               "c.align",
                                               "c.m_PreInfinity",
                                               "c.m_PostInfinity",
                                               "c.m_RotationOrder"};
    EXPECT_EQ(write.Names(), expected);

    // Read two keys into a curve whose cache is warm: the cache must be dropped.
    AnimationCurve target;
    target.AddKey(Keyframe(0.0f, 0.0f));
    target.AddKey(Keyframe(1.0f, 0.0f));
    target.Evaluate(0.5f);
    ASSERT_TRUE(target.GetCache().IsValid());
    RecordingReadTransfer read;
    read.input = {2,  /*key 0*/ 0, 10, 0, 0,    0,    0.25,        0.25, /*key 1*/ 1,
                  20, 0,           0,  0, 0.25, 0.25, /*modes*/ 1, 0,    5};
    read.Transfer(target, "c");
    EXPECT_FALSE(target.GetCache().IsValid());
    EXPECT_EQ(target.GetKey(1).value, 20.0f);
    EXPECT_EQ(target.GetPreInfinity(), kCurveWrapRepeat);
    EXPECT_EQ(target.GetPostInfinity(), kCurveWrapPingPong);
    EXPECT_EQ(target.GetRotationOrder(), 5);
    EXPECT_NEAR(target.Evaluate(0.5f), 15.0f, 1e-5f);
}

TEST(CurveTransfer, GradientFieldsAndValidationOnRead)
{
    Gradient g;
    RecordingWriteTransfer write;
    write.Transfer(g, "g");
    const std::vector<std::string> names = write.Names();
    ASSERT_EQ(names.size(), 1u + 8 * 5 + 8 + 8 + 3 + 1);
    EXPECT_EQ(names[0], "g.version 2");
    EXPECT_EQ(names[1], "g.key0.flags 0x200000");
    EXPECT_EQ(names[2], "g.key0.r");
    EXPECT_EQ(names[36], "g.key7.flags 0x200000");
    EXPECT_EQ(names[41], "g.ctime0");
    EXPECT_EQ(names[49], "g.atime0");
    EXPECT_EQ(names[56], "g.atime7");
    EXPECT_EQ(names[57], "g.m_Mode");
    EXPECT_EQ(names[58], "g.m_NumColorKeys");
    EXPECT_EQ(names[59], "g.m_NumAlphaKeys");
    EXPECT_EQ(names[60], "g.align");

    // A read with one colour key and a count above 8 for alpha: completed to 2 and cut to 8.
    RecordingReadTransfer read;
    for (int i = 0; i < 8; ++i)
        read.input.insert(read.input.end(), {0.5, 0.25, 0.125, 0.75});
    for (int i = 0; i < 16; ++i)
        read.input.push_back(i * 1000);
    read.input.insert(read.input.end(), {1, 1, 200});
    Gradient target;
    read.Transfer(target, "g");
    EXPECT_EQ(target.GetMode(), kGradientModeFixed);
    EXPECT_EQ(target.GetNumColorKeys(), 2);
    EXPECT_EQ(target.GetColorTime(1), 65535);
    EXPECT_EQ(target.GetNumAlphaKeys(), 8);
    EXPECT_EQ(target.GetAlphaTime(7), 15000);
}
