// Registrations and bodies of the loading-hook test assembly and its native classes.
#include "Runtime/Scripting/Tests/LoadingHooksTestScripts.h"

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Resources/AsyncOperation.h"
#include "Runtime/Resources/ResourcesTypes.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(loadinghooktests::ScriptedCarrier, ScriptedCarrier, "", "Core", 90211);
KOVRA_IMPLEMENT_OBJECT_IN(loadinghooktests::HookTestAsset, HookTestAsset, "", "Core", 90212);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(loadinghooktests::HookTestAsset)

AOTRUN_REGISTER_ENUM(loadinghooktests::LoadSceneMode, "KovraEngine.CoreModule.dll", "KovraEngine.SceneManagement",
                     "LoadSceneMode")
{
    values.Value("Single", loadinghooktests::LoadSceneMode::Single)
        .Value("Additive", loadinghooktests::LoadSceneMode::Additive);
}

namespace loadinghooktests
{
namespace
{
constexpr const char* kCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kTestAssembly = "TestScripts.dll";

void* LoadingHooksTest_InstanceOf(Object* object)
{
    return object->GetCachedScriptingObject();
}
IManagedObjectHost* LoadingHooksTest_HostOf(Object* object)
{
    return static_cast<ScriptedCarrier*>(object);
}
const TypeAttribute kLoadingHooksTestCarrierAttributes[] = {
    {kTypeAttributeManagedObjectHost, reinterpret_cast<const void*>(&LoadingHooksTest_HostOf)},
    {kTypeAttributeScriptInstanceAccessor, reinterpret_cast<const void*>(&LoadingHooksTest_InstanceOf)}};

struct LoadingHooksTestRegistrar
{
    LoadingHooksTestRegistrar()
    {
        ScriptedCarrier::s_Type.attributes = kLoadingHooksTestCarrierAttributes;
        ScriptedCarrier::s_Type.attributeCount = 2;
        RegisterScriptingTypes();
        RegisterResourcesTypes();
        RegisterNativeType(ScriptedCarrier::s_Type);
        RegisterNativeType(HookTestAsset::s_Type);
    }
};
LoadingHooksTestRegistrar s_loadingHooksTestRegistrar;

std::string LoadingHooksTest_Handle(const Scene& scene)
{
    return std::to_string(scene.m_Handle);
}
} // namespace

std::vector<std::string>& LoadingHooksTestEvents()
{
    static std::vector<std::string> s_events;
    return s_events;
}

AOTRUN_REGISTER_CLASS(EngineObject, kCoreModule, "KovraEngine", "Object")
void EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}

bool AsyncOperation::s_Raise = false;
AOTRUN_REGISTER_CLASS(AsyncOperation, kCoreModule, "KovraEngine", "AsyncOperation")
void AsyncOperation::Describe(aotrun::ClassBuilder<AsyncOperation>& builder)
{
    builder.Field("m_Ptr", &AsyncOperation::m_Ptr, aotrun::kFieldPrivate);
    builder.Method<&AsyncOperation::InvokeCompletionEvent>("InvokeCompletionEvent");
}

void AsyncOperation::InvokeCompletionEvent()
{
    const ::AsyncOperation* native = static_cast<const ::AsyncOperation*>(m_Ptr);
    LoadingHooksTestEvents().push_back(std::string("completed ") + (IsMainThread() ? "main" : "worker") +
                                       (native != nullptr && native->IsDone() ? " done" : " pending"));
    if (s_Raise)
        aotrun::RaiseByName("System", "InvalidOperationException", "completion handler failed");
}

AOTRUN_REGISTER_CLASS(StackTraceUtility, kCoreModule, "KovraEngine", "StackTraceUtility")
void StackTraceUtility::Describe(aotrun::ClassBuilder<StackTraceUtility>& builder)
{
    builder.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
}

void StackTraceUtility::ExtractStringFromExceptionInternal(aotrun::Object* exception,
                                                           aotrun::Out<aotrun::String*> message,
                                                           aotrun::Out<aotrun::String*> stackTrace)
{
    auto* e = static_cast<aotrun::Exception*>(exception);
    *message = e != nullptr ? aotrun::ExceptionGetMessage(e) : nullptr;
    *stackTrace = e != nullptr ? aotrun::ExceptionGetStackTrace(e) : nullptr;
}

AOTRUN_REGISTER_CLASS(Scene, kCoreModule, "KovraEngine.SceneManagement", "Scene")
void Scene::Describe(aotrun::ClassBuilder<Scene>& builder)
{
    builder.Field("m_Handle", &Scene::m_Handle, aotrun::kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(SceneManager, kCoreModule, "KovraEngine.SceneManagement", "SceneManager")
void SceneManager::Describe(aotrun::ClassBuilder<SceneManager>& builder)
{
    builder.Method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded");
    builder.Method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded");
    builder.Method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged");
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    LoadingHooksTestEvents().push_back("loaded(" + LoadingHooksTest_Handle(scene) + "," +
                                       std::to_string(static_cast<int>(mode)) + ")");
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    LoadingHooksTestEvents().push_back("unloaded(" + LoadingHooksTest_Handle(scene) + ")");
}

void SceneManager::Internal_ActiveSceneChanged(Scene previous, Scene next)
{
    LoadingHooksTestEvents().push_back("active(" + LoadingHooksTest_Handle(previous) + "," +
                                       LoadingHooksTest_Handle(next) + ")");
}

AOTRUN_REGISTER_CLASS(Bag, kTestAssembly, "LoadingHookTests", "Bag")
void Bag::Describe(aotrun::ClassBuilder<Bag>& builder)
{
    builder.Field("m_Item", &Bag::m_Item);
    builder.Field("m_Next", &Bag::m_Next);
}

AOTRUN_REGISTER_CLASS(Carrier, kTestAssembly, "LoadingHookTests", "Carrier")
void Carrier::Describe(aotrun::ClassBuilder<Carrier>& builder)
{
    builder.Field("m_Bag", &Carrier::m_Bag);
}

Bag* Registry::s_Kept = nullptr;
AOTRUN_REGISTER_CLASS(Registry, kTestAssembly, "LoadingHookTests", "Registry")
void Registry::Describe(aotrun::ClassBuilder<Registry>& builder)
{
    builder.StaticField("s_Kept", &Registry::s_Kept);
}

dynamic_array<core::string> LoadingHooksTestAssemblyNames()
{
    return dynamic_array<core::string>{"KovraEngine.CoreModule.dll", "TestScripts.dll"};
}

dynamic_array<SInt32> LoadingHooksTestAssemblyKinds()
{
    return dynamic_array<SInt32>{0, 0};
}
} // namespace loadinghooktests
