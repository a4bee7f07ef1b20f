// What the next compute dispatch binds (UpdateComputeResources): textures, samplers, constant
// buffers and buffers. Each list is `count` entries spread over parallel arrays; an array may be
// null only while its list is empty. A null record binds nothing, like one whose lists are empty.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ComputeTextureBindings
{
    UInt32 count = 0;
    const UInt32* bindPoints = nullptr;
    const TextureID* textures = nullptr;
    const UInt32* mipLevels = nullptr;
    const UInt32* samplerBindPoints = nullptr; // the sampler slot the texture is read through
};

struct ComputeSamplerBindings
{
    UInt32 count = 0;
    const UInt32* bindPoints = nullptr;
    const UInt32* samplers = nullptr; // packed sampler settings
};

struct ComputeConstantBufferBindings
{
    UInt32 count = 0;
    const UInt32* bindPoints = nullptr;
    const UInt32* sizes = nullptr;
    // Buffers made by the same device's CreateComputeConstantBuffers.
    const ComputeBufferHandle* buffers = nullptr;
};

// Access bits of a bound buffer.
enum ComputeBufferAccess : UInt8
{
    kComputeBufferRead = 1,
    kComputeBufferWrite = 2,
};

struct ComputeBufferBindings
{
    UInt32 count = 0;
    const UInt32* bindPoints = nullptr;
    const UInt32* bufferIDs = nullptr; // compute buffer identifiers
    const UInt32* counterBindPoints = nullptr;
    const UInt8* access = nullptr; // ComputeBufferAccess bits
    const UInt32* strides = nullptr;
    const UInt64* offsets = nullptr; // byte offset of the bound range
};

struct ComputeResourceBindings
{
    ComputeTextureBindings textures;
    ComputeSamplerBindings samplers;
    ComputeConstantBufferBindings constantBuffers;
    ComputeBufferBindings buffers;
};
