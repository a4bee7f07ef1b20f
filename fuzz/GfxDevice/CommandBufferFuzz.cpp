// Runs arbitrary bytes as the commands of a buffer with small resource tables, once on the
// graphics queue and once as an async-compute buffer, against a device that executes nothing and
// services whose objects are inert records. Every read must stay inside the bytes and the tables.
#include <cstdint>
#include <type_traits>

#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace
{
template <class T>
T CommandBufferFuzz_Neutral()
{
    if constexpr (!std::is_void_v<T>)
        return T{};
}

class CommandBufferFuzzDevice : public GfxThreadableDevice
{
public:
#define KOVRA_GFX_FUZZ_PURE(returnType, name, parameters)                                                    \
    returnType name parameters override { return CommandBufferFuzz_Neutral<returnType>(); }
#define KOVRA_GFX_FUZZ_BASE(returnType, name, parameters)
#define KOVRA_GFX_SLOT(slot, kind, returnType, name, parameters, arguments)                                  \
    KOVRA_GFX_FUZZ_##kind(returnType, name, parameters)
#include "Runtime/GfxDevice/GfxDeviceSlots.def"
#undef KOVRA_GFX_SLOT
#undef KOVRA_GFX_FUZZ_BASE
#undef KOVRA_GFX_FUZZ_PURE
};

// Every non-zero instance ID names one inert object; surfaces exist so target commands go deep.
struct CommandBufferFuzzObject
{
    RenderSurfaceBase colour;
    RenderSurfaceBase depth;
};

class CommandBufferFuzzServices : public RenderingServices
{
public:
    Texture* FindTexture(SInt32 id) override { return id != 0 ? As<Texture>() : nullptr; }
    Texture* FindRenderTexture(SInt32 id) override { return id != 0 ? As<Texture>() : nullptr; }
    Material* FindMaterial(SInt32 id) override { return id != 0 ? As<Material>() : nullptr; }
    ComputeShader* FindComputeShader(SInt32 id) override { return id != 0 ? As<ComputeShader>() : nullptr; }
    Shader* GetMaterialShader(Material*) override { return As<Shader>(); }
    SharedMaterialData* AcquireSharedMaterialData(Material*) override { return As<SharedMaterialData>(); }
    int GetActivePassCount(Shader*) override { return 2; }
    int ApplyPass(Shader*, int pass, SharedMaterialData*, ShaderPassContext&, void*) override { return pass; }
    int AddRendererNode(RenderNodeQueue&, SInt32 id) override { return id > 0 ? 0 : -2; }
    int AddMeshNode(RenderNodeQueue&, SInt32) override { return 1; }
    bool IsMesh(SInt32 id) override { return id != 0; }
    void GetNodeSubMeshes(RenderNodeQueue&, int, int* first, int* count) override
    {
        *first = 1;
        *count = 2;
    }
    bool PrepareNodeMesh(RenderNodeQueue&, int, int, int, PreparedMeshDraw*) override { return true; }
    Texture* GetCreated(Texture* texture) override { return texture; }
    Texture* GetActiveRenderTexture(int index) override { return index == 0 ? As<Texture>() : nullptr; }
    RenderSurfaceHandle GetColorSurface(Texture*) override { return &m_Object.colour; }
    RenderSurfaceHandle GetDepthSurface(Texture*) override { return &m_Object.depth; }
    bool HasDepthFormat(Texture*) override { return true; }
    bool IsRandomWriteEnabled(Texture*) override { return true; }
    Texture* GetTempBuffer(const TempRenderTextureDesc&) override { return As<Texture>(); }
    bool HasCurrentCamera() override { return true; }
    Texture* GetCameraBuiltinRenderTexture(int type) override { return type % 2 == 0 ? As<Texture>() : nullptr; }

private:
    template <class T>
    T* As()
    {
        return reinterpret_cast<T*>(&m_Object);
    }
    CommandBufferFuzzObject m_Object;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CommandBufferFuzzDevice s_device;
    static CommandBufferFuzzServices s_services;
    SetGfxDevice(&s_device);
    SetRenderingServices(&s_services);

    RenderingCommandBuffer buffer(kMemDefault);
    buffer.m_Name = "Fuzz";
    buffer.SetCommands(data, size);
    buffer.m_MaterialIDs.push_back(1);
    buffer.m_MaterialIDs.push_back(0);
    buffer.m_TextureIDs.push_back(2);
    buffer.m_TextureIDs.push_back(0);
    buffer.m_RenderTextureIDs.push_back(3);
    buffer.m_RenderTextureIDs.push_back(0);
    buffer.m_PropertySheets.push_back(nullptr);
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{4, 0, 0, 1});
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{0, 5, 1, 0});
    buffer.m_ScriptCallbacks.push_back(ScriptCallbackHandle{});

    ShaderPassContext context;
    RenderNodeQueue queue; // the services stand for the nodes
    for (SInt32 queueType : {kCommandBufferGraphicsQueue, 0})
        ExecuteCommandBuffer(buffer, context, queue, 0, nullptr, queueType, nullptr);

    SetRenderingServices(nullptr);
    SetGfxDevice(nullptr);
    return 0;
}
