#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Jobs/JobTypes.h"

std::vector<std::string> RecordingGfxDeviceSlots::RecordsNamed(const char* name) const
{
    std::vector<std::string> out;
    const size_t length = std::strlen(name);
    for (const std::string& record : m_Records)
        if (record.compare(0, length, name) == 0 && record.size() > length && record[length] == '(')
            out.push_back(record);
    return out;
}

int RecordingGfxDeviceSlots::Ordinal(const void* pointer)
{
    if (pointer == nullptr)
        return 0;
    auto found = m_Ordinals.find(pointer);
    if (found != m_Ordinals.end())
        return found->second;
    const int ordinal = static_cast<int>(m_Ordinals.size()) + 1;
    m_Ordinals.emplace(pointer, ordinal);
    return ordinal;
}

void RecordingGfxDeviceSlots::BeginRecord(const char* name)
{
    m_Current = name;
    m_Current += '(';
    m_FirstArgument = true;
}

void RecordingGfxDeviceSlots::EndRecord()
{
    m_Current += ')';
    m_Records.push_back(m_Current);
}

void RecordingGfxDeviceSlots::AppendSeparator()
{
    if (!m_FirstArgument)
        m_Current += ", ";
    m_FirstArgument = false;
}

void RecordingGfxDeviceSlots::AppendArgument(bool value)
{
    AppendSeparator();
    m_Current += value ? "true" : "false";
}

void RecordingGfxDeviceSlots::AppendArgument(int value)
{
    AppendSeparator();
    m_Current += std::to_string(value);
}

void RecordingGfxDeviceSlots::AppendArgument(UInt32 value)
{
    AppendSeparator();
    m_Current += std::to_string(value);
}

void RecordingGfxDeviceSlots::AppendArgument(UInt64 value)
{
    AppendSeparator();
    m_Current += std::to_string(value);
}

void RecordingGfxDeviceSlots::AppendArgument(float value)
{
    AppendSeparator();
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    m_Current += text;
}

void RecordingGfxDeviceSlots::AppendArgument(const char* text)
{
    AppendSeparator();
    if (text == nullptr)
    {
        m_Current += "null";
        return;
    }
    m_Current += '"';
    m_Current += text;
    m_Current += '"';
}

void RecordingGfxDeviceSlots::AppendArgument(const Matrix4x4f& matrix)
{
    AppendSeparator();
    m_Current += '[';
    for (int i = 0; i < 16; ++i)
    {
        char text[32];
        std::snprintf(text, sizeof(text), i == 0 ? "%g" : " %g", static_cast<double>(matrix.m_Data[i]));
        m_Current += text;
    }
    m_Current += ']';
}

void RecordingGfxDeviceSlots::AppendArgument(const RectInt& rect)
{
    AppendSeparator();
    char text[64];
    std::snprintf(text, sizeof(text), "{%d %d %d %d}", rect.x, rect.y, rect.width, rect.height);
    m_Current += text;
}

void RecordingGfxDeviceSlots::AppendArgument(const JobFence& fence)
{
    AppendSeparator();
    m_Current += fence.IsSet() ? "fence" : "nofence";
}

// Targets print as "colours|depth|loads|stores|depth actions|face mip slice flags", surfaces by ordinal.
void RecordingGfxDeviceSlots::AppendArgument(const RenderTargetSetup& setup)
{
    AppendSeparator();
    std::string text;
    for (int i = 0; i < setup.colourCount && i < 8; ++i)
        text += (i ? " #" : "#") + std::to_string(Ordinal(setup.colour[i]));
    text += "|depth #" + std::to_string(Ordinal(setup.depth)) + "|load";
    for (int i = 0; i < setup.colourCount && i < 8; ++i)
        text += " " + std::to_string(setup.colourLoadAction[i]);
    text += "|store";
    for (int i = 0; i < setup.colourCount && i < 8; ++i)
        text += " " + std::to_string(setup.colourStoreAction[i]);
    text += "|depth " + std::to_string(setup.depthLoadAction) + " " + std::to_string(setup.depthStoreAction);
    text += "|" + std::to_string(setup.cubeFace) + " " + std::to_string(setup.mipLevel) + " " +
            std::to_string(setup.depthSlice) + " " + std::to_string(setup.flags);
    m_Current += text;
}

void RecordingGfxDeviceSlots::AppendArgument(const RenderPassSetup& setup)
{
    AppendSeparator();
    m_Current += std::to_string(setup.attachments.size()) + " attachments, " +
                 std::to_string(setup.subPasses.size()) + " subpasses, depth " +
                 std::to_string(setup.depthAttachmentIndex);
}

// A saved state prints as its address: its contents are the device's own matrices and values.
void RecordingGfxDeviceSlots::AppendArgument(const GfxDeviceState& state)
{
    AppendPointer(&state);
}

