// Names of the fixed labels and the run-time label registry. A run-time label's name is written
// before its identifier is published, so readers on other threads never see a half-set name.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Memory/MemoryLog.h"

namespace
{
const char* const s_fixedLabelNames[kMemLabelCount] = {
    "None",
#define KOVRA_MEM_LABEL(id, name) #name,
#include "Runtime/Core/Memory/MemoryLabels.def"
#undef KOVRA_MEM_LABEL
};

const size_t kMemLabelNameCapacity = 64;
const UInt32 kMemLabelDynamicCount = kMemLabelMaxCount - kMemLabelFirstDynamic;

char s_dynamicLabelNames[kMemLabelDynamicCount][kMemLabelNameCapacity];
std::atomic<UInt32> s_dynamicLabelsReserved{0};  // slots handed out
std::atomic<UInt32> s_dynamicLabelsPublished{0}; // slots whose names are readable
} // namespace

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier < kMemLabelCount)
        return s_fixedLabelNames[label.identifier];
    const UInt32 slot = label.identifier - kMemLabelFirstDynamic;
    if (label.identifier < kMemLabelMaxCount &&
        slot < s_dynamicLabelsPublished.load(std::memory_order_acquire))
        return s_dynamicLabelNames[slot];
    return "Unknown";
}

MemLabelId CreateMemLabel(const char* name)
{
    const UInt32 slot = s_dynamicLabelsReserved.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kMemLabelDynamicCount)
    {
        s_dynamicLabelsReserved.fetch_sub(1, std::memory_order_relaxed);
        MEMORY_LOG_ERROR(
            "Cannot create memory label '%s': all %u label identifiers are in use; using Default",
            name ? name : "", unsigned(kMemLabelMaxCount));
        return kMemDefault;
    }
    char* dst = s_dynamicLabelNames[slot];
    const size_t length = name ? strnlen(name, kMemLabelNameCapacity - 1) : 0;
    if (length)
        std::memcpy(dst, name, length);
    dst[length] = '\0';
    // Publish in slot order: a later slot waits until every earlier name is written.
    UInt32 expected = slot;
    while (!s_dynamicLabelsPublished.compare_exchange_weak(expected, slot + 1, std::memory_order_release,
                                                           std::memory_order_relaxed))
        expected = slot;
    return MemLabelId(MemLabelIdentifier(kMemLabelFirstDynamic + slot));
}
