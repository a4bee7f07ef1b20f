// GPU skinning and blend shapes through a recording stand-in of the compute-shader services: which
// channel sets dispatch, the kernel and group counts, the order of the values set, the retry of a
// missing shader, and the bone upload with its pose reference.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/RenderingServices.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
std::vector<std::string> s_GsCalls;
std::vector<std::string> s_GsNames;
bool s_GsShadersMissing = false;
int s_GsShaderObjects[2];

ComputeShader* GsLoad(const char* name)
{
    s_GsCalls.push_back(std::string("load ") + name);
    if (s_GsShadersMissing)
        return nullptr;
    return reinterpret_cast<ComputeShader*>(std::string(name) == "Internal-Skinning.compute" ? &s_GsShaderObjects[0]
                                                                                             : &s_GsShaderObjects[1]);
}

int GsPropertyID(const char* name)
{
    s_GsNames.push_back(name);
    return static_cast<int>(s_GsNames.size() - 1);
}

void GsSetValue(ComputeShader*, int nameID, const void* bytes, UInt32 byteCount)
{
    std::string value = s_GsNames[nameID] + "=";
    if (s_GsNames[nameID] == "g_Weight")
        value += std::to_string(*static_cast<const float*>(bytes));
    else
        value += std::to_string(*static_cast<const int*>(bytes));
    s_GsCalls.push_back(value + " (" + std::to_string(byteCount) + ")");
}

void GsSetBuffer(ComputeShader*, int kernel, int nameID, UInt32 computeID)
{
    s_GsCalls.push_back("k" + std::to_string(kernel) + " " + s_GsNames[nameID] + "=" + std::to_string(computeID));
}

// As the compute shader's own dispatch: a group count below 1 is refused with its message.
void GsDispatch(ComputeShader* shader, int kernel, int x, int y, int z)
{
    if (x < 1 || y < 1 || z < 1)
    {
        LOG_ERROR("Thread group size must be above zero");
        return;
    }
    s_GsCalls.push_back(std::string(shader == reinterpret_cast<ComputeShader*>(&s_GsShaderObjects[0]) ? "skin" : "blend") + " dispatch k" +
                        std::to_string(kernel) + " " + std::to_string(x) + "x" + std::to_string(y) + "x" +
                        std::to_string(z));
}

// The compute side of the rendering services, recorded.
class GsServices : public RenderingServices
{
public:
    ComputeShader* LoadBuiltinComputeShader(const char* name) override { return GsLoad(name); }
    SInt32 GetPropertyNameID(const char* name) override { return GsPropertyID(name); }
    void SetComputeValue(ComputeShader* shader, SInt32 nameID, const void* bytes, UInt32 byteCount) override
    {
        GsSetValue(shader, nameID, bytes, byteCount);
    }
    void SetComputeBuffer(ComputeShader* shader, int kernel, SInt32 nameID, UInt32 computeID) override
    {
        GsSetBuffer(shader, kernel, nameID, computeID);
    }
    void Dispatch(ComputeShader* shader, int kernel, int x, int y, int z, ShaderPassContext&) override
    {
        GsDispatch(shader, kernel, x, y, z);
    }
};
GsServices s_GsServices;

class GpuSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousServices = SetRenderingServices(&s_GsServices);
        ForgetGpuSkinningShaders();
        s_GsShadersMissing = false;
        bones.desc.computeID = 11;
        destination.desc.computeID = 12;
        sourceVertices.desc.computeID = 13;
        influences.desc.computeID = 14;
        source.sourceVertexBuffer = &sourceVertices;
        source.skinBuffer = &influences;
        s_GsCalls.clear();
    }
    void TearDown() override
    {
        SetRenderingServices(m_PreviousServices);
        ForgetGpuSkinningShaders();
    }
    std::vector<std::string> Dispatches() const
    {
        std::vector<std::string> out;
        for (const std::string& call : s_GsCalls)
            if (call.find("dispatch") != std::string::npos)
                out.push_back(call);
        return out;
    }

    RenderingServices* m_PreviousServices = nullptr;
    RecordingGfxDevice device;
    GfxBuffer bones, destination, sourceVertices, influences;
    SkinSourceBuffers source;
};
} // namespace

