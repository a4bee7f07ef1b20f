// Whether and how this device draws instances, and the per-pass layout of the instanced constant
// buffers: which buffers hold one struct per instance, how many instances one draw may take, which
// properties vary per instance and which the pass uses as shared values only.
#pragma once
#include <atomic>

#include "Runtime/GfxDevice/InstancedProperties.h"

class GfxDevice;
class GpuProgramParameters;
struct JobFence;
struct GraphicsCaps;

enum InstancingSupportBits : UInt32
{
    kInstancingSupported = 1u << 0,
    // An instanced buffer takes its instance count from its size (layouts start in dynamic mode).
    kInstancingDynamicCount = 1u << 1,
    // Dynamic counts round up to 32 instances and buffer sizes to 2048 bytes.
    kInstancingRoundedCount = 1u << 2,
    // Dynamic buffers are sized exactly for the instance count.
    kInstancingExactSize = 1u << 3,
};

// A constant buffer added with this mode holds one struct per instance.
inline constexpr int kInstancedConstantBufferMode = 1;
inline constexpr int kInstancingStageCount = 6;

UInt32 GetInstancingSupportFlags();
UInt32 GetInstancingMaxConstantBufferSize();
UInt32 GetInstancingMaxDynamicInstances();
// Recomputes the flags and limits from the capabilities and the device's renderer number.
void ComputeInstancingSupport(const GraphicsCaps& caps, SInt32 renderer);
// The capabilities-ready callback (reads the current device's renderer, none without a device).
void OnGraphicsCapsReadyForInstancing();
void RegisterInstancingCallbacks();
void UnregisterInstancingCallbacks();

bool IsInstancingSupported();
bool IsInstanceCountRoundedTo32();
bool IsInstancedShaderVariantSupported();

// Mode 1 instancing, mode 2 procedural instancing, anything else neither, in the first word of a
// keyword set (the built-in keywords of ShaderPassContext.h).
void SetInstancingKeywords(UInt64& builtinKeywords, int mode);

// What keeps an instanced draw's shared values alive while its fill jobs run (the render-node
// queue of a renderer batch, the sheet holder of an array draw). The fill reads its fallback sheet.
class InstancingOwner
{
public:
    virtual ~InstancingOwner() = default;
    virtual const ShaderPropertySheet& GetFallbackSheet() const = 0;
    // A fill job that reads the owner's data was scheduled: the owner keeps that data until the
    // fence completes.
    virtual void AddJobFence(const JobFence&) {}
    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the owner (with delete) when the last reference goes.
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    mutable std::atomic<int> m_RefCount{1};
};

enum InstancingPropertyKind : UInt32
{
    kInstancingPropertyScalar = 0,
    kInstancingPropertyVector = 1,
    kInstancingPropertyMatrix = 2,
    kInstancingPropertyShared = 3, // used by the pass, not per instance
};

// lastPropertyOfBuffer of a buffer without records.
inline constexpr UInt32 kNoInstancedRecord = 0xFFFFFFFFu;

struct InstancingProperty
{
    FastPropertyName name;
    UInt32 kind = kInstancingPropertyShared;
};

struct InstancingLayout
{
    UInt8 dynamicCount = 0;
    SInt32 maxInstances = -1; // -1: the pass cannot be drawn instanced
    UInt32 builtinMask = 0;   // bit r: built-in row r occurs
    InstancingOwner* owner = nullptr; // set by the caller before drawing; not owned by the layout
    dynamic_array<InstancingProperty> propertyKinds; // sorted by name, one per name
    dynamic_array<UInt64> buffers;                   // name | declared size << 32, per instanced buffer
    dynamic_array<UInt32> lastPropertyOfBuffer;      // per buffer the record whose element ends last, or kNoInstancedRecord
    InstancedPropertyLayout properties;
};

// Rebuilds the layout from the programs of a pass (null stages are skipped).
void SetupInstancingLayout(InstancingLayout& layout, const GpuProgramParameters* const* stages, int stageCount);

// Buffer memory for one draw of up to maxInstances instances.
struct InstancingBuffers
{
    dynamic_array<UInt64> keys{kMemTempAlloc};
    dynamic_array<void*> data{kMemTempAlloc};
    dynamic_array<size_t> sizes{kMemTempAlloc};
};

// Sizes each buffer for count instances, tells the device new declared sizes in dynamic mode and
// takes writable memory from the device. False (nothing asked of the device) for a count of 0 or
// above the layout's maxInstances.
bool PrepareInstancingBuffers(const InstancingLayout& layout, GfxDevice& device, UInt32 count,
                              InstancingBuffers& out);

// True when a per-object sheet can be drawn instanced with this layout.
bool CanInstanceSheet(const InstancingLayout& layout, const ShaderPropertySheet& sheet);

// The name draws set to the first instance of their window (plus 0.5).
FastPropertyName GetBaseInstanceIDName();
