#include "script-api/core/PropertyName.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/StringFormat.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(PropertyName, kCoreModuleAssembly, "KovraEngine", "PropertyName")
void PropertyName::Describe(aotrun::ClassBuilder<PropertyName>& builder)
{
    builder.Field("id", &PropertyName::id);
    builder.Method<&PropertyName::FromString>("op_Implicit");
    builder.Method<&PropertyName::FromInt>("op_Implicit");
    builder.Method<&PropertyName::op_Equality>("op_Equality");
    builder.Method<&PropertyName::op_Inequality>("op_Inequality");
    builder.Method<&PropertyName::Equals>("Equals");
    builder.Method<&PropertyName::GetHashCode>("GetHashCode");
    builder.Method<&PropertyName::ToString>("ToString");
}

aotrun::String* PropertyName::ToString() const
{
    auto* args = aotrun::Array<aotrun::Object*>::New(1);
    (*args)[0] = aotrun::BoxOf(id);
    return EngineStringFormat(aotrun::Str("PropertyName({0})"), args);
}

PropertyName PropertyName::FromString(aotrun::String* name)
{
    PropertyName result;
    KOVRA_ICALL(void (*)(aotrun::String*, PropertyName*),
                "KovraEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,KovraEngine.PropertyName&)")(
        name, &result);
    return result;
}

bool PropertyName::Equals(aotrun::Object* other) const
{
    if (other == nullptr || aotrun::ObjectGetClass(other) != PropertyName::StaticClass())
        return false;
    return static_cast<const PropertyName*>(aotrun::ObjectUnbox(other))->id == id;
}

namespace Profiling
{
AOTRUN_REGISTER_CLASS(Profiler, kCoreModuleAssembly, "KovraEngine.Profiling", "Profiler")
void Profiler::Describe(aotrun::ClassBuilder<Profiler>& builder)
{
    builder.Method<&Profiler::get_usedHeapSizeLong>("get_usedHeapSizeLong");
    builder.Method<&Profiler::GetScriptHeapSizeLong>("GetScriptHeapSizeLong");
    builder.Method<&Profiler::GetScriptUsedSizeLong>("GetScriptUsedSizeLong");
    builder.Method<&Profiler::GetTotalAllocatedMemoryLong>("GetTotalAllocatedMemoryLong");
    builder.Method<&Profiler::GetTotalReservedMemoryLong>("GetTotalReservedMemoryLong");
    builder.Method<&Profiler::GetTotalUnusedReservedMemoryLong>("GetTotalUnusedReservedMemoryLong");
    builder.Method<&Profiler::GetAllocatedMemoryForGraphicsDriver>("GetAllocatedMemoryForGraphicsDriver");
}

#define KOVRA_PROFILER_FIGURE(Name)                                                                          \
    int64_t Profiler::Name()                                                                                 \
    {                                                                                                        \
        return KOVRA_ICALL(int64_t (*)(), "KovraEngine.Profiling.Profiler::" #Name "()")();                  \
    }
KOVRA_PROFILER_FIGURE(get_usedHeapSizeLong)
KOVRA_PROFILER_FIGURE(GetScriptHeapSizeLong)
KOVRA_PROFILER_FIGURE(GetScriptUsedSizeLong)
KOVRA_PROFILER_FIGURE(GetTotalAllocatedMemoryLong)
KOVRA_PROFILER_FIGURE(GetTotalReservedMemoryLong)
KOVRA_PROFILER_FIGURE(GetTotalUnusedReservedMemoryLong)
KOVRA_PROFILER_FIGURE(GetAllocatedMemoryForGraphicsDriver)
#undef KOVRA_PROFILER_FIGURE
} // namespace Profiling
} // namespace kovraengine