TEST_F(GpuSkinningTest, OnlyPositionChannelSetsSkin)
{
    struct ChannelCase
    {
        UInt32 channels;
        bool skins;
    };
    const ChannelCase cases[] = {{0x1, true},  {0x3, true},  {0x5, true},  {0x7, true},  {0x0, false},
                                 {0x2, false}, {0x6, false}, {0x9, false}, {0x11, false}};
    for (const ChannelCase& c : cases)
    {
        SCOPED_TRACE(c.channels);
        s_GsCalls.clear();
        device.SkinOnGPU(source, nullptr, &bones, &destination, 100, 1, c.channels);
        EXPECT_EQ(Dispatches().size(), c.skins ? 1u : 0u);
        if (!c.skins)
        {
            // The shader is asked for only until it is loaded; nothing is set.
            for (const std::string& call : s_GsCalls)
                EXPECT_EQ(call.rfind("load", 0), 0u) << call;
        }
    }
}

TEST_F(GpuSkinningTest, KernelAndGroupsFollowBonesChannelsAndVertices)
{
    struct KernelCase
    {
        int bones;
        UInt32 channels;
        int vertices;
        const char* dispatch;
    };
    const KernelCase cases[] = {
        {2, 0x7, 1000, "skin dispatch k7 16x1x1"}, {2, 0x7, 64, "skin dispatch k7 1x1x1"},
        {2, 0x7, 65, "skin dispatch k7 2x1x1"},    {1, 0x1, 1, "skin dispatch k0 1x1x1"},
        {1, 0x5, 64, "skin dispatch k2 1x1x1"},    {4, 0x3, 128, "skin dispatch k9 2x1x1"},
        {4, 0x7, 129, "skin dispatch k11 3x1x1"},
    };
    for (const KernelCase& c : cases)
    {
        SCOPED_TRACE(c.dispatch);
        s_GsCalls.clear();
        device.SkinOnGPU(source, nullptr, &bones, &destination, c.vertices, c.bones, c.channels);
        ASSERT_EQ(Dispatches(), std::vector<std::string>{c.dispatch});
    }
    s_GsCalls.clear();
    device.SkinOnGPU(source, nullptr, &bones, &destination, 1000, 2, 0x7);
    const std::vector<std::string> expected = {
        "g_VertCount=1000 (4)", "k7 g_mBones=11", "k7 g_SourceVBO=13", "k7 g_SourceSkin=14", "k7 g_MeshVertsOut=12",
        "skin dispatch k7 16x1x1",
    };
    EXPECT_EQ(s_GsCalls, expected);
}

TEST_F(GpuSkinningTest, ZeroVerticesAndBadBoneCounts)
{
    ScopedLogCapture log;
    // Skinning does not test the count: the dispatch service refuses zero groups.
    device.SkinOnGPU(source, nullptr, &bones, &destination, 0, 1, 0x1);
    EXPECT_TRUE(log.Contains("Thread group size must be above zero"));
    EXPECT_TRUE(Dispatches().empty());
    // Blend shapes return before setting anything.
    s_GsCalls.clear();
    device.ApplyBlendShapesOnGPU(&destination, &bones, 0, 0, 0x1, 1.0f);
    for (const std::string& call : s_GsCalls)
        EXPECT_EQ(call.rfind("load", 0), 0u) << call;
    // A bone count without kernels is refused instead of reading influences with the wrong layout.
    s_GsCalls.clear();
    device.SkinOnGPU(source, nullptr, &bones, &destination, 10, 3, 0x1);
    EXPECT_TRUE(log.Contains("3 bones per vertex"));
    EXPECT_TRUE(Dispatches().empty());
}

