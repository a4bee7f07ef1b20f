// Class and method lookups by name: the only bridge operations that log. The generated class
// proxies and the class tables call them once per script domain and cache what they find, so they
// favour clarity over speed (linear walks over method lists).
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/TempAllocation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "kits/aotrun/Aotrun.h"

namespace
{
// Written while the script runtime manager wakes and is destroyed, on the main thread, before and
// after the lookups that read it.
ScriptingAssemblyClassLookup s_assemblyLookup = nullptr;

ScriptingClassPtr ScriptingLookups_FindNested(ScriptingClassPtr outer, const char* name)
{
    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    ScriptingClassGetNestedTypes(outer, nested);
    for (ScriptingClassPtr klass : nested)
        if (std::strcmp(ScriptingClassGetName(klass), name) == 0)
            return klass;
    return nullptr;
}

// "Outer/Inner/Deeper": the first segment by assembly, each following one among the nested classes
// of the class found so far. An empty last segment (a path ending in '/') leaves the outer class.
ScriptingClassPtr ScriptingLookups_FindByPath(const char* assemblyName, const char* nameSpace,
                                              const char* path)
{
    const size_t length = std::strlen(path);
    TempAllocation scratch(length + 1);
    char* segments = scratch.As<char>();
    std::memcpy(segments, path, length + 1);

    char* segment = segments;
    char* slash = std::strchr(segment, '/');
    *slash = '\0';
    ScriptingClassPtr current = ScriptingClassFromAssembly(assemblyName, nameSpace, segment);
    while (current != nullptr && slash != nullptr)
    {
        segment = slash + 1;
        slash = std::strchr(segment, '/');
        if (slash != nullptr)
            *slash = '\0';
        if (*segment == '\0')
            continue;
        current = ScriptingLookups_FindNested(current, segment);
    }
    return current;
}
} // namespace

void SetScriptingAssemblyLookup(ScriptingAssemblyClassLookup lookup)
{
    s_assemblyLookup = lookup;
}

ScriptingClassPtr ScriptingClassFromAssembly(const char* assemblyName, const char* nameSpace,
                                             const char* className)
{
    if (assemblyName == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    if (std::strcmp(assemblyName, "mscorlib.dll") == 0)
        return aotrun::ClassFromName(aotrun::GetCorlib(), nameSpace, className);
    if (s_assemblyLookup != nullptr)
        return s_assemblyLookup(assemblyName, nameSpace, className);
    aotrun::Image* image = aotrun::DomainOpenAssembly(aotrun::GetDomain(), assemblyName);
    return image != nullptr ? aotrun::ClassFromName(image, nameSpace, className) : nullptr;
}

ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* className)
{
    if (className == nullptr)
        return nullptr;
    if (std::strchr(className, '/') == nullptr)
        return ScriptingClassFromAssembly(assemblyName, nameSpace, className);
    return ScriptingLookups_FindByPath(assemblyName, nameSpace, className);
}

ScriptingClassPtr RequireScriptingClass(const char* assemblyName, const char* nameSpace,
                                        const char* className)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyName, nameSpace, className);
    if (klass == nullptr)
        LOG_ERROR("Unable to find type [%s]%s.%s", assemblyName, nameSpace, className);
    return klass;
}

ScriptingMethodPtr FindScriptingClassMethod(const char* assemblyName, const char* nameSpace,
                                            const char* className, const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyName, nameSpace, className);
    return klass != nullptr ? ScriptingFindMethodByName(klass, methodName) : nullptr;
}

ScriptingMethodPtr RequireScriptingClassMethod(const char* assemblyName, const char* nameSpace,
                                               const char* className, const char* methodName)
{
    ScriptingMethodPtr method = FindScriptingClassMethod(assemblyName, nameSpace, className, methodName);
    if (method == nullptr)
        LOG_ERROR("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace, className);
    return method;
}

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    if (image == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    return aotrun::ClassFromName(image, nameSpace, name);
}

ScriptingMethodPtr ScriptingFindMethod(ScriptingClassPtr klass, const char* name, int paramCount,
                                       UInt32 flags)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    return aotrun::FindMethod(klass, name, paramCount, flags);
}

ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* name)
{
    return ScriptingFindMethod(klass, name, -1, 0);
}

ScriptingMethodPtr ScriptingFindMethodOfClass(ScriptingClassPtr klass, const char* name)
{
    return ScriptingFindMethodByName(klass, name);
}

ScriptingMethodPtr ScriptingFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, UInt32 flags)
{
    // The search itself walks the base classes unless flag 8 keeps it to the one class.
    return ScriptingFindMethod(klass, name, -1, flags);
}

ScriptingMethodPtr ScriptingFindMethodBetween(const char* name, ScriptingClassPtr klass,
                                              ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr && current != stopClass;
         current = ScriptingClassGetParent(current))
    {
        if (ScriptingMethodPtr method = ScriptingFindMethod(current, name, -1, kScriptingMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

ScriptingClassPtr ScriptingFindNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        if (current == stopClass || !ScriptingClassIsGenericDefinition(current))
            return current;
    }
    return stopClass;
}
