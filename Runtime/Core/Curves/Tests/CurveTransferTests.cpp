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
    // The members are marked hidden from the default inspector view (meta flag 1).
    const std::vector<std::string> expected = {"c.version 2",
                                               "c.m_Curve flags 0x1",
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
                                               "c.m_PreInfinity flags 0x1",
                                               "c.m_PreInfinity",
                                               "c.m_PostInfinity flags 0x1",
                                               "c.m_PostInfinity",
                                               "c.m_RotationOrder flags 0x1",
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
    // Every member is marked hidden from the default inspector view (meta flag 1); the keys are
    // colours on one line besides.
    std::vector<std::string> expected = {"g.version 2"};
    for (int i = 0; i < 8; ++i)
    {
        const std::string key = "g.key" + std::to_string(i);
        expected.insert(expected.end(), {key + " flags 0x1", key + ".flags 0x200000", key + ".r", key + ".g",
                                         key + ".b", key + ".a"});
    }
    for (const char* prefix : {"g.ctime", "g.atime"})
        for (int i = 0; i < 8; ++i)
        {
            const std::string time = prefix + std::to_string(i);
            expected.insert(expected.end(), {time + " flags 0x1", time});
        }
    for (const char* member : {"g.m_Mode", "g.m_NumColorKeys", "g.m_NumAlphaKeys"})
        expected.insert(expected.end(), {std::string(member) + " flags 0x1", member});
    expected.push_back("g.align");
    EXPECT_EQ(write.Names(), expected);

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
