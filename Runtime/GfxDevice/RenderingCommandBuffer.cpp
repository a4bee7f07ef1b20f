// Command buffer objects, camera-event lists, the dispatch at an event and the per-run state.
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr size_t kCommandBufferAlignment = 64;

const dynamic_array<RenderingCommandBuffer*>& CommandBuffer_NoBuffers()
{
    static const dynamic_array<RenderingCommandBuffer*> s_none(kMemDynamicArray);
    return s_none;
}

const dynamic_array<SInt32>& CommandBuffer_NoFlags()
{
    static const dynamic_array<SInt32> s_none(kMemDynamicArray);
    return s_none;
}
} // namespace

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label) : m_Label(label), m_CommandLabel(label) {}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& source)
    : m_Label(label)
{
    if (source.m_CommandCapacity != 0)
    {
        m_Commands = static_cast<UInt8*>(
            KOVRA_MALLOC_ALIGNED(source.m_Label, source.m_CommandCapacity, kCommandBufferAlignment));
        m_CommandCapacity = source.m_CommandCapacity;
        m_CommandSize = source.m_CommandSize;
        if (m_CommandSize != 0)
            std::memcpy(m_Commands, source.m_Commands, m_CommandSize);
    }
    // The command memory keeps the source's label so that freeing it matches its allocation.
    m_CommandLabel = source.m_CommandLabel;
    RenderingServices& services = GetRenderingServices();
    for (ShaderPropertySheet* sheet : source.m_PropertySheets)
    {
        if (sheet != nullptr)
            services.AddSheetReference(sheet);
        m_PropertySheets.push_back(sheet);
    }
    for (const CommandBufferDrawEntry& entry : source.m_DrawEntries)
        m_DrawEntries.push_back(entry);
    for (SInt32 id : source.m_TextureIDs)
        m_TextureIDs.push_back(id);
    for (SInt32 id : source.m_MaterialIDs)
        m_MaterialIDs.push_back(id);
    for (SInt32 id : source.m_RenderTextureIDs)
        m_RenderTextureIDs.push_back(id);
    m_Cleared = source.m_Cleared;
    m_Name = source.m_Name;
    for (GPUFence* fence : source.m_Fences)
    {
        if (fence != nullptr)
            AddGPUFenceReference(fence);
        m_Fences.push_back(fence);
    }
    m_RecorderWord = source.m_RecorderWord;
    m_CameraFlag = source.m_CameraFlag;
    m_QueueType = kCommandBufferGraphicsQueue;
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
    if (m_Commands != nullptr)
        KOVRA_FREE(m_CommandLabel, m_Commands);
}

void RenderingCommandBuffer::Clear()
{
    m_CommandSize = 0;
    m_DrawEntries.clear();
    RenderingServices& services = GetRenderingServices();
    for (ShaderPropertySheet* sheet : m_PropertySheets)
    {
        if (sheet != nullptr)
            services.ReleaseSheet(sheet);
    }
    m_PropertySheets.clear();
    m_TextureIDs.clear();
    m_MaterialIDs.clear();
    m_RenderTextureIDs.clear();
    for (GPUFence* fence : m_Fences)
    {
        if (fence != nullptr)
            ReleaseGPUFenceReference(fence);
    }
    m_Fences.clear();
    for (ScriptCallbackHandle& callback : m_ScriptCallbacks)
        services.ReleaseScriptCallback(callback);
    m_ScriptCallbacks.clear();
    m_Cleared = 1;
}

void RenderingCommandBuffer::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelId label = m_Label;
        KOVRA_DELETE(this, label);
    }
}

void RenderingCommandBuffer::SetCommands(const void* bytes, size_t size)
{
    if (size > m_CommandCapacity)
    {
        if (m_Commands != nullptr)
            KOVRA_FREE(m_CommandLabel, m_Commands);
        m_CommandLabel = m_Label;
        m_Commands = static_cast<UInt8*>(KOVRA_MALLOC_ALIGNED(m_CommandLabel, size, kCommandBufferAlignment));
        m_CommandCapacity = size;
    }
    if (size != 0)
        std::memcpy(m_Commands, bytes, size);
    m_CommandSize = size;
}

// --- Camera-event lists ---------------------------------------------------------------------------

CommandBufferEventLists::CommandBufferEventLists(int eventCount) : m_EventCount(eventCount < 0 ? 0 : eventCount)
{
    m_Buffers = static_cast<dynamic_array<RenderingCommandBuffer*>*>(KOVRA_MALLOC(
        kMemDynamicArray, sizeof(dynamic_array<RenderingCommandBuffer*>) * size_t(m_EventCount ? m_EventCount : 1)));
    m_Flags = static_cast<dynamic_array<SInt32>*>(
        KOVRA_MALLOC(kMemDynamicArray, sizeof(dynamic_array<SInt32>) * size_t(m_EventCount ? m_EventCount : 1)));
    for (int i = 0; i < m_EventCount; ++i)
    {
        new (&m_Buffers[i]) dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray);
        new (&m_Flags[i]) dynamic_array<SInt32>(kMemDynamicArray);
    }
}

