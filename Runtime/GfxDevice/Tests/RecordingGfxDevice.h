// Test support: a device that executes nothing. Every slot appends one canonical record
// ("Name(arg, ...)") and then does what the base does; slots without a base body answer a neutral
// value. Pointers print as stable ordinals (#1, #2, ... in order of first appearance) so records can
// be compared across runs. State objects and read-back of what was set come from TestDeviceStates.
#pragma once
#include <memory>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/AsyncTextureRequests.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/Tests/TestDeviceStates.h"

class RecordingGfxDeviceSlots : public GfxThreadableDevice
{
public:
#define KOVRA_GFX_RECORD_RETURN_BASE(returnType, name, arguments) return GfxDevice::name arguments;
#define KOVRA_GFX_RECORD_RETURN_PURE(returnType, name, arguments) return NeutralAnswer<returnType>();
#define KOVRA_GFX_SLOT(slot, kind, returnType, name, parameters, arguments)                                  \
    returnType name parameters override                                                                      \
    {                                                                                                         \
        BeginRecord(#name);                                                                                   \
        RecordArguments arguments;                                                                            \
        EndRecord();                                                                                          \
        KOVRA_GFX_RECORD_RETURN_##kind(returnType, name, arguments)                                                     \
    }
#include "Runtime/GfxDevice/GfxDeviceSlots.def"
#undef KOVRA_GFX_SLOT
#undef KOVRA_GFX_RECORD_RETURN_PURE
#undef KOVRA_GFX_RECORD_RETURN_BASE

    // Reads of state (viewport, scissor, flags) are recorded like every other call.
    static constexpr bool kLogsStateReads = true;

    const std::vector<std::string>& Records() const { return m_Records; }
    void ClearRecords() { m_Records.clear(); }
    // Records whose name (the text before '(') is name.
    std::vector<std::string> RecordsNamed(const char* name) const;
    // The stable ordinal of a pointer (assigning one on first sight); 0 for null.
    int Ordinal(const void* pointer);

protected:
    template <class T>
    static T NeutralAnswer()
    {
        if constexpr (!std::is_void_v<T>)
            return T{};
    }

private:
    void BeginRecord(const char* name);
    void EndRecord();
    void RecordArguments() {}
    template <class First, class... Rest>
    void RecordArguments(const First& first, const Rest&... rest)
    {
        AppendArgument(first);
        RecordArguments(rest...);
    }

    void AppendSeparator();
    void AppendArgument(bool value);
    void AppendArgument(int value);
    void AppendArgument(UInt32 value);
    void AppendArgument(UInt64 value);
    void AppendArgument(float value);
    void AppendArgument(ShaderType value) { AppendArgument(static_cast<int>(value)); }
    void AppendArgument(const char* text);
    void AppendArgument(const Matrix4x4f& matrix);
    void AppendArgument(const RectInt& rect);
    void AppendArgument(const JobFence& fence);
    void AppendArgument(const RenderTargetSetup& setup);
    void AppendArgument(const RenderPassSetup& setup);
    void AppendArgument(const GfxDeviceState& state);
    void AppendArgument(const GfxDevice& device) { AppendPointer(&device); }
    void AppendBytes(const void* data, size_t size);
    void AppendPointer(const void* pointer);
    template <class T>
    void AppendArgument(T* pointer)
    {
        if constexpr (std::is_function_v<T>)
            AppendArgument(pointer != nullptr ? "function" : "null");
        else
            AppendPointer(pointer);
    }
    template <class T>
    void AppendArgument(const T& description)
        requires std::is_trivially_copyable_v<T> && std::is_class_v<T>
    {
        AppendBytes(&description, sizeof(T));
    }

    std::vector<std::string> m_Records;
    std::string m_Current;
    bool m_FirstArgument = true;
    std::unordered_map<const void*, int> m_Ordinals;
};

class RecordingGfxDevice : public TestDeviceStates<RecordingGfxDeviceSlots>
{
public:
    RecordingGfxDevice() = default;
    ~RecordingGfxDevice() override;

    void SetNegativeScaleWinding(bool negative) override;
    // Records, then refuses as every threadable device does.
    void SetShadersMainThread(const ShaderPassData* pass, const ShaderPropertySheet* sheet,
                              const GpuProgramParameters* parameters) override;
    bool GetNegativeScaleWinding() const { return m_NegativeScale; }

    // Surface records: colour and depth records differ in size, as on real devices.
    static constexpr size_t kColourRecordSize = sizeof(RenderSurfaceBase) + 16;
    static constexpr size_t kDepthRecordSize = sizeof(RenderSurfaceBase) + 8;
    size_t GetRenderSurfaceRecordSize(bool colour) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    void SetFailPlatformSurfaces(bool fail) { m_FailPlatformSurfaces = fail; }
    const RenderTargetSetup& GetLastRenderTargets() const { return m_LastTargets; }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    // The active targets are the last setup activated.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    using GfxDevice::SetBackBufferRecords;

    // Read-back answers a known pattern instead of pixels: the pixel at target position (x, y) is
    // {x, y, x ^ y, 255}, each colour the low byte; rows run bottom-up from y0. A rectangle without
    // area or a null destination reads nothing (false).
    bool ReadbackImageRGBA32(int x0, int y0, int x1, int y1, UInt8* rgba) override;

    // Buffer windows map into memory of desc.size bytes kept per buffer; a window past the end
    // is refused (null), as a device refuses to map outside its storage.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    // Buffers are owned by the device until DeleteBuffer; initial data lands in BufferMemory.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* initialData, UInt32 flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    std::vector<UInt8>& BufferMemory(GfxBuffer* buffer);

private:
    bool m_NegativeScale = false;
    bool m_FailPlatformSurfaces = false;
    RenderTargetSetup m_LastTargets;
    std::unordered_map<const GfxBuffer*, std::vector<UInt8>> m_BufferMemory;
};
