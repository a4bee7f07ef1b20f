// Registrations and bodies of the scripting-manager test assembly and its native stand-ins.
#include "Runtime/Scripting/Tests/ManagerTestScripts.h"

#include <cstring>
#include <memory>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/TextAsset.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"

KOVRA_IMPLEMENT_OBJECT_IN(managertests::StandInScriptBehaviour, ScriptBehaviour, "", "Core", 90114);
KOVRA_IMPLEMENT_OBJECT_IN(managertests::SearchTargetComponent, SearchTarget, "", "Core", 90115);
KOVRA_IMPLEMENT_OBJECT_IN(managertests::ReverbComponent, Reverb, "", "Core", 90116);

AOTRUN_REGISTER_ENUM(managertests::WideFlags, "TestScripts.dll", "ManagerTests", "WideFlags")
{
    values.Value("None", managertests::WideFlags::None).Value("High", managertests::WideFlags::High);
}

namespace managertests
{
namespace
{
constexpr const char* kCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kTestAssembly = "TestScripts.dll";

struct StandInCache
{
    aotrun::Class* klass;
    SInt32 kind;
};

struct StandInState
{
    std::vector<std::unique_ptr<StandInCache>> caches;
    std::vector<std::pair<SInt32, StandInCache*>> scriptAssets; // text asset ID -> cache
};
StandInState& ManagerTest_State()
{
    static StandInState s_state;
    return s_state;
}

StandInCache* ManagerTest_CacheFor(aotrun::Class* klass, SInt32 kind)
{
    for (const auto& cache : ManagerTest_State().caches)
        if (cache->klass == klass && cache->kind == kind)
            return cache.get();
    ManagerTest_State().caches.push_back(std::make_unique<StandInCache>(StandInCache{klass, kind}));
    return ManagerTest_State().caches.back().get();
}

IManagedObjectHost* ManagerTest_HostOf(Object* object)
{
    return static_cast<StandInScriptBehaviour*>(object);
}

const TypeAttribute kManagerTestHostAttributes[] = {
    {kTypeAttributeManagedObjectHost, reinterpret_cast<const void*>(&ManagerTest_HostOf)},
};

const SerializationScriptingHooks kManagerTestSerializationHooks = []
{
    SerializationScriptingHooks hooks = {};
    hooks.getScriptAssetType = [] { return TextAsset::GetTypeStatic(); };
    hooks.scriptAssetGetScriptCache = [](Object* asset) -> ScriptAssetCache*
    {
        for (const auto& entry : ManagerTest_State().scriptAssets)
            if (entry.first == asset->GetInstanceID())
                return reinterpret_cast<ScriptAssetCache*>(entry.second);
        return nullptr;
    };
    hooks.addScriptCacheReference = [](ScriptAssetCache*) {};
    hooks.releaseScriptCache = [](ScriptAssetCache*) {};
    hooks.scriptCacheGetClass = [](const ScriptAssetCache* cache) -> void*
    { return reinterpret_cast<const StandInCache*>(cache)->klass; };
    hooks.scriptCacheGetStatus = [](const ScriptAssetCache* cache)
    { return reinterpret_cast<const StandInCache*>(cache)->kind; };
    return hooks;
}();

struct ManagerTestRegistrar
{
    ManagerTestRegistrar()
    {
        StandInScriptBehaviour::s_Type.attributes = kManagerTestHostAttributes;
        StandInScriptBehaviour::s_Type.attributeCount = 1;
        RegisterScriptingTypes();
        RegisterNativeType(StandInScriptBehaviour::s_Type);
        RegisterNativeType(SearchTargetComponent::s_Type);
        RegisterNativeType(ReverbComponent::s_Type);
        SetSerializationScriptingHooks(&kManagerTestSerializationHooks);
    }
};
ManagerTestRegistrar s_managerTestRegistrar;

aotrun::Class* ManagerTest_ClassOf(TypeObject* type)
{
    return aotrun::ClassFromTypeObject(type);
}
} // namespace

std::vector<std::string>& ManagerTestEvents()
{
    static std::vector<std::string> s_events;
    return s_events;
}

namespace
{
ManagerTestObserver s_managerTestObserver = nullptr;
}

void RecordManagerTestEvent(const std::string& event)
{
    ManagerTestEvents().push_back(event);
    if (s_managerTestObserver != nullptr)
        s_managerTestObserver(event);
}

void SetManagerTestObserver(ManagerTestObserver observer)
{
    s_managerTestObserver = observer;
}


int AttributeHelperEngine::s_Calls = 0;
AOTRUN_REGISTER_CLASS(AttributeHelperEngine, kCoreModule, "KovraEngine", "AttributeHelperEngine")
void AttributeHelperEngine::Describe(aotrun::ClassBuilder<AttributeHelperEngine>& builder)
{
    builder.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion");
    builder.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
    builder.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor");
}

// Mover and FastMover forbid a second Mover; Listener's question throws.
TypeObject* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeObject* type)
{
    ++s_Calls;
    aotrun::Class* klass = ManagerTest_ClassOf(type);
    if (klass == Listener::StaticClass())
        aotrun::RaiseByName("System", "InvalidOperationException", "no answer for Listener");
    if (klass == Mover::StaticClass() || klass == FastMover::StaticClass())
        return aotrun::ClassGetTypeObject(Mover::StaticClass());
    return nullptr;
}