CommandBufferEventLists::CommandBufferEventLists(CommandBufferEventLists& source)
    : CommandBufferEventLists(source.m_EventCount)
{
    for (int event = 0; event < m_EventCount; ++event)
    {
        dynamic_array<RenderingCommandBuffer*>& sourceBuffers = source.m_Buffers[event];
        for (size_t i = 0; i < sourceBuffers.size(); ++i)
        {
            m_Buffers[event].push_back(sourceBuffers[i]);
            m_Flags[event].push_back(source.m_Flags[event][i]);
        }
        // The objects move to the copy with their references; the source continues with duplicates.
        for (RenderingCommandBuffer*& buffer : sourceBuffers)
        {
            if (buffer == nullptr)
                continue;
            const MemLabelId label = buffer->GetMemoryLabel();
            buffer = KOVRA_NEW(RenderingCommandBuffer, label)(label, *buffer);
        }
    }
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    ClearAll();
    for (int i = 0; i < m_EventCount; ++i)
    {
        m_Buffers[i].~dynamic_array();
        m_Flags[i].~dynamic_array();
    }
    KOVRA_FREE(kMemDynamicArray, m_Buffers);
    KOVRA_FREE(kMemDynamicArray, m_Flags);
}

bool CommandBufferEventLists::AddBuffer(int event, RenderingCommandBuffer* buffer, SInt32 flags)
{
    if (event < 0 || event >= m_EventCount || buffer == nullptr)
    {
        LOG_ERROR("Command buffer event %d is not a camera event (0 to %d); buffer not attached", event,
                  m_EventCount - 1);
        return false;
    }
    buffer->AddReference();
    m_Buffers[event].push_back(buffer);
    m_Flags[event].push_back(flags);
    return true;
}

void CommandBufferEventLists::ClearEvent(int event)
{
    if (event < 0 || event >= m_EventCount)
        return;
    for (RenderingCommandBuffer* buffer : m_Buffers[event])
    {
        if (buffer != nullptr)
            buffer->Release();
    }
    m_Buffers[event].clear();
    m_Buffers[event].shrink_to_fit();
    m_Flags[event].clear();
    m_Flags[event].shrink_to_fit();
}

void CommandBufferEventLists::ClearAll()
{
    for (int event = 0; event < m_EventCount; ++event)
        ClearEvent(event);
}

const dynamic_array<RenderingCommandBuffer*>& CommandBufferEventLists::GetBuffersAtEvent(int event) const
{
    return event >= 0 && event < m_EventCount ? m_Buffers[event] : CommandBuffer_NoBuffers();
}

const dynamic_array<SInt32>& CommandBufferEventLists::GetFlagsAtEvent(int event) const
{
    return event >= 0 && event < m_EventCount ? m_Flags[event] : CommandBuffer_NoFlags();
}

size_t CommandBufferEventLists::GetTotalBufferCount() const
{
    size_t total = 0;
    for (int event = 0; event < m_EventCount; ++event)
        total += m_Buffers[event].size();
    return total;
}

void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue,
                          UInt32 noRestore, dynamic_array<TempRTPair>* pairs, SInt32 queueType,
                          Texture* builtinTarget)
{
    CommandBufferState* state = CreateCommandBufferState(buffer, queue, pairs, builtinTarget);
    ExecuteCommands(buffer, context, queue, *state, noRestore, queueType);
    DestroyCommandBufferState(state);
}

void ExecuteCommandBuffersAtEvent(const CommandBufferEventLists& lists, int event, UInt32 mask,
                                  ShaderPassContext& context, RenderNodeQueue& queue)
{
    const dynamic_array<RenderingCommandBuffer*>& buffers = lists.GetBuffersAtEvent(event);
    const dynamic_array<SInt32>& flags = lists.GetFlagsAtEvent(event);
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        RenderingCommandBuffer* buffer = buffers[i];
        if (buffer == nullptr || (UInt32(flags[i]) & mask) == 0)
            continue;
        if (buffer->m_QueueType != kCommandBufferGraphicsQueue)
        {
            // The async queue's work must not start before the graphics work submitted so far.
            if (GPUFencePool* pool = GetGPUFencePool())
            {
                if (GPUFence* fence = AcquireGPUFence(pool))
                {
                    GfxDevice& device = GetGfxDevice();
                    device.InsertGPUFence(fence, 1);
                    device.SetActiveComputeQueue(buffer->m_QueueType);
                    device.WaitOnGPUFence(fence, 0);
                }
            }
        }
        ExecuteCommandBuffer(*buffer, context, queue, 0, nullptr, buffer->m_QueueType, nullptr);
    }
}
