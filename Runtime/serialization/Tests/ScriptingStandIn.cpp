// The stand-in scripting backend of the serialization tests (see ScriptingStandIn.h).
#include "Runtime/serialization/Tests/ScriptingStandIn.h"

#include <cstring>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(SerStandInScriptAsset, kSerStandInScriptAssetID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SerStandInScriptAsset)
KOVRA_IMPLEMENT_OBJECT(SerStandInHost, kSerStandInHostID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SerStandInHost)

StandInClass g_StandInMover = {"Mover", "Game", 0};
StandInClass g_StandInSpinner = {"Spinner", "", 0};
StandInClass g_StandInPlain = {"Plain", "Game", -2};
StandInClass g_StandInAbstract = {"Base", "Game", -4};

namespace
{
StandInClass* const s_standInClasses[] = {&g_StandInMover, &g_StandInSpinner, &g_StandInPlain,
                                          &g_StandInAbstract};

IManagedObjectHost* StandIn_HostOf(Object* object)
{
    return static_cast<SerStandInHost*>(object);
}
void* StandIn_InstanceOf(Object* object)
{
    return static_cast<SerStandInHost*>(object)->m_Instance;
}
const TypeAttribute s_standInHostAttributes[] = {
    {kTypeAttributeManagedObjectHost, reinterpret_cast<const void*>(&StandIn_HostOf)},
    {kTypeAttributeScriptInstanceAccessor, reinterpret_cast<const void*>(&StandIn_InstanceOf)},
};

struct StandInRegistrar
{
    StandInRegistrar()
    {
        SerStandInHost::s_Type.attributes = s_standInHostAttributes;
        SerStandInHost::s_Type.attributeCount = 2;
        RegisterNativeType(SerStandInScriptAsset::s_Type);
        RegisterNativeType(SerStandInHost::s_Type);
    }
};
StandInRegistrar s_standInRegistrar;

StandInCache* StandIn_Cache(ScriptAssetCache* cache)
{
    return reinterpret_cast<StandInCache*>(cache);
}
const StandInCache* StandIn_Cache(const ScriptAssetCache* cache)
{
    return reinterpret_cast<const StandInCache*>(cache);
}

StandInCache* StandIn_FindOrCreate(StandInClass* scriptClass, SInt32 executionOrder)
{
    StandInCache* cache = FindStandInCache(scriptClass);
    if (cache == nullptr)
    {
        StandInScripting().caches.push_back(
            std::make_unique<StandInCache>(StandInCache{scriptClass, scriptClass->status, 0, 0}));
        cache = StandInScripting().caches.back().get();
    }
    if (executionOrder != 0)
        cache->executionOrder = executionOrder;
    return cache;
}

StandInClass* StandIn_ClassOfAsset(Object* asset)
{
    for (StandInClass* scriptClass : s_standInClasses)
        if (std::strcmp(scriptClass->name, asset->GetName()) == 0)
            return scriptClass;
    return nullptr;
}

const TypeDescriptor* StandIn_GetScriptAssetType()
{
    return &SerStandInScriptAsset::s_Type;
}
core::string StandIn_AssetFullClassName(Object* asset)
{
    const SerStandInScriptAsset& script = static_cast<const SerStandInScriptAsset&>(*asset);
    return script.m_Namespace.size() != 0 ? Format("%s.%s", script.m_Namespace.c_str(), script.GetName())
                                          : core::string(script.GetName());
}
ScriptAssetCache* StandIn_AssetCache(Object* asset)
{
    StandInClass* scriptClass = StandIn_ClassOfAsset(asset);
    if (scriptClass == nullptr)
        return nullptr;
    return reinterpret_cast<ScriptAssetCache*>(
        StandIn_FindOrCreate(scriptClass, static_cast<SerStandInScriptAsset*>(asset)->m_ExecutionOrder));
}
ScriptAssetCache* StandIn_GetOrCreateCache(void* scriptClass, Object*, SInt32 executionOrder)
{
    if (scriptClass == nullptr)
        return nullptr;
    return reinterpret_cast<ScriptAssetCache*>(
        StandIn_FindOrCreate(static_cast<StandInClass*>(scriptClass), executionOrder));
}
void StandIn_AddReference(ScriptAssetCache* cache)
{
    ++StandIn_Cache(cache)->references;
}
void StandIn_Release(ScriptAssetCache* cache)
{
    --StandIn_Cache(cache)->references;
}
void* StandIn_CacheClass(const ScriptAssetCache* cache)
{
    return StandIn_Cache(cache)->scriptClass;
}
SInt32 StandIn_CacheStatus(const ScriptAssetCache* cache)
{
    return StandIn_Cache(cache)->status;
}
SInt32 StandIn_CacheOrder(const ScriptAssetCache* cache)
{
    return StandIn_Cache(cache)->executionOrder;
}
const char* StandIn_ClassName(void* scriptClass)
{
    return static_cast<StandInClass*>(scriptClass)->name;
}
const char* StandIn_ClassNamespace(void* scriptClass)
{
    return static_cast<StandInClass*>(scriptClass)->nameSpace;
}
SInt32 StandIn_InstanceSize(void*)
{
    return static_cast<SInt32>(sizeof(StandInScriptObject));
}
void* StandIn_ObjectClass(void* scriptObject)
{
    return static_cast<StandInScriptObject*>(scriptObject)->scriptClass;
}
void StandIn_Bind(void* wrapper, Object* owner)
{
    StandInScripting().bound.push_back({wrapper, owner});
    if (owner->Is<SerStandInHost>())
        static_cast<SerStandInHost*>(owner)->m_Instance = wrapper;
}
void* StandIn_NewBound(void* scriptClass, Object* owner, void** outException)
{
    StandInScriptingState& state = StandInScripting();
    state.createdFor.push_back(owner);
    if (state.throwInConstructor)
        *outException = &state; // any non-null pointer stands for the exception
    if (state.failCreation)
        return nullptr;
    StandInScriptObject* object = NewStandInScriptObject(static_cast<StandInClass*>(scriptClass));
    if (owner->Is<SerStandInHost>())
        static_cast<SerStandInHost*>(owner)->m_Instance = object;
    return object;
}
void StandIn_LogException(void*, SInt32 contextInstanceID)
{
    StandInScripting().exceptionContexts.push_back(contextInstanceID);
}
const SInt32* StandIn_ScriptReferences(size_t* outCount)
{
    *outCount = StandInScripting().scriptList.size();
    return StandInScripting().scriptList.data();
}
void StandIn_GetThreadState(void** outFirst, void** outSecond)
{
    *outFirst = StandInScripting().threadFirst;
    *outSecond = StandInScripting().threadSecond;
}
void StandIn_SetThreadState(void* first, void* second)
{
    StandInScripting().threadFirst = first;
    StandInScripting().threadSecond = second;
}

const SerializationScriptingHooks s_standInHooks = {
    &StandIn_GetScriptAssetType,
    &StandIn_AssetFullClassName,
    &StandIn_AssetCache,
    &StandIn_ScriptReferences,
    &StandIn_GetOrCreateCache,
    &StandIn_AddReference,
    &StandIn_Release,
    &StandIn_CacheClass,
    &StandIn_CacheStatus,
    &StandIn_CacheOrder,
    &StandIn_ClassName,
    &StandIn_ClassNamespace,
    &StandIn_InstanceSize,
    &StandIn_ObjectClass,
    &StandIn_Bind,
    &StandIn_NewBound,
    &StandIn_LogException,
    &StandIn_GetThreadState,
    &StandIn_SetThreadState,
    nullptr, // no command-list cache: every transfer compiles its own
};
} // namespace

