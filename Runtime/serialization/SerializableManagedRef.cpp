// SerializableManagedRef, the scripting hooks and ScriptingThreadStateScope (see the header).
#include "Runtime/serialization/SerializableManagedRef.h"

#include <atomic>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/Log.h"

namespace
{
std::atomic<const SerializationScriptingHooks*> s_scriptingHooks{nullptr};

core::string ManagedRef_JoinClassName(const char* nameSpace, const char* name)
{
    core::string text;
    if (nameSpace != nullptr && nameSpace[0] != 0)
    {
        text += nameSpace;
        text += ".";
    }
    if (name != nullptr)
        text += name;
    return text;
}

const char* ManagedRef_ClassName(const SerializationScriptingHooks* hooks, void* scriptClass)
{
    const char* name = hooks != nullptr && hooks->scriptingClassGetName != nullptr && scriptClass != nullptr
                           ? hooks->scriptingClassGetName(scriptClass)
                           : nullptr;
    return name != nullptr ? name : "";
}

ScriptAssetCache* ManagedRef_CacheOfScript(const SerializationScriptingHooks* hooks, Object* scriptAsset)
{
    if (hooks == nullptr || hooks->scriptAssetGetScriptCache == nullptr || !IsScriptAssetObject(scriptAsset))
        return nullptr;
    return hooks->scriptAssetGetScriptCache(scriptAsset);
}

// The ordinary dereference (may load), kept only when it is a script asset.
Object* ManagedRef_ResolveScript(SInt32 scriptInstanceID)
{
    Object* object = DereferencePPtr(scriptInstanceID);
    return IsScriptAssetObject(object) ? object : nullptr;
}
} // namespace

void SetSerializationScriptingHooks(const SerializationScriptingHooks* hooks)
{
    s_scriptingHooks.store(hooks, std::memory_order_release);
}

const SerializationScriptingHooks* GetSerializationScriptingHooks()
{
    return s_scriptingHooks.load(std::memory_order_acquire);
}

bool IsScriptAssetObject(const Object* object)
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (object == nullptr || hooks == nullptr || hooks->getScriptAssetType == nullptr)
        return false;
    const TypeDescriptor* scriptAssetType = hooks->getScriptAssetType();
    return scriptAssetType != nullptr && object->Is(scriptAssetType);
}

void* GetScriptAssetClass(Object* scriptAsset)
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    ScriptAssetCache* cache = ManagedRef_CacheOfScript(hooks, scriptAsset);
    return cache != nullptr && hooks->scriptCacheGetClass != nullptr ? hooks->scriptCacheGetClass(cache)
                                                                     : nullptr;
}

ScriptingThreadStateScope::ScriptingThreadStateScope()
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (hooks == nullptr || hooks->getThreadState == nullptr || hooks->setThreadState == nullptr)
        return;
    hooks->getThreadState(&m_First, &m_Second);
    if (m_First == nullptr)
        return;
    hooks->setThreadState(nullptr, nullptr);
    m_Hooks = hooks;
}

ScriptingThreadStateScope::~ScriptingThreadStateScope()
{
    if (m_Hooks != nullptr)
        m_Hooks->setThreadState(m_First, m_Second);
}

// ---------------------------------------------------------------------------------------------

void* SerializableManagedRef::GetScriptClass() const
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (m_ScriptCache == nullptr || hooks == nullptr || hooks->scriptCacheGetClass == nullptr)
        return nullptr;
    return hooks->scriptCacheGetClass(m_ScriptCache);
}

core::string SerializableManagedRef::GetScriptFullClassName() const
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (hooks == nullptr)
        return core::string();
    // Only a loaded script names itself: a lookup here must never start a load.
    Object* script = m_Script != 0 ? InstanceIDMapFind(m_Script) : nullptr;
    if (IsScriptAssetObject(script) && hooks->scriptAssetGetFullClassName != nullptr)
        return hooks->scriptAssetGetFullClassName(script);
    void* scriptClass = GetScriptClass();
    if (scriptClass == nullptr)
        return core::string();
    const char* nameSpace = hooks->scriptingClassGetNamespace != nullptr
                                ? hooks->scriptingClassGetNamespace(scriptClass)
                                : nullptr;
    return ManagedRef_JoinClassName(nameSpace, ManagedRef_ClassName(hooks, scriptClass));
}

SInt32 SerializableManagedRef::GetExecutionOrder() const
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (m_ScriptCache == nullptr || hooks == nullptr || hooks->scriptCacheGetExecutionOrder == nullptr)
        return 0;
    return hooks->scriptCacheGetExecutionOrder(m_ScriptCache);
}

SInt32 SerializableManagedRef::GetScriptStatus() const
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (m_ScriptCache == nullptr || hooks == nullptr || hooks->scriptCacheGetStatus == nullptr)
        return -1;
    return hooks->scriptCacheGetStatus(m_ScriptCache);
}

void SerializableManagedRef::SetScriptCache(ScriptAssetCache* cache)
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (cache == m_ScriptCache)
        return;
    // Overwriting an attached cache without releasing it would keep its count up forever.
    if (m_ScriptCache != nullptr && hooks != nullptr && hooks->releaseScriptCache != nullptr)
        hooks->releaseScriptCache(m_ScriptCache);
    m_ScriptCache = cache;
    if (cache != nullptr && hooks != nullptr && hooks->addScriptCacheReference != nullptr)
        hooks->addScriptCacheReference(cache);
}

