// PropertyName (a property named by the CRC-32 of its text; a null text is id 0) and the Profiler's
// memory figures.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
struct PropertyName
{
    AOTRUN_CLASS(PropertyName, void)
    int32_t id = 0;
    static PropertyName FromString(aotrun::String* name);
    static PropertyName FromInt(int32_t id) { return PropertyName{id}; }
    static bool op_Equality(PropertyName a, PropertyName b) { return a.id == b.id; }
    static bool op_Inequality(PropertyName a, PropertyName b) { return a.id != b.id; }
    bool Equals(aotrun::Object* other) const; // only a boxed PropertyName of the same id
    int32_t GetHashCode() const { return id; }
    aotrun::String* ToString() const; // "PropertyName(<id>)"
};

namespace Profiling
{
class Profiler : public aotrun::Object
{
    AOTRUN_CLASS(Profiler, aotrun::Object)
    static int64_t get_usedHeapSizeLong();
    static int64_t GetScriptHeapSizeLong();
    static int64_t GetScriptUsedSizeLong();
    static int64_t GetTotalAllocatedMemoryLong();
    static int64_t GetTotalReservedMemoryLong();
    static int64_t GetTotalUnusedReservedMemoryLong();
    static int64_t GetAllocatedMemoryForGraphicsDriver();
};
} // namespace Profiling
} // namespace kovraengine
