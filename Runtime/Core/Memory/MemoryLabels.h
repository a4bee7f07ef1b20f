// Memory labels: every allocation names one, so the memory manager can account bytes per label and
// frees can be checked against the allocating label. The fixed labels come from MemoryLabels.def;
// labels created at run time take identifiers from kMemLabelFirstDynamic on.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

enum MemLabelIdentifier : UInt32
{
    kMemLabelNoneId = 0,
#define KOVRA_MEM_LABEL(id, name) kMem##name##Id = id,
#include "Runtime/Core/Memory/MemoryLabels.def"
#undef KOVRA_MEM_LABEL
    kMemLabelCount, // fixed labels are 1 .. kMemLabelCount - 1
    kMemLabelFirstDynamic = kMemLabelCount,
    kMemLabelMaxCount = 4096 // object flags keep a label in 12 bits
};

struct MemLabelId
{
    MemLabelIdentifier identifier = kMemLabelNoneId;

    constexpr MemLabelId() = default;
    constexpr explicit MemLabelId(MemLabelIdentifier id) : identifier(id) {}
    friend constexpr bool operator==(MemLabelId a, MemLabelId b) { return a.identifier == b.identifier; }
    friend constexpr bool operator!=(MemLabelId a, MemLabelId b) { return a.identifier != b.identifier; }
};
static_assert(sizeof(MemLabelId) == 4);

#define KOVRA_MEM_LABEL(id, name) inline constexpr MemLabelId kMem##name{kMem##name##Id};
#include "Runtime/Core/Memory/MemoryLabels.def"
#undef KOVRA_MEM_LABEL

// Name of a fixed or run-time label ("TempAlloc", ...); "None" for 0, "Unknown" when unassigned.
const char* GetMemLabelName(MemLabelId label);

// Creates a label at run time after the fixed ones (name cut to 63 characters). Identifiers stay
// below kMemLabelMaxCount so they fit object flags; once those run out it logs an error and
// answers kMemDefault. Any thread.
MemLabelId CreateMemLabel(const char* name);
