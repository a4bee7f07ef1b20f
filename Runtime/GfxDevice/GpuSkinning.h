// GPU skinning and blend shapes on compute: the base device's bodies of SkinOnGPU,
// ApplyBlendShapesOnGPU and UpdateSkinBoneBuffer, run by every device unchanged. They drive two
// built-in compute shaders ("Internal-Skinning.compute": 12 kernels, 3 bone counts x 4 channel sets;
// "Internal-BlendShape.compute": 3 kernels), both in thread groups of 64 along x. The shader
// subsystem installs the compute services; the shaders are loaded on first use and a failed load
// is tried again by the next call.
#pragma once
#include <atomic>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

struct GfxBuffer;
class Matrix4x4f;

// The mesh's skinning input.
struct SkinSourceBuffers
{
    GfxBuffer* sourceVertexBuffer = nullptr; // the undeformed vertices
    void* reserved = nullptr;
    GfxBuffer* skinBuffer = nullptr; // per-vertex bone influences
};

// A shared bone pose computed by a job; the holder that drops the last reference frees the record
// with its own label.
struct SkinPoseData
{
    MemLabelId label;
    std::atomic<SInt32> refCount{1};
    const Matrix4x4f* matrices = nullptr; // boneCount matrices of 64 bytes
    UInt64 boneCount = 0;
    JobFence fence; // the job that fills the matrices; empty when none
};

// Bits of the channels argument: positions are required.
enum GpuSkinningChannels : UInt32
{
    kGpuSkinPositions = 0x1,
    kGpuSkinNormals = 0x2,
    kGpuSkinTangents = 0x4,
};

// The skinning bodies load their compute shaders, set their values and dispatch through the
// installed rendering services (RenderingServices.h); buffers are bound by the compute ID of their
// description. Without services nothing is dispatched.

// Graphics shutdown unloads the built-in resources: the cached shaders must be forgotten with them.
void ForgetGpuSkinningShaders();

// The kernel of "Internal-Skinning.compute" for a bone count (1, 2 or 4) and a channel set.
int GetSkinningKernel(int bonesPerVertex, UInt32 channels);
// Thread groups of 64 for a vertex count (signed division, as the dispatch takes it).
int GetSkinningGroupCount(int vertexCount);