TEST_F(GpuSkinningTest, BlendShapeKernelsAndValueOrder)
{
    struct BlendCase
    {
        UInt32 channels;
        int kernel;
    };
    const BlendCase cases[] = {{0x1, 0}, {0x5, 0}, {0x3, 1}, {0x7, 2}};
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.channels);
        s_GsCalls.clear();
        device.ApplyBlendShapesOnGPU(&destination, &bones, 5, 70, c.channels, 0.25f);
        const std::string k = "k" + std::to_string(c.kernel);
        std::vector<std::string> expected = {
            "g_FirstVert=5 (4)", "g_VertCount=70 (4)", "g_Weight=" + std::to_string(0.25f) + " (4)",
            k + " inOutMeshVertices=12", k + " inBlendShapeVertices=11", "blend dispatch " + k + " 2x1x1",
        };
        if (c.channels == 0x1)
            expected.insert(expected.begin(), "load Internal-BlendShape.compute");
        EXPECT_EQ(s_GsCalls, expected);
    }
}

TEST_F(GpuSkinningTest, MissingShaderIsAskedForOnEveryCall)
{
    s_GsShadersMissing = true;
    device.SkinOnGPU(source, nullptr, &bones, &destination, 10, 1, 0x1);
    device.SkinOnGPU(source, nullptr, &bones, &destination, 10, 1, 0x1);
    EXPECT_EQ(s_GsCalls, (std::vector<std::string>{"load Internal-Skinning.compute", "load Internal-Skinning.compute"}));
    // Once it exists it is loaded once and kept.
    s_GsShadersMissing = false;
    s_GsCalls.clear();
    device.SkinOnGPU(source, nullptr, &bones, &destination, 10, 1, 0x1);
    device.SkinOnGPU(source, nullptr, &bones, &destination, 10, 1, 0x1);
    size_t loads = 0;
    for (const std::string& call : s_GsCalls)
        loads += call.rfind("load", 0) == 0;
    EXPECT_EQ(loads, 1u);
    EXPECT_EQ(Dispatches().size(), 2u);
}

namespace
{
class GsUploadDevice : public RecordingGfxDevice
{
public:
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override
    {
        RecordingGfxDevice::UpdateBuffer(buffer, data, size, offset);
        uploads.push_back({buffer, data, size, offset, *static_cast<const float*>(data)});
    }
    struct Upload
    {
        GfxBuffer* buffer;
        const void* data;
        size_t size;
        size_t offset;
        float firstValue;
    };
    std::vector<Upload> uploads;
};

struct GsPose
{
    SkinPoseData pose;
    Matrix4x4f matrices[3];
};

void GsFillPose(void* data)
{
    static_cast<GsPose*>(data)->matrices[0].m_Data[0] = 42.0f;
}
} // namespace

TEST(GpuSkinningBones, UploadWaitsForThePoseAndDropsOneReference)
{
    GsUploadDevice device;
    GfxBuffer bones;
    GsPose* shared = new (AllocateMemory(sizeof(GsPose), 16, kMemTempAlloc)) GsPose();
    shared->pose.label = kMemTempAlloc;
    shared->pose.matrices = shared->matrices;
    shared->pose.boneCount = 3;
    shared->pose.refCount = 2;
    ScheduleJob(shared->pose.fence, GsFillPose, shared);
    device.UpdateSkinBoneBuffer(&bones, &shared->pose);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].buffer, &bones);
    EXPECT_EQ(device.uploads[0].size, 192u);
    EXPECT_EQ(device.uploads[0].offset, 0u);
    EXPECT_EQ(device.uploads[0].firstValue, 42.0f) << "uploaded after the job that fills the matrices";
    EXPECT_FALSE(shared->pose.fence.IsSet());
    EXPECT_EQ(shared->pose.refCount.load(), 1) << "the other owner's reference is left";
    // The last owner's call frees the record (a leak or double free shows under the sanitizers).
    device.UpdateSkinBoneBuffer(&bones, &shared->pose);
    EXPECT_EQ(device.uploads.size(), 2u);
    device.UpdateSkinBoneBuffer(&bones, nullptr);
    EXPECT_EQ(device.uploads.size(), 2u);
}
