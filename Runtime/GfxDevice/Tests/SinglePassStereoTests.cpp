// Single-pass stereo: the constant sets and what reaches the platform implementation for matrices,
// modes, one-eye passes and the per-eye draw loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/SinglePassStereo.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// Each platform call as text: name, set or eye, offset or flag.
class SpsRecordingImpl : public ISinglePassStereoImpl
{
public:
    void SetViewport(const RectInt& rect) override { events.push_back("viewport " + std::to_string(rect.x)); }
    void EnableScissor() override { events.push_back("scissor on"); }
    void SetScissorRect(const RectInt& rect) override { events.push_back("scissor " + std::to_string(rect.x)); }
    void SetActiveEye(int eye, bool switching) override
    {
        events.push_back("eye " + std::to_string(eye) + (switching ? " switching" : ""));
    }
    void CreateStereoConstantBuffer(int set, UInt64, const UInt8*) override
    {
        events.push_back("create " + std::to_string(set));
    }
    void UploadStereoConstants(int set, const UInt8* data) override
    {
        events.push_back("upload " + std::to_string(set));
        uploaded.assign(data, data + SinglePassStereoSupport::kSetSize);
    }
    void UpdateStereoMatrix(int set, UInt32 offset, const Matrix4x4f& matrix) override
    {
        events.push_back("matrix " + std::to_string(set) + " " + std::to_string(offset) +
                         (matrix.m_Data[0] == 0.0f && matrix.m_Data[5] == 0.0f && matrix.m_Data[15] == 0.0f ? " zero"
                                                                                                            : ""));
    }
    void UpdateStereoVector(int set, UInt32 offset, const float*) override
    {
        events.push_back("vector " + std::to_string(set) + " " + std::to_string(offset));
    }
    void DrawStereo(const StereoDrawArguments&, bool oneEye) override
    {
        events.push_back(std::string("draw") + (oneEye ? " one eye" : ""));
    }

    std::vector<std::string> events;
    std::vector<UInt8> uploaded;
};

// A device whose scissor state the test sets.
class SpsDevice : public RecordingGfxDevice
{
public:
    bool IsScissorEnabled() override { return scissor; }
    bool scissor = false;
};

class SinglePassStereoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stereo().Attach(&impl, device);
        impl.events.clear();
    }
    SinglePassStereoSupport& stereo() { return device.GetSinglePassStereo(); }
    Matrix4x4f SetMatrix(int set, UInt32 offset)
    {
        Matrix4x4f m;
        std::memcpy(m.m_Data, stereo().GetStereoSet(set) + offset, sizeof(m.m_Data));
        return m;
    }
    std::vector<float> SetFloats(int set, UInt32 offset, int count)
    {
        std::vector<float> out(static_cast<size_t>(count));
        std::memcpy(out.data(), stereo().GetStereoSet(set) + offset, sizeof(float) * size_t(count));
        return out;
    }

    SpsRecordingImpl impl;
    SpsDevice device;
};

Matrix4x4f SpsMatrix(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = seed + float(i) * 0.5f + (i % 5 == 0 ? 2.0f : 0.0f);
    return m;
}

void SpsExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual.m_Data[i], expected.m_Data[i]) << "element " << i;
}
} // namespace

