#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
struct MatrixTestCapsScope
{
    GraphicsCaps saved = GetGraphicsCaps();
    MatrixTestCapsScope(bool keepsClipDepthRange, bool usesReversedZ)
    {
        GetGraphicsCaps().keepsClipDepthRange = keepsClipDepthRange;
        GetGraphicsCaps().usesReversedZ = usesReversedZ;
    }
    ~MatrixTestCapsScope() { GetGraphicsCaps() = saved; }
};

// Clip-space depth (z / w) of a view-space point at distance d in front of the camera.
float MatrixTestDepthAt(const Matrix4x4f& projection, float distance)
{
    const float z = projection.Get(2, 2) * -distance + projection.Get(2, 3);
    const float w = projection.Get(3, 2) * -distance + projection.Get(3, 3);
    return z / w;
}

Matrix4x4f MatrixTestPerspective()
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.5f, 100.0f);
    return m;
}

bool MatrixTestBitEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}
} // namespace

struct ProjectionDepthCase
{
    bool reversedZ;
    float nearDepth;
    float farDepth;
};

class GfxDeviceProjectionDepth : public testing::TestWithParam<ProjectionDepthCase>
{
};

TEST_P(GfxDeviceProjectionDepth, MapsNearAndFarToTheDeviceRange)
{
    const ProjectionDepthCase c = GetParam();
    MatrixTestCapsScope caps(false, c.reversedZ);
    RecordingGfxDevice device;
    Matrix4x4f m = MatrixTestPerspective();
    ASSERT_NEAR(MatrixTestDepthAt(m, 0.5f), -1.0f, 1e-5f); // the input convention: [-1, 1]
    device.AdjustProjectionMatrixForDevice(m, false, false);
    EXPECT_NEAR(MatrixTestDepthAt(m, 0.5f), c.nearDepth, 1e-5f);
    EXPECT_NEAR(MatrixTestDepthAt(m, 100.0f), c.farDepth, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Depth, GfxDeviceProjectionDepth,
                         testing::Values(ProjectionDepthCase{false, 0.0f, 1.0f}, ProjectionDepthCase{true, 1.0f, 0.0f}));

TEST(GfxDeviceProjection, KeepingTheDepthRangeLeavesTheMatrixOrNegatesDepthWhenReversed)
{
    for (bool reversed : {false, true})
    {
        MatrixTestCapsScope caps(true, reversed);
        RecordingGfxDevice device;
        const Matrix4x4f original = MatrixTestPerspective();
        Matrix4x4f m = original;
        device.AdjustProjectionMatrixForDevice(m, true, true); // flip is ignored when the range is kept
        for (int i = 0; i < 16; ++i)
        {
            const bool depthRow = (i % 4) == 2;
            const float expected = reversed && depthRow ? -original.m_Data[i] : original.m_Data[i];
            EXPECT_EQ(m.m_Data[i], expected) << "element " << i << " reversed " << reversed;
        }
    }
}

TEST(GfxDeviceProjection, FlipTwiceNegatesOnceAndUnflipRestoresExactly)
{
    MatrixTestCapsScope caps(false, false);
    RecordingGfxDevice device;
    device.SetProjectionMatrix(MatrixTestPerspective());
    const Matrix4x4f unflipped = device.GetDeviceProjectionMatrix();

    device.SetFlipProjectionY(true);
    device.SetFlipProjectionY(true);
    const Matrix4x4f flipped = device.GetDeviceProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(flipped.m_Data[i], (i % 4) == 1 ? -unflipped.m_Data[i] : unflipped.m_Data[i]) << i;
    EXPECT_EQ(device.GetBuiltinMatrices().projectionSign, -1.0f);

    device.SetFlipProjectionY(false);
    EXPECT_TRUE(MatrixTestBitEqual(device.GetDeviceProjectionMatrix(), unflipped));
    EXPECT_EQ(device.GetBuiltinMatrices().projectionSign, 1.0f);
    // The caller's matrix is never touched by the flip.
    EXPECT_TRUE(MatrixTestBitEqual(device.GetProjectionMatrix(), MatrixTestPerspective()));
}

TEST(GfxDeviceProjection, ProjectionSetWhileFlippedIsTheFlippedConversion)
{
    MatrixTestCapsScope caps(false, false);
    RecordingGfxDevice plain;
    plain.SetProjectionMatrix(MatrixTestPerspective());
    RecordingGfxDevice flipped;
    flipped.SetFlipProjectionY(true);
    flipped.SetProjectionMatrix(MatrixTestPerspective());
    for (int i = 0; i < 16; ++i)
    {
        const float expected = (i % 4) == 1 ? -plain.GetDeviceProjectionMatrix().m_Data[i]
                                            : plain.GetDeviceProjectionMatrix().m_Data[i];
        EXPECT_EQ(flipped.GetDeviceProjectionMatrix().m_Data[i], expected) << i;
    }
}

TEST(GfxDeviceProjection, ViewProjectionWaitsForUpdateAfterANewProjection)
{
    MatrixTestCapsScope caps(false, false);
    RecordingGfxDevice device;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, -3.0f));
    device.SetViewMatrix(view);
    const Matrix4x4f before = device.GetBuiltinMatrices().viewProjectionMatrix;
    device.SetProjectionMatrix(MatrixTestPerspective());
    EXPECT_TRUE(MatrixTestBitEqual(device.GetBuiltinMatrices().viewProjectionMatrix, before));
    EXPECT_NE(device.GetBuiltinMatricesChanged() & kGfxBuiltinProjectionChanged, 0u);

    device.UpdateViewProjectionMatrix();
    const Matrix4x4f expected = device.GetDeviceProjectionMatrix() * view;
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetBuiltinMatrices().viewProjectionMatrix, expected, 1e-5f));
}