void SerializableManagedRef::CleanupInstance(Object& owner)
{
    if (HasInstance(owner))
        SetInstance(owner, nullptr);
    if (m_ScriptCache == nullptr)
        return;
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (hooks != nullptr && hooks->releaseScriptCache != nullptr)
        hooks->releaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void SerializableManagedRef::RebuildInstance(Object& owner, void* scriptClass, void* wrapper)
{
    RebuildInstanceFromClass(owner, scriptClass, wrapper, ManagedRef_ResolveScript(m_Script));
}

bool SerializableManagedRef::CanInstantiate(Object* scriptAsset, void* scriptClass)
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    ScriptAssetCache* cache = ManagedRef_CacheOfScript(hooks, scriptAsset);
    const SInt32 status =
        cache != nullptr && hooks->scriptCacheGetStatus != nullptr ? hooks->scriptCacheGetStatus(cache) : -1;
    if (status == -2 || status >= 0)
        return true;
    if (status == -4)
        LOG_ERROR("Can not create instance of abstract class '%s'.",
                  ManagedRef_ClassName(hooks, scriptClass));
    else
        LOG_ERROR("Incompatible class %s : can't be instantiated.", ManagedRef_ClassName(hooks, scriptClass));
    return false;
}

void SerializableManagedRef::SetScript(Object& owner, SInt32 scriptInstanceID, void* wrapper)
{
    if (scriptInstanceID == m_Script)
    {
        ReportMissingScript(owner);
        return;
    }
    m_Script = AcceptScript(owner, scriptInstanceID, wrapper) ? scriptInstanceID : 0;
    RebuildInstance(owner, GetScriptAssetClass(ManagedRef_ResolveScript(m_Script)), wrapper);
}

void SerializableManagedRef::SetScriptFromClass(Object& owner, void* scriptClass, void* wrapper)
{
    if (scriptClass == nullptr)
    {
        ReportMissingScript(owner);
        return;
    }
    if (Object* script = FindScriptForClass(scriptClass))
        SetScript(owner, script->GetInstanceID(), wrapper);
    else
        RebuildInstance(owner, scriptClass, wrapper);
}

void SerializableManagedRef::CopyScriptFrom(Object& owner, const SerializableManagedRef& source)
{
    if (source.m_Script == 0)
        SetScriptFromClass(owner, source.GetScriptClass(), nullptr);
    else
        SetScript(owner, source.m_Script, nullptr);
}

Object* SerializableManagedRef::FindScriptForClass(void* scriptClass)
{
    if (scriptClass == nullptr)
    {
        LOG_ERROR("Instance couldn't be created because type was null.");
        return nullptr;
    }
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (hooks == nullptr || hooks->getScriptReferences == nullptr)
        return nullptr;
    size_t count = 0;
    const SInt32* scripts = hooks->getScriptReferences(&count);
    Object* found = nullptr;
    for (size_t i = 0; i < count && found == nullptr; ++i)
    {
        Object* script = ManagedRef_ResolveScript(scripts[i]);
        if (script != nullptr && GetScriptAssetClass(script) == scriptClass)
            found = script;
    }
    if (found == nullptr || !CanInstantiate(found, scriptClass))
        return nullptr;
    if (GetScriptAssetClass(found) == nullptr)
    {
        LOG_ERROR("Instance of %s couldn't be created. All script needs to successfully compile first!",
                  ManagedRef_ClassName(hooks, scriptClass));
        return nullptr;
    }
    return found;
}

void SerializableManagedRef::RebuildInstanceFromClass(Object& owner, void* scriptClass, void* wrapper,
                                                      Object* scriptAsset)
{
    CleanupInstance(owner);
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (m_ScriptCache == nullptr && hooks != nullptr && hooks->getOrCreateScriptCache != nullptr)
    {
        void* cacheClass = scriptClass;
        SInt32 executionOrder = 0;
        if (ScriptAssetCache* scriptCache = ManagedRef_CacheOfScript(hooks, scriptAsset))
        {
            cacheClass =
                hooks->scriptCacheGetClass != nullptr ? hooks->scriptCacheGetClass(scriptCache) : nullptr;
            executionOrder = hooks->scriptCacheGetExecutionOrder != nullptr
                                 ? hooks->scriptCacheGetExecutionOrder(scriptCache)
                                 : 0;
        }
        SetScriptCache(hooks->getOrCreateScriptCache(cacheClass, &owner, executionOrder));
    }

    const SInt32 ownerID = owner.GetInstanceID();
    if (!IsStatusAccepted(owner, GetScriptStatus()))
    {
        if (Object::IsPlayMode())
            LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, ownerID, "%s",
                             GetScriptErrorText().c_str());
        return;
    }
    void* instanceClass = GetScriptClass();
    if (instanceClass == nullptr)
        return;
    if (wrapper != nullptr)
    {
        if (hooks->getOrBindCachedScriptingObject != nullptr)
            hooks->getOrBindCachedScriptingObject(wrapper, &owner);
        return;
    }
    void* exception = nullptr;
    void* instance = hooks->scriptingObjectNewBound != nullptr
                         ? hooks->scriptingObjectNewBound(instanceClass, &owner, &exception)
                         : nullptr;
    if (exception != nullptr && hooks->logException != nullptr)
        hooks->logException(exception, ownerID);
    if (instance == nullptr && Object::IsPlayMode())
        LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, ownerID,
                         "The script '%s' could not be instantiated!", GetScriptFullClassName().c_str());
}
