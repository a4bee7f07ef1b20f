#include "Runtime/GfxDevice/GpuSkinning.h"

#include <mutex>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderingServices.h"

namespace
{
// Plain process-wide handles: the skinning slots run on whichever single thread drives the device.
ComputeShader* s_SkinningShader = nullptr;
ComputeShader* s_BlendShapeShader = nullptr;

enum GpuSkinningProperty
{
    kSkinBones,
    kSkinSourceVBO,
    kSkinSourceSkin,
    kSkinVertsOut,
    kSkinVertCount,
    kBlendVertices,
    kBlendShapeVertices,
    kBlendFirstVert,
    kBlendVertCount,
    kBlendWeight,
    kGpuSkinningPropertyCount
};
const char* const kGpuSkinningPropertyNames[kGpuSkinningPropertyCount] = {
    "g_mBones",          "g_SourceVBO",          "g_SourceSkin", "g_MeshVertsOut", "g_VertCount",
    "inOutMeshVertices", "inBlendShapeVertices", "g_FirstVert",  "g_VertCount",    "g_Weight",
};
int s_PropertyIDs[kGpuSkinningPropertyCount];
std::once_flag s_PropertyOnce;

void GpuSkinning_InitProperties()
{
    std::call_once(s_PropertyOnce, [] {
        for (int i = 0; i < kGpuSkinningPropertyCount; ++i)
            s_PropertyIDs[i] = GetRenderingServices().GetPropertyNameID(kGpuSkinningPropertyNames[i]);
    });
}

ComputeShader* GpuSkinning_Shader(ComputeShader*& handle, const char* name)
{
    if (handle == nullptr)
        handle = GetRenderingServices().LoadBuiltinComputeShader(name);
    return handle;
}

// Positions required; normals and tangents optional; nothing else.
bool GpuSkinning_ChannelsValid(UInt32 channels)
{
    return (channels & ~UInt32(kGpuSkinNormals | kGpuSkinTangents)) == kGpuSkinPositions;
}

UInt32 GpuSkinning_ComputeID(const GfxBuffer* buffer)
{
    return buffer != nullptr ? buffer->desc.computeID : 0;
}

void GpuSkinning_SetInt(ComputeShader* shader, int property, int value)
{
    GetRenderingServices().SetComputeValue(shader, s_PropertyIDs[property], &value, 4);
}

void GpuSkinning_Dispatch(ComputeShader* shader, int kernel, int vertexCount)
{
    ShaderPassContext context;
    GetRenderingServices().Dispatch(shader, kernel, GetSkinningGroupCount(vertexCount), 1, 1, context);
}
} // namespace

void ForgetGpuSkinningShaders()
{
    s_SkinningShader = nullptr;
    s_BlendShapeShader = nullptr;
}

int GetSkinningKernel(int bonesPerVertex, UInt32 channels)
{
    return (bonesPerVertex >> 1) * 4 + static_cast<int>((channels >> 1) & 3);
}

int GetSkinningGroupCount(int vertexCount)
{
    return (vertexCount + 63) / 64;
}

void GfxDevice::SkinOnGPU(const SkinSourceBuffers& source, const void*, GfxBuffer* bones, GfxBuffer* destination,
                          int vertexCount, int bonesPerVertex, UInt32 channels)
{
    ComputeShader* shader = GpuSkinning_Shader(s_SkinningShader, "Internal-Skinning.compute");
    if (shader == nullptr)
        return;
    GpuSkinning_InitProperties();
    if (!GpuSkinning_ChannelsValid(channels))
        return;
    // Other bone counts would pick the kernel of a neighbouring count and read the influences with
    // the wrong layout.
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        LOG_ERROR("SkinOnGPU: %d bones per vertex; only 1, 2 and 4 have kernels", bonesPerVertex);
        return;
    }
    GpuSkinning_SetInt(shader, kSkinVertCount, vertexCount);
    RenderingServices& services = GetRenderingServices();
    const int kernel = GetSkinningKernel(bonesPerVertex, channels);
    services.SetComputeBuffer(shader, kernel, s_PropertyIDs[kSkinBones], GpuSkinning_ComputeID(bones));
    services.SetComputeBuffer(shader, kernel, s_PropertyIDs[kSkinSourceVBO],
                      GpuSkinning_ComputeID(source.sourceVertexBuffer));
    services.SetComputeBuffer(shader, kernel, s_PropertyIDs[kSkinSourceSkin],
                      GpuSkinning_ComputeID(source.skinBuffer));
    services.SetComputeBuffer(shader, kernel, s_PropertyIDs[kSkinVertsOut], GpuSkinning_ComputeID(destination));
    GpuSkinning_Dispatch(shader, kernel, vertexCount);
}

void GfxDevice::ApplyBlendShapesOnGPU(GfxBuffer* vertices, GfxBuffer* blendShapeVertices, int firstVertex,
                                      int vertexCount, UInt32 channels, float weight)
{
    ComputeShader* shader = GpuSkinning_Shader(s_BlendShapeShader, "Internal-BlendShape.compute");
    if (shader == nullptr)
        return;
    GpuSkinning_InitProperties();
    if (!GpuSkinning_ChannelsValid(channels) || vertexCount == 0)
        return;
    GpuSkinning_SetInt(shader, kBlendFirstVert, firstVertex);
    GpuSkinning_SetInt(shader, kBlendVertCount, vertexCount);
    RenderingServices& services = GetRenderingServices();
    services.SetComputeValue(shader, s_PropertyIDs[kBlendWeight], &weight, 4);
    const int kernel = (channels & kGpuSkinNormals) && (channels & kGpuSkinTangents) ? 2 : int((channels >> 1) & 1);
    services.SetComputeBuffer(shader, kernel, s_PropertyIDs[kBlendVertices], GpuSkinning_ComputeID(vertices));
    services.SetComputeBuffer(shader, kernel, s_PropertyIDs[kBlendShapeVertices],
                      GpuSkinning_ComputeID(blendShapeVertices));
    GpuSkinning_Dispatch(shader, kernel, vertexCount);
}

void GfxDevice::UpdateSkinBoneBuffer(GfxBuffer* bones, SkinPoseData* pose)
{
    if (pose == nullptr)
        return;
    if (pose->fence.IsSet())
        WaitForFence(pose->fence);
    if (bones != nullptr && pose->matrices != nullptr)
        UpdateBuffer(bones, pose->matrices, static_cast<size_t>(pose->boneCount) * 64, 0);
    // The caller handed over one reference; acquire-release so the freeing thread sees every write.
    if (pose->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelId label = pose->label;
        pose->~SkinPoseData();
        FreeMemory(pose, label);
    }
}

void GfxDevice::UpdateBuffer(GfxBuffer*, const void*, size_t, size_t) {}