TEST(SinglePassStereo, AttachSetsTheEyeHalvesAndBindsTheEyeIndexBuffers)
{
    struct Case
    {
        UInt8 instancedEyeIndices;
        SInt32 renderer;
        size_t uploads;
        const char* lastBinding; // the size argument of the eye-index binding
    };
    const Case cases[] = {{0, 4, 3, "16"}, {0, 21, 0, "16"}, {1, 4, 3, "32"}, {1, 21, 3, "32"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.instancedEyeIndices) << " " << c.renderer);
        RecordingGfxDevice device;
        device.SetRenderer(c.renderer);
        SpsRecordingImpl impl;
        impl.instancedEyeIndices = c.instancedEyeIndices;
        device.SetSinglePassStereo(2);
        device.SetStereoActiveEyeMask(1);
        device.ClearRecords();
        SinglePassStereoSupport& stereo = device.GetSinglePassStereo();
        stereo.Attach(&impl, device);

        EXPECT_EQ(impl.events[0], "create 0");
        EXPECT_EQ(impl.events[1], "create 1");
        float halves[8];
        std::memcpy(halves, stereo.GetStereoSet(1) + SinglePassStereoSupport::kOffsetScaleOffset, sizeof(halves));
        EXPECT_EQ(std::vector<float>(halves, halves + 8), (std::vector<float>{0.5f, 1, 0, 0, 0.5f, 1, 0.5f, 0}));
        std::memcpy(halves, stereo.GetStereoSet(0) + SinglePassStereoSupport::kOffsetScaleOffset, sizeof(halves));
        EXPECT_EQ(std::vector<float>(halves, halves + 8), (std::vector<float>{1, 1, 0, 0, 1, 1, 0, 0}));
        EXPECT_EQ(device.RecordsNamed("UpdateConstantBuffer").size(), c.uploads);
        const std::vector<std::string> bindings = device.RecordsNamed("SetStereoConstantBufferBinding");
        ASSERT_EQ(bindings.size(), 2u);
        EXPECT_NE(bindings[0].find(", 1088)"), std::string::npos) << bindings[0];
        EXPECT_NE(bindings[1].find(std::string(", ") + c.lastBinding + ")"), std::string::npos) << bindings[1];
        EXPECT_EQ(stereo.GetActiveEye(), kStereoEyeMono);
        EXPECT_EQ(device.GetStateValues().stereoMode, 0);
        EXPECT_EQ(device.GetStateValues().stereoEyeMask, 3);
    }
}

TEST_F(SinglePassStereoTest, ViewProjectionOfAnEyeIsItsDeviceProjectionTimesItsView)
{
    const Matrix4x4f projection = SpsMatrix(1.0f);
    const Matrix4x4f view = SpsMatrix(-3.0f);
    device.SetStereoMatrix(1, kStereoMatrixProjection, projection);
    device.SetStereoMatrix(1, kStereoMatrixView, view);
    Matrix4x4f converted = projection;
    device.AdjustProjectionMatrixForDevice(converted, false, false);

    Matrix4x4f out;
    device.GetStereoMatrix(1, kStereoMatrixViewProjection, out);
    SpsExpectMatrix(out, converted * view);
    device.GetStereoMatrix(1, kStereoMatrixProjection, out);
    SpsExpectMatrix(out, projection); // the unconverted projection
    // The stereo set holds the right eye's matrices in its second slots.
    SpsExpectMatrix(SetMatrix(1, SinglePassStereoSupport::kOffsetProjection + 64), converted);
    SpsExpectMatrix(SetMatrix(1, SinglePassStereoSupport::kOffsetView + 64), view);
    SpsExpectMatrix(SetMatrix(1, SinglePassStereoSupport::kOffsetViewProjection + 64), converted * view);
    const Matrix4x4f identity = SetMatrix(1, SinglePassStereoSupport::kOffsetInverseView + 64) * view;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity.m_Data[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << "the inverse view, element " << i;
}

TEST_F(SinglePassStereoTest, AMonoViewIsTheViewOfBothEyesOnlyWhileStereoIsEnabled)
{
    const Matrix4x4f before = SpsMatrix(7.0f);
    const Matrix4x4f view = SpsMatrix(2.0f);
    for (bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled);
        device.SetStereoMatrix(0, kStereoMatrixView, before);
        device.SetStereoMatrix(1, kStereoMatrixView, before);
        stereo().SetEnabled(enabled);
        device.SetStereoMatrix(2, kStereoMatrixView, view);
        Matrix4x4f left, right;
        device.GetStereoMatrix(0, kStereoMatrixView, left);
        device.GetStereoMatrix(1, kStereoMatrixView, right);
        SpsExpectMatrix(left, view);
        SpsExpectMatrix(right, enabled ? view : before);
        SpsExpectMatrix(SetMatrix(0, SinglePassStereoSupport::kOffsetView), view); // the mono set
    }
}