// Mover requires Component and GameObject (with a null entry between), Listener answers null,
// FastMover's question throws, everything else requires nothing.
Array<TypeObject*>* AttributeHelperEngine::GetRequiredComponents(TypeObject* type)
{
    ++s_Calls;
    aotrun::Class* klass = ManagerTest_ClassOf(type);
    if (klass == FastMover::StaticClass())
        aotrun::RaiseByName("System", "InvalidOperationException", "no answer for FastMover");
    if (klass == Listener::StaticClass())
        return nullptr;
    if (klass != Mover::StaticClass())
        return Array<TypeObject*>::New(0);
    Array<TypeObject*>* types = Array<TypeObject*>::New(3);
    (*types)[0] = aotrun::ClassGetTypeObject(EngineComponent::StaticClass());
    (*types)[1] = nullptr;
    (*types)[2] = aotrun::ClassGetTypeObject(EngineGameObject::StaticClass());
    return types;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeObject* type)
{
    ++s_Calls;
    aotrun::Class* klass = ManagerTest_ClassOf(type);
    if (klass == FastMover::StaticClass())
        aotrun::RaiseByName("System", "InvalidOperationException", "no answer for FastMover");
    return klass == Mover::StaticClass() ? 5 : 0;
}

std::string StackTraceUtility::s_ProjectFolder;
AOTRUN_REGISTER_CLASS(StackTraceUtility, kCoreModule, "KovraEngine", "StackTraceUtility")
void StackTraceUtility::Describe(aotrun::ClassBuilder<StackTraceUtility>& builder)
{
    builder.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    builder.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
}

String* StackTraceUtility::ExtractStackTrace()
{
    return aotrun::Str("at ManagerTests.Mover.Update () [0x00001] in <filename unknown>:0");
}

void StackTraceUtility::SetProjectFolder(String* folder)
{
    s_ProjectFolder = aotrun::StringToUtf8(folder);
    RecordManagerTestEvent("project folder");
}

AOTRUN_REGISTER_CLASS(KovraSynchronizationContext, kCoreModule, "KovraEngine", "KovraSynchronizationContext")
void KovraSynchronizationContext::Describe(aotrun::ClassBuilder<KovraSynchronizationContext>& builder)
{
    builder.Method<&KovraSynchronizationContext::InitializeSynchronizationContext>(
        "InitializeSynchronizationContext");
}

void KovraSynchronizationContext::InitializeSynchronizationContext()
{
    RecordManagerTestEvent("synchronization context");
}

AOTRUN_REGISTER_CLASS(UnhandledExceptionHandler, "KovraEngine.dll", "KovraEngine",
                      "UnhandledExceptionHandler")
void UnhandledExceptionHandler::Describe(aotrun::ClassBuilder<UnhandledExceptionHandler>& builder)
{
    builder.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    RecordManagerTestEvent("unhandled exception catcher");
}

AOTRUN_REGISTER_CLASS(ITarget, kTestAssembly, "ManagerTests", "ITarget")
void ITarget::Describe(aotrun::ClassBuilder<ITarget>& builder)
{
    builder.Method<&ITarget::Aim>("Aim");
}
AOTRUN_REGISTER_CLASS(SearchTarget, kCoreModule, "KovraEngine", "SearchTarget")
void SearchTarget::Describe(aotrun::ClassBuilder<SearchTarget>& builder)
{
    builder.Implements<ITarget>();
}
AOTRUN_REGISTER_CLASS(Mover, kTestAssembly, "ManagerTests", "Mover")
void Mover::Describe(aotrun::ClassBuilder<Mover>& builder)
{
    builder.Implements<ITarget>();
    builder.Method<&Mover::OnPing>("OnPing");
}
void Mover::OnPing(String* text)
{
    RecordManagerTestEvent("Mover " + aotrun::StringToUtf8(text));
}
AOTRUN_REGISTER_CLASS(FastMover, kTestAssembly, "ManagerTests", "FastMover")
void FastMover::Describe(aotrun::ClassBuilder<FastMover>&) {}
AOTRUN_REGISTER_CLASS(Listener, kTestAssembly, "ManagerTests", "Listener")
void Listener::Describe(aotrun::ClassBuilder<Listener>& builder)
{
    builder.Method<&Listener::OnPing>("OnPing");
}
void Listener::OnPing(String* text)
{
    RecordManagerTestEvent("Listener " + aotrun::StringToUtf8(text));
}
AOTRUN_REGISTER_CLASS(Settings, kTestAssembly, "ManagerTests", "Settings")
void Settings::Describe(aotrun::ClassBuilder<Settings>&) {}
AOTRUN_REGISTER_CLASS(NotAnEngineObject, kTestAssembly, "ManagerTests", "NotAnEngineObject")
void NotAnEngineObject::Describe(aotrun::ClassBuilder<NotAnEngineObject>&) {}