void RecordingGfxDeviceSlots::AppendBytes(const void* data, size_t size)
{
    AppendSeparator();
    static const char kHex[] = "0123456789abcdef";
    const UInt8* bytes = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        m_Current += kHex[bytes[i] >> 4];
        m_Current += kHex[bytes[i] & 15];
    }
}

void RecordingGfxDeviceSlots::AppendPointer(const void* pointer)
{
    AppendSeparator();
    const int ordinal = Ordinal(pointer);
    m_Current += ordinal == 0 ? std::string("null") : "#" + std::to_string(ordinal);
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    ReleaseDeviceResources();
}

void RecordingGfxDevice::SetNegativeScaleWinding(bool negative)
{
    RecordingGfxDeviceSlots::SetNegativeScaleWinding(negative);
    m_NegativeScale = negative;
}

void RecordingGfxDevice::SetShadersMainThread(const ShaderPassData* pass, const ShaderPropertySheet* sheet,
                                              const GpuProgramParameters* parameters)
{
    RecordingGfxDeviceSlots::SetShadersMainThread(pass, sheet, parameters);
    GfxThreadableDevice::SetShadersMainThread(pass, sheet, parameters);
}

size_t RecordingGfxDevice::GetRenderSurfaceRecordSize(bool colour)
{
    RecordingGfxDeviceSlots::GetRenderSurfaceRecordSize(colour);
    return colour ? kColourRecordSize : kDepthRecordSize;
}

bool RecordingGfxDevice::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    RecordingGfxDeviceSlots::CreateColorSurfacePlatform(surface, format);
    return !m_FailPlatformSurfaces;
}

bool RecordingGfxDevice::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    RecordingGfxDeviceSlots::CreateDepthSurfacePlatform(surface, format);
    return !m_FailPlatformSurfaces;
}

void RecordingGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    RecordingGfxDeviceSlots::SetRenderTargetsImpl(setup);
    m_LastTargets = setup;
}

RenderSurfaceHandle RecordingGfxDevice::GetActiveRenderColorSurface(int index)
{
    RecordingGfxDeviceSlots::GetActiveRenderColorSurface(index);
    return index >= 0 && index < m_LastTargets.colourCount && index < 8 ? m_LastTargets.colour[index] : nullptr;
}

RenderSurfaceHandle RecordingGfxDevice::GetActiveRenderDepthSurface()
{
    RecordingGfxDeviceSlots::GetActiveRenderDepthSurface();
    return m_LastTargets.depth;
}

int RecordingGfxDevice::GetActiveRenderTargetCount()
{
    RecordingGfxDeviceSlots::GetActiveRenderTargetCount();
    return m_LastTargets.colourCount;
}

bool RecordingGfxDevice::ReadbackImageRGBA32(int x0, int y0, int x1, int y1, UInt8* rgba)
{
    RecordingGfxDeviceSlots::ReadbackImageRGBA32(x0, y0, x1, y1, rgba);
    if (rgba == nullptr || x1 <= x0 || y1 <= y0)
        return false;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            *rgba++ = static_cast<UInt8>(x);
            *rgba++ = static_cast<UInt8>(y);
            *rgba++ = static_cast<UInt8>(x ^ y);
            *rgba++ = 255;
        }
    }
    return true;
}

std::vector<UInt8>& RecordingGfxDevice::BufferMemory(GfxBuffer* buffer)
{
    std::vector<UInt8>& memory = m_BufferMemory[buffer];
    if (memory.size() != buffer->desc.size)
        memory.resize(static_cast<size_t>(buffer->desc.size));
    return memory;
}

void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    RecordingGfxDeviceSlots::BeginBufferWrite(buffer, offset, size);
    if (buffer == nullptr)
        return nullptr;
    std::vector<UInt8>& memory = BufferMemory(buffer);
    if (offset > memory.size() || size > memory.size() - offset)
        return nullptr;
    return memory.data() + offset;
}

GfxBuffer* RecordingGfxDevice::CreateBuffer(const GfxBufferDesc& desc)
{
    RecordingGfxDeviceSlots::CreateBuffer(desc);
    GfxBuffer* buffer = new GfxBuffer();
    buffer->desc = desc;
    return buffer;
}

void RecordingGfxDevice::InitializeBuffer(GfxBuffer* buffer, const void* initialData, UInt32 flags)
{
    RecordingGfxDeviceSlots::InitializeBuffer(buffer, initialData, flags);
    if (buffer == nullptr)
        return;
    std::vector<UInt8>& memory = BufferMemory(buffer);
    if (initialData != nullptr && !memory.empty())
        std::memcpy(memory.data(), initialData, memory.size());
    LinkBuffer(buffer);
}

void RecordingGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    RecordingGfxDeviceSlots::DeleteBuffer(buffer);
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    m_BufferMemory.erase(buffer);
    delete buffer;
}