TEST_F(SinglePassStereoTest, UnsupportedMatrixTypesAreReportedAndNothingIsStoredOrRead)
{
    const Matrix4x4f m = SpsMatrix(4.0f);
    const std::vector<UInt8> setBefore(stereo().GetStereoSet(1), stereo().GetStereoSet(1) + 1088);
    {
        ScopedLogCapture log;
        device.SetStereoMatrix(0, kStereoMatrixViewProjection, m);
        EXPECT_TRUE(log.Contains("Invalid param to SetStereoMatrix()"));
        EXPECT_TRUE(log.Contains("Trying to set an unsupported stereo matrix."));
    }
    EXPECT_EQ(std::vector<UInt8>(stereo().GetStereoSet(1), stereo().GetStereoSet(1) + 1088), setBefore);
    EXPECT_TRUE(impl.events.empty());
    ScopedLogCapture log;
    Matrix4x4f out = m;
    device.GetStereoMatrix(0, 2, out);
    EXPECT_TRUE(log.Contains("Trying to get an unsupported stereo matrix."));
    SpsExpectMatrix(out, m);
}

TEST_F(SinglePassStereoTest, CameraMatricesLandAtTheirOffsetsAndTheCameraPositionFollows)
{
    struct Case
    {
        int eye;
        int type;
        UInt32 offset;
        int set;
    };
    const Case cases[] = {
        {0, kStereoMatrixCameraToWorld, 896, 1},         {1, kStereoMatrixCameraToWorld, 960, 1},
        {0, kStereoMatrixWorldToCamera, 768, 1},         {1, kStereoMatrixCameraProjection, 576, 1},
        {0, kStereoMatrixCameraInverseProjection, 640, 1}, {2, kStereoMatrixWorldToCamera, 768, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.eye << " " << c.type);
        Matrix4x4f m = SpsMatrix(float(c.type));
        m.m_Data[12] = 10.0f + float(c.eye);
        m.m_Data[13] = 20.0f;
        m.m_Data[14] = 30.0f;
        device.SetStereoMatrix(c.eye, c.type, m);
        SpsExpectMatrix(SetMatrix(c.set, c.offset), m);
        Matrix4x4f out;
        device.GetStereoMatrix(c.eye, c.type, out);
        SpsExpectMatrix(out, m);
        if (c.type == kStereoMatrixCameraToWorld)
        {
            EXPECT_EQ(SetFloats(c.set, 1024 + 16 * UInt32(c.eye), 4),
                      (std::vector<float>{10.0f + float(c.eye), 20.0f, 30.0f, 1.0f}));
        }
    }
}

TEST_F(SinglePassStereoTest, RestoreStereoStateUploadsTheSavedSet)
{
    device.SetStereoMatrix(0, kStereoMatrixWorldToCamera, SpsMatrix(1.0f));
    device.SaveStereoState();
    EXPECT_TRUE(stereo().IsSaved());
    const std::vector<UInt8> saved(stereo().GetStereoSet(1), stereo().GetStereoSet(1) + 1088);
    device.SetStereoMatrix(0, kStereoMatrixWorldToCamera, SpsMatrix(9.0f));
    device.RestoreStereoState();
    EXPECT_FALSE(stereo().IsSaved());
    EXPECT_EQ(std::vector<UInt8>(stereo().GetStereoSet(1), stereo().GetStereoSet(1) + 1088), saved);
    EXPECT_EQ(impl.events.back(), "upload 1");
    EXPECT_EQ(impl.uploaded, saved);
}

