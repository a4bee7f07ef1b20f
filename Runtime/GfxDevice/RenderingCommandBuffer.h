// Recorded rendering commands and the lists that attach them to camera events. A buffer holds the
// command bytes (format in Internal/CommandBufferFormat.h) and the resource tables its commands
// index; cameras hold one list of buffers per camera event and run the buffers of an event at that
// point of their render loop. A CommandBufferState lives for one run: it resolves the tables into
// objects, prepares render nodes for draw entries and answers render-target lookups. Main thread
// only; reference counts are atomic because the threaded device may still hold sheets and fences.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/GfxDevice/RenderingServices.h"

struct GPUFence;

inline constexpr int kCommandBufferGraphicsQueue = 3;
inline constexpr int kCameraEventCount = 25;
inline constexpr int kBuiltinRenderTextureTypeCount = 20;

struct CommandBufferDrawEntry
{
    SInt32 rendererInstanceID = 0;
    SInt32 meshInstanceID = 0;
    SInt32 materialIndex = -1;
    UInt8 flags = 0; // bit 0: instanced draw
};
inline constexpr UInt8 kDrawEntryInstanced = 1;

class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(MemLabelId label);
    // A copy under `label`: commands, tables, name and fences (each fence and sheet gains a
    // reference); script callbacks are not copied and the copy runs on the graphics queue.
    RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // Drops every command and table entry (the command memory stays) and marks the buffer cleared.
    void Clear();
    void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero the buffer is destroyed and freed with its label (it must come from KOVRA_NEW).
    void Release();
    SInt32 GetReferenceCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // Command bytes, as a recorder (or a loader) produced them.
    void SetCommands(const void* bytes, size_t size);
    const UInt8* GetCommandData() const { return m_Commands; }
    size_t GetCommandSize() const { return m_CommandSize; }

    dynamic_array<ShaderPropertySheet*> m_PropertySheets{kMemDynamicArray}; // one reference each
    dynamic_array<CommandBufferDrawEntry> m_DrawEntries{kMemDynamicArray};
    dynamic_array<SInt32> m_TextureIDs{kMemDynamicArray};
    dynamic_array<SInt32> m_MaterialIDs{kMemDynamicArray};
    dynamic_array<SInt32> m_RenderTextureIDs{kMemDynamicArray};
    dynamic_array<GPUFence*> m_Fences{kMemDynamicArray}; // one reference each
    dynamic_array<ScriptCallbackHandle> m_ScriptCallbacks{kMemDynamicArray};
    core::string m_Name;
    SInt32 m_QueueType = kCommandBufferGraphicsQueue; // any other value: async compute
    UInt32 m_RecorderWord = 0;                         // kept for the recorder
    UInt8 m_Cleared = 0;
    UInt8 m_CameraFlag = 0;

private:
    MemLabelId m_Label;
    MemLabelId m_CommandLabel; // the label the command memory was allocated with
    std::atomic<SInt32> m_RefCount{1};
    UInt8* m_Commands = nullptr; // 64-byte aligned
    size_t m_CommandSize = 0;
    size_t m_CommandCapacity = 0;
};

// The command buffers attached to each event of one camera, with the flag word of each attachment.
class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int eventCount = kCameraEventCount);
    // The copy takes the buffer objects the source held; the source gets duplicates in their place.
    CommandBufferEventLists(CommandBufferEventLists& source);
    ~CommandBufferEventLists();
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    // Appends with one new reference. Out-of-range events are refused (false).
    bool AddBuffer(int event, RenderingCommandBuffer* buffer, SInt32 flags);
    void ClearEvent(int event);
    void ClearAll();
    // Empty for an event outside the lists.
    const dynamic_array<RenderingCommandBuffer*>& GetBuffersAtEvent(int event) const;
    const dynamic_array<SInt32>& GetFlagsAtEvent(int event) const;
    int GetEventCount() const { return m_EventCount; }
    size_t GetTotalBufferCount() const;

private:
    dynamic_array<RenderingCommandBuffer*>* m_Buffers;
    dynamic_array<SInt32>* m_Flags;
    int m_EventCount;
};

struct TempRTPair
{
    SInt32 nameID = 0;
    Texture* texture = nullptr;
};

// The short-lived resolution of one buffer for one run.
struct CommandBufferState
{
    RenderingCommandBuffer* buffer = nullptr;
    UInt8 setupForExecution = 0;
    dynamic_array<TempRTPair>* tempPairs = nullptr; // the caller's pairs, else ownTempPairs
    dynamic_array<TempRTPair> ownTempPairs{kMemDynamicArray};
    Texture* builtinTextures[kBuiltinRenderTextureTypeCount] = {};
    dynamic_array<Texture*> renderTextures{kMemDynamicArray};
    dynamic_array<Texture*> textures{kMemDynamicArray};
    dynamic_array<Material*> materials{kMemDynamicArray};
    dynamic_array<Shader*> shaders{kMemDynamicArray};
    dynamic_array<SharedMaterialData*> materialData{kMemDynamicArray}; // one reference each
    dynamic_array<SInt32> drawEntryNodes{kMemDynamicArray};            // node index or -1
};

// A render-target identifier with an instance ID (custom blits).
struct RenderTargetIdentifier
{
    SInt32 type = 0;
    SInt32 nameID = -1;
    SInt32 instanceID = 0;
};

CommandBufferState* CreateCommandBufferState(RenderingCommandBuffer& buffer, RenderNodeQueue& queue,
                                             dynamic_array<TempRTPair>* pairs, Texture* builtinTarget);
void DestroyCommandBufferState(CommandBufferState* state);

// Resolves a render-target identifier: *inOutTexture enters holding the table object and leaves
// holding the resolved texture. False (logged) when the identifier names nothing usable.
bool GetAndCheckRT(CommandBufferState& state, SInt32 type, SInt32 nameID, const char* label, Texture** inOutTexture);
TempRTPair* FindTempRTPair(CommandBufferState& state, SInt32 nameID);
Texture* ResolveIdentifierWithInstance(CommandBufferState& state, const RenderTargetIdentifier& identifier,
                                       const char* label);
// Returns every pair's texture to the pool and empties the array.
void ReleaseTempPairs(dynamic_array<TempRTPair>& pairs);

// Runs every command of the buffer (see Internal/CommandBufferFormat.h). noRestore bit 0 leaves
// the device as the commands left it; queueType other than 3 marks an async-compute buffer.
void ExecuteCommands(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue,
                     CommandBufferState& state, UInt32 noRestore, SInt32 queueType);
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue,
                          UInt32 noRestore, dynamic_array<TempRTPair>* pairs, SInt32 queueType,
                          Texture* builtinTarget);
// Runs the buffers of one event whose flag word shares a bit with the mask, in list order.
void ExecuteCommandBuffersAtEvent(const CommandBufferEventLists& lists, int event, UInt32 mask,
                                  ShaderPassContext& context, RenderNodeQueue& queue);
