// Native halves of KovraEngine.PropertyNameUtils and KovraEngine.Profiling.Profiler: the CRC-32 of a
// property name (the low byte of each UTF-16 unit when every unit is ASCII, else the UTF-8 bytes;
// null is 0) and the memory figures.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
void PropertyNameUtils_CUSTOM_PropertyNameFromString_Injected(ScriptingStringPtr name, SInt32* outId)
{
    if (name == nullptr)
    {
        *outId = 0;
        return;
    }
    const char16_t* units = ScriptingStringGetChars(name);
    const int length = ScriptingStringGetLength(name);
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = units[i] < 128;
    UInt32 crc = CRC32Begin();
    if (ascii)
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.resize_uninitialized(size_t(length));
        for (int i = 0; i < length; ++i)
            bytes[i] = UInt8(units[i]);
        crc = CRC32Update(crc, bytes.data(), bytes.size());
    }
    else
    {
        const core::string utf8 = ScriptingStringToCoreString(name);
        crc = CRC32Update(crc, utf8.c_str(), utf8.size());
    }
    *outId = SInt32(CRC32End(crc));
}

SInt64 Profiler_CUSTOM_GetUsedHeapSizeLong()
{
    return GetUsedHeapSize();
}
SInt64 Profiler_CUSTOM_GetScriptHeapSizeLong()
{
    return SInt64(ScriptingGCGetHeapSize());
}
SInt64 Profiler_CUSTOM_GetScriptUsedSizeLong()
{
    return SInt64(ScriptingGCGetUsedSize());
}
SInt64 Profiler_CUSTOM_GetTotalAllocatedMemoryLong()
{
    return GetTotalAllocatedMemory();
}
SInt64 Profiler_CUSTOM_GetTotalReservedMemoryLong()
{
    return GetTotalReservedMemory();
}
SInt64 Profiler_CUSTOM_GetTotalUnusedReservedMemoryLong()
{
    return GetTotalUnusedReservedMemory();
}
// This player has no graphics driver allocations of its own to report.
SInt64 Profiler_CUSTOM_GetAllocatedMemoryForGraphicsDriver()
{
    return 0;
}
} // namespace

void RegisterPropertyNameBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.PropertyNameUtils::PropertyNameFromString_Injected",
         reinterpret_cast<const void*>(&PropertyNameUtils_CUSTOM_PropertyNameFromString_Injected)},
        {"KovraEngine.Profiling.Profiler::get_usedHeapSizeLong",
         reinterpret_cast<const void*>(&Profiler_CUSTOM_GetUsedHeapSizeLong)},
        {"KovraEngine.Profiling.Profiler::GetScriptHeapSizeLong",
         reinterpret_cast<const void*>(&Profiler_CUSTOM_GetScriptHeapSizeLong)},
        {"KovraEngine.Profiling.Profiler::GetScriptUsedSizeLong",
         reinterpret_cast<const void*>(&Profiler_CUSTOM_GetScriptUsedSizeLong)},
        {"KovraEngine.Profiling.Profiler::GetTotalAllocatedMemoryLong",
         reinterpret_cast<const void*>(&Profiler_CUSTOM_GetTotalAllocatedMemoryLong)},
        {"KovraEngine.Profiling.Profiler::GetTotalReservedMemoryLong",
         reinterpret_cast<const void*>(&Profiler_CUSTOM_GetTotalReservedMemoryLong)},
        {"KovraEngine.Profiling.Profiler::GetTotalUnusedReservedMemoryLong",
         reinterpret_cast<const void*>(&Profiler_CUSTOM_GetTotalUnusedReservedMemoryLong)},
        {"KovraEngine.Profiling.Profiler::GetAllocatedMemoryForGraphicsDriver",
         reinterpret_cast<const void*>(&Profiler_CUSTOM_GetAllocatedMemoryForGraphicsDriver)},
    };
    RegisterInternalCallEntries(entries);
}