TEST_F(SinglePassStereoTest, TheDrawLoopDrawsEachEyeOfTheMaskOnce)
{
    struct Case
    {
        int mode;
        UInt32 mask;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {0, 3, {"draw"}},
        {1, 3, {"draw", "viewport 2", "eye 1 switching", "draw"}},
        {1, 1, {"draw"}},                                         // left only: no switch
        {1, 2, {"viewport 2", "eye 1 switching", "draw"}},        // right only: switch, then draw
        {2, 3, {"draw one eye"}},                                 // the flag starts set
        {3, 3, {"draw"}},
        {4, 3, {}},
    };
    const RectInt rects[2] = {{1, 0, 5, 5}, {2, 0, 5, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.mask);
        device.SetSinglePassStereo(0);
        device.SetStereoViewport(0, rects[0]);
        device.SetStereoViewport(1, rects[1]);
        device.SetSinglePassStereo(c.mode);
        device.SetStereoActiveEyeMask(c.mask);
        impl.events.clear();
        stereo().DrawSinglePassStereo(StereoDrawArguments());
        EXPECT_EQ(impl.events, c.events);
    }
}

TEST_F(SinglePassStereoTest, NextEyeTwiceReturnsToTheStartingEye)
{
    const RectInt rects[2] = {{1, 0, 5, 5}, {2, 0, 5, 5}};
    device.SetStereoViewport(0, rects[0]);
    device.SetStereoViewport(1, rects[1]);
    device.SetSinglePassStereo(1);
    device.scissor = true;
    device.SetStereoScissorRects(rects);
    impl.events.clear();
    stereo().NextEye();
    EXPECT_EQ(stereo().GetActiveEye(), kStereoEyeRight);
    stereo().NextEye();
    EXPECT_EQ(stereo().GetActiveEye(), kStereoEyeLeft);
    EXPECT_EQ(impl.events, (std::vector<std::string>{"viewport 2", "scissor 2", "eye 1 switching", "viewport 1",
                                                     "scissor 1", "eye 0 switching"}));
}

TEST_F(SinglePassStereoTest, AOneEyeInstancedPassCollapsesTheOtherEyeAndRestoresItAfterwards)
{
    struct Case
    {
        UInt32 mask;
        bool singleEyeInstancing;
        std::vector<std::string> begin;
        std::vector<std::string> restore;
    };
    const Case cases[] = {
        // Left only: the right eye (slots at 64 and 448) collapses.
        {1, false, {"matrix 1 64 zero", "matrix 1 448 zero", "eye 0"}, {"matrix 1 64", "matrix 1 448"}},
        // Right only: the left eye collapses and the right eye's viewport and scissor apply.
        {2,
         true,
         {"matrix 1 0 zero", "matrix 1 384 zero", "viewport 2", "scissor 2", "eye 0"},
         {"matrix 1 0", "matrix 1 384", "viewport 1", "scissor 1"}},
        {3, true, {"eye 0"}, {}}, // both eyes: nothing to collapse
    };
    const RectInt rects[2] = {{1, 0, 5, 5}, {2, 0, 5, 5}};
    device.SetStereoViewport(0, rects[0]);
    device.SetStereoViewport(1, rects[1]);
    device.SetStereoScissorRects(rects);
    device.SetStereoMatrix(0, kStereoMatrixProjection, SpsMatrix(1.0f));
    device.SetStereoMatrix(1, kStereoMatrixProjection, SpsMatrix(2.0f));
    device.SetStereoMatrix(0, kStereoMatrixView, SpsMatrix(3.0f));
    device.SetStereoMatrix(1, kStereoMatrixView, SpsMatrix(4.0f));
    device.SetSinglePassStereo(2);
    device.scissor = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        device.SetStereoActiveEyeMask(c.mask);
        impl.events.clear();
        stereo().BeginStereoFrame();
        EXPECT_EQ(impl.events, c.begin);
        EXPECT_EQ(stereo().IsSingleEyeInstancing(), c.singleEyeInstancing);
        impl.events.clear();
        stereo().RestoreSingleEyeConstants();
        EXPECT_EQ(impl.events, c.restore);
        EXPECT_TRUE(stereo().IsSingleEyeInstancing());
    }
}