AOTRUN_REGISTER_CLASS(ScriptNamedTransform, kTestAssembly, "ManagerTests", "Transform")
void ScriptNamedTransform::Describe(aotrun::ClassBuilder<ScriptNamedTransform>&) {}

AOTRUN_REGISTER_CLASS(Fragile, kTestAssembly, "ManagerTests", "Fragile")
void Fragile::Describe(aotrun::ClassBuilder<Fragile>& builder)
{
    builder.Field("m_Built", &Fragile::m_Built);
    builder.Constructor<&Fragile::Ctor>();
}
void Fragile::Ctor()
{
    m_Built = 1;
    aotrun::RaiseByName("System", "InvalidOperationException", "Fragile cannot be built");
}

AOTRUN_REGISTER_CLASS(HoldsWideFlags, kTestAssembly, "ManagerTests", "HoldsWideFlags")
void HoldsWideFlags::Describe(aotrun::ClassBuilder<HoldsWideFlags>& builder)
{
    builder.Field("m_Flags", &HoldsWideFlags::m_Flags);
}

AOTRUN_REGISTER_CLASS(ReverbNotEngine, kCoreModule, "KovraEngine", "Reverb")
void ReverbNotEngine::Describe(aotrun::ClassBuilder<ReverbNotEngine>&) {}
AOTRUN_REGISTER_CLASS(ReverbAudio, kCoreModule, "KovraEngine.Audio", "Reverb")
void ReverbAudio::Describe(aotrun::ClassBuilder<ReverbAudio>&) {}
AOTRUN_REGISTER_CLASS(ReverbVideo, kCoreModule, "KovraEngine.Video", "Reverb")
void ReverbVideo::Describe(aotrun::ClassBuilder<ReverbVideo>&) {}

void StandInScriptBehaviour::CleanupBeforeDestroy()
{
    m_Reference.CleanupInstance(*this);
    Super::CleanupBeforeDestroy();
}

StandInScriptBehaviour* AddStandInScript(GameObject* go, aotrun::Class* scriptClass, SInt32 kind)
{
    const TypeDescriptor* type = StandInScriptBehaviour::GetTypeStatic();
    StandInScriptBehaviour* behaviour =
        go != nullptr
            ? static_cast<StandInScriptBehaviour*>(AddComponent(*go, type))
            : static_cast<StandInScriptBehaviour*>(Object::CreateInstanceOfType(type, kMemBaseObject));
    ScriptingObjectNewBound(scriptClass, behaviour);
    behaviour->m_Reference.SetScriptCache(
        reinterpret_cast<ScriptAssetCache*>(ManagerTest_CacheFor(scriptClass, kind)));
    return behaviour;
}

Object* MakeStandInScriptAsset(aotrun::Class* scriptClass)
{
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    ManagerTest_State().scriptAssets.emplace_back(asset->GetInstanceID(),
                                                  ManagerTest_CacheFor(scriptClass, kStandInKindComponent));
    return asset;
}

dynamic_array<core::string> ManagerTestAssemblyNames()
{
    return dynamic_array<core::string>{"KovraEngine.dll", "KovraEngine.CoreModule.dll", "TestScripts.dll",
                                       "KovraEngine.MissingModule.dll"};
}

dynamic_array<SInt32> ManagerTestAssemblyKinds()
{
    return dynamic_array<SInt32>{0, 2, 0, 2};
}

ScriptRuntimeManager* CreateManagerTestManager()
{
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
    manager->SetAssemblyList(ManagerTestAssemblyNames(), ManagerTestAssemblyKinds());
    return manager;
}

ScriptRuntimeManager* CreateAwakeManagerTestManager()
{
    ScriptRuntimeManager* manager = CreateManagerTestManager();
    ScopedLogCapture capture;
    manager->AwakeWithMode(kDidLoadFromDisk);
    return manager;
}

void DestroyManagerTestManager(ScriptRuntimeManager* manager)
{
    ScopedLogCapture capture;
    DestroySingleObject(manager);
}
std::vector<ScriptingObjectPtr> ScriptArrayElements(ScriptingArrayPtr array)
{
    std::vector<ScriptingObjectPtr> elements;
    for (UInt32 i = 0; i < GetScriptingArrayLength(array); ++i)
        elements.push_back(*ScriptingArrayElementAddress<ScriptingObjectPtr>(array, i));
    return elements;
}
} // namespace managertests