StandInScriptingState& StandInScripting()
{
    static StandInScriptingState s_state;
    return s_state;
}

StandInScriptingState& InstallStandInScripting()
{
    // Objects of earlier tests may still hold caches and instances: those stay alive (retired),
    // only the new state starts empty.
    static std::vector<std::unique_ptr<StandInCache>> s_retiredCaches;
    static std::vector<std::deque<StandInScriptObject>> s_retiredObjects;
    StandInScriptingState& state = StandInScripting();
    for (std::unique_ptr<StandInCache>& cache : state.caches)
        s_retiredCaches.push_back(std::move(cache));
    s_retiredObjects.push_back(std::move(state.objects)); // a moved deque keeps its elements in place
    state = StandInScriptingState();
    SetSerializationScriptingHooks(&s_standInHooks);
    return StandInScripting();
}

void UninstallStandInScripting()
{
    SetSerializationScriptingHooks(nullptr);
}

StandInCache* FindStandInCache(const StandInClass* scriptClass)
{
    for (const std::unique_ptr<StandInCache>& cache : StandInScripting().caches)
        if (cache->scriptClass == scriptClass)
            return cache.get();
    return nullptr;
}

StandInScriptObject* NewStandInScriptObject(StandInClass* scriptClass)
{
    StandInScripting().objects.push_back(StandInScriptObject{scriptClass, 0, {0, 0, 0, 0}});
    return &StandInScripting().objects.back();
}

void* StandInManagedRef::GetInstance(Object& owner) const
{
    return static_cast<SerStandInHost&>(owner).m_Instance;
}

void StandInManagedRef::SetInstance(Object& owner, void* instance)
{
    static_cast<SerStandInHost&>(owner).m_Instance = instance;
}

core::string StandInManagedRef::GetScriptErrorText() const
{
    return Format("The stand-in script has status %d", GetScriptStatus());
}

void SerStandInHost::AwakeWithMode(int)
{
    StandInScripting().awakes.push_back({GetInstanceID(), StandInScripting().threadFirst});
}

SerStandInHost* NewStandInHost()
{
    return static_cast<SerStandInHost*>(
        Object::CreateInstanceOfType(&SerStandInHost::s_Type, kMemBaseObject));
}

SerStandInScriptAsset* NewStandInScriptAsset(const char* className, const char* nameSpace,
                                             SInt32 executionOrder)
{
    SerStandInScriptAsset* asset = static_cast<SerStandInScriptAsset*>(
        Object::CreateInstanceOfType(&SerStandInScriptAsset::s_Type, kMemBaseObject));
    asset->SetName(className);
    asset->m_Namespace = nameSpace;
    asset->m_ExecutionOrder = executionOrder;
    return asset;
}
