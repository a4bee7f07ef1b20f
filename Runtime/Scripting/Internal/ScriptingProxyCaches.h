// The proxies' descriptions and caches, for the proxy code and its tests: the registration order,
// the lookup key of each proxy and the cache it fills.
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// Which field records a proxy keeps beside its class.
enum class ScriptingProxyFields : UInt8
{
    None,
    GUIContent, // m_Text, m_Image, m_Tooltip
    Object,     // m_CachedPtr
};

struct ScriptingProxyInfo
{
    const char* assemblyName;
    const char* nameSpace;
    const char* enclosingClass; // "" for a top-level class
    const char* className;
    UInt8 genericArity;  // 0: not generic
    UInt8 elementSize;   // given to the array creation; informational
    ScriptingProxyFields fields;
};

struct ScriptingProxyCache
{
    ScriptingClassPtr klass = nullptr;
    ManagedObjectHandle array; // strong on an empty array of klass while klass is set
};

UInt32 GetScriptingProxyCount();
const ScriptingProxyInfo& GetScriptingProxyInfo(UInt32 index);
const ScriptingProxyCache& GetScriptingProxyCache(UInt32 index);
