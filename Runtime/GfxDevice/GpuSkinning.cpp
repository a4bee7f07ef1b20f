#include "Runtime/GfxDevice/GpuSkinning.h"

#include <mutex>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
const GfxComputeServices* s_ComputeServices = nullptr;
// Plain process-wide handles: the skinning slots run on whichever single thread drives the device.
void* s_SkinningShader = nullptr;
void* s_BlendShapeShader = nullptr;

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
            s_PropertyIDs[i] = s_ComputeServices->propertyNameID(kGpuSkinningPropertyNames[i]);
    });
}

void* GpuSkinning_Shader(void*& handle, const char* name)
{
    if (handle == nullptr)
        handle = s_ComputeServices->loadBuiltinComputeShader(name);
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

void GpuSkinning_SetInt(void* shader, int property, int value)
{
    s_ComputeServices->setValueParam(shader, s_PropertyIDs[property], 4, &value);
}
} // namespace

void SetGfxComputeServices(const GfxComputeServices* services)
{
    s_ComputeServices = services;
}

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
    if (s_ComputeServices == nullptr)
        return;
    void* shader = GpuSkinning_Shader(s_SkinningShader, "Internal-Skinning.compute");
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
    const int kernel = GetSkinningKernel(bonesPerVertex, channels);
    s_ComputeServices->setBufferParam(shader, kernel, s_PropertyIDs[kSkinBones], GpuSkinning_ComputeID(bones));
    s_ComputeServices->setBufferParam(shader, kernel, s_PropertyIDs[kSkinSourceVBO],
                                      GpuSkinning_ComputeID(source.sourceVertexBuffer));
    s_ComputeServices->setBufferParam(shader, kernel, s_PropertyIDs[kSkinSourceSkin],
                                      GpuSkinning_ComputeID(source.skinBuffer));
    s_ComputeServices->setBufferParam(shader, kernel, s_PropertyIDs[kSkinVertsOut], GpuSkinning_ComputeID(destination));
    s_ComputeServices->dispatch(shader, kernel, GetSkinningGroupCount(vertexCount), 1, 1);
}

void GfxDevice::ApplyBlendShapesOnGPU(GfxBuffer* vertices, GfxBuffer* blendShapeVertices, int firstVertex,
                                      int vertexCount, UInt32 channels, float weight)
{
    if (s_ComputeServices == nullptr)
        return;
    void* shader = GpuSkinning_Shader(s_BlendShapeShader, "Internal-BlendShape.compute");
    if (shader == nullptr)
        return;
    GpuSkinning_InitProperties();
    if (!GpuSkinning_ChannelsValid(channels) || vertexCount == 0)
        return;
    GpuSkinning_SetInt(shader, kBlendFirstVert, firstVertex);
    GpuSkinning_SetInt(shader, kBlendVertCount, vertexCount);
    s_ComputeServices->setValueParam(shader, s_PropertyIDs[kBlendWeight], 4, &weight);
    const int kernel = (channels & kGpuSkinNormals) && (channels & kGpuSkinTangents) ? 2 : int((channels >> 1) & 1);
    s_ComputeServices->setBufferParam(shader, kernel, s_PropertyIDs[kBlendVertices], GpuSkinning_ComputeID(vertices));
    s_ComputeServices->setBufferParam(shader, kernel, s_PropertyIDs[kBlendShapeVertices],
                                      GpuSkinning_ComputeID(blendShapeVertices));
    s_ComputeServices->dispatch(shader, kernel, GetSkinningGroupCount(vertexCount), 1, 1);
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
