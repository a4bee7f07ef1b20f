// Records that callers hand to the device and the device releases, and the process-wide services
// the device's default bodies reach: the native-texture registry, the loaded plug-ins' event
// callbacks and the asynchronous upload queue of the texture side.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct AsyncUploadCommandHandle;

// Drops one reference of a plain shared record {label, refCount, ...}; the last one runs destroy
// (when given) on the contents, then destroys and frees the record with the label stored in it.
template <class Record>
void ReleaseLabelledRecord(Record* record, void (*destroy)(Record*))
{
    if (record == nullptr || record->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = record->label;
    if (destroy != nullptr)
        destroy(record);
    record->~Record();
    FreeMemory(record, label);
}

// Image data shared with the device while an upload is queued: whoever drops the last reference
// destroys the image data and frees the record with the label stored in it.
struct GfxSharedTextureData
{
    MemLabelId label;
    std::atomic<SInt32> refCount{1};
    void (*destroyImageData)(GfxSharedTextureData* data) = nullptr;
};
void ReleaseGfxSharedTextureData(GfxSharedTextureData* data);

// The argument block of one asynchronous device command. Derived blocks carry the command's data;
// the last Release runs the virtual destructor and frees the block with its label, so blocks are
// allocated with AllocateMemory(label) and placement new.
class GfxDeviceAsyncCommandArg
{
public:
    explicit GfxDeviceAsyncCommandArg(MemLabelId memLabel) : label(memLabel) {}
    virtual ~GfxDeviceAsyncCommandArg() = default;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    MemLabelId label;
    std::atomic<SInt32> refCount{1};
    GfxDevice* device = nullptr; // the device executing the command; set before the callback runs
};
typedef void (*GfxAsyncCommandFunc)(GfxDeviceAsyncCommandArg* arg, void* userData);

// The eight bytes of upload settings the texture side passes through the device untouched.
struct GfxAsyncUploadSettings
{
    UInt8 bytes[8] = {};
};

// The texture side's upload queue; the device's default bodies run it with the device. Until it is
// installed there is nothing queued and the upload operations do nothing.
struct GfxAsyncUploadQueue
{
    void (*timeSlice)(GfxDevice& device, int timeSliceMs, const GfxAsyncUploadSettings* settings);
    void (*waitForCommand)(GfxDevice& device, const AsyncUploadCommandHandle& command,
                           const GfxAsyncUploadSettings* settings);
};
void SetGfxAsyncUploadQueue(const GfxAsyncUploadQueue* queue);

// The native-texture registry: native handles by texture ID, in pages of 1024 created on first
// store. IDs of 2^20 and more are refused with an error. Written on the device thread.
inline constexpr UInt32 kTextureRegistryMaxID = (1u << 20) - 1;
void SetRegisteredNativeTexture(TextureID id, void* native);
void* GetRegisteredNativeTexture(TextureID id);
// Frees every page (the device's destruction at shutdown).
void ClearNativeTextureRegistry();

// The loaded native plug-ins' rendering-event callbacks, called by IssuePluginEventToLoadedPlugins.
typedef void (*LoadedPluginEventFunc)(int eventId);
void RegisterLoadedPluginEventCallback(LoadedPluginEventFunc callback);
void UnregisterLoadedPluginEventCallback(LoadedPluginEventFunc callback);
// Nothing before a device exists; otherwise each callback runs bracketed by BeforePluginEvent and
// AfterPluginEvent of the real device, under the list's lock.
void IssuePluginEventToLoadedPlugins(int eventId);