TEST(GfxDeviceProjection, ViewMatrixResetsWorldAndWorldViewFollows)
{
    RecordingGfxDevice device;
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    device.SetWorldMatrix(world);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    device.SetViewMatrix(view);
    EXPECT_TRUE(MatrixTestBitEqual(device.GetWorldMatrix(), Matrix4x4f()));
    EXPECT_TRUE(MatrixTestBitEqual(device.GetWorldViewMatrix(), view));
    EXPECT_NEAR(device.GetBuiltinMatrices().inverseViewMatrix.Get(2, 3), 10.0f, 1e-6f);

    device.SetWorldMatrix(world); // world-view is recomputed once stale
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetWorldViewMatrix(), view * world, 1e-6f));
}

TEST(GfxDeviceProjection, SaveAndRestoreBringBackMatricesFlagsAndDirtyState)
{
    MatrixTestCapsScope caps(false, false);
    RecordingGfxDevice device;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(4.0f, 0.0f, 0.0f));
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(MatrixTestPerspective());
    device.UpdateViewProjectionMatrix();
    device.ClearStateDirty();
    GfxDeviceState saved;
    device.SaveState(saved);

    device.SetFlipProjectionY(true);
    device.SetViewMatrix(Matrix4x4f());
    device.InvalidateState();
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    device.SetProjectionMatrix(ortho);

    device.RestoreState(saved);
    EXPECT_TRUE(MatrixTestBitEqual(device.GetViewMatrix(), view));
    EXPECT_TRUE(MatrixTestBitEqual(device.GetProjectionMatrix(), MatrixTestPerspective()));
    EXPECT_TRUE(MatrixTestBitEqual(device.GetDeviceProjectionMatrix(), saved.builtins.deviceProjectionMatrix));
    EXPECT_TRUE(MatrixTestBitEqual(device.GetBuiltinMatrices().viewProjectionMatrix,
                                   saved.builtins.viewProjectionMatrix));
    EXPECT_FALSE(device.GetStateValues().flipProjectionY);
    EXPECT_FALSE(device.IsStateDirty());

    RecordingGfxDevice copy;
    copy.CopyStateFrom(device);
    EXPECT_TRUE(MatrixTestBitEqual(copy.GetDeviceProjectionMatrix(), device.GetDeviceProjectionMatrix()));
    EXPECT_TRUE(MatrixTestBitEqual(copy.GetViewMatrix(), view));
}

TEST(GfxDeviceProjection, WorldMatrixTypeBitTwoDrivesTheNegativeScaleWinding)
{
    RecordingGfxDevice device;
    device.SetWorldMatrixAndType(Matrix4x4f(), 4);
    EXPECT_TRUE(device.GetNegativeScaleWinding());
    device.SetWorldMatrixAndType(Matrix4x4f(), 0);
    EXPECT_FALSE(device.GetNegativeScaleWinding());
    EXPECT_EQ(device.RecordsNamed("SetNegativeScaleWinding"),
              (std::vector<std::string>{"SetNegativeScaleWinding(true)", "SetNegativeScaleWinding(false)"}));
}
