#include "script-api/core/SceneManagement.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/Application.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_ENUM(kovraengine::SceneManagement::LoadSceneMode, kovraengine::kCoreModuleAssembly,
                     "KovraEngine.SceneManagement", "LoadSceneMode")
{
    values.Value("Single", kovraengine::SceneManagement::LoadSceneMode::Single);
    values.Value("Additive", kovraengine::SceneManagement::LoadSceneMode::Additive);
}

namespace kovraengine::SceneManagement
{
AOTRUN_REGISTER_CLASS(Scene, kCoreModuleAssembly, "KovraEngine.SceneManagement", "Scene")
void Scene::Describe(aotrun::ClassBuilder<Scene>& builder)
{
    builder.Field("m_Handle", &Scene::m_Handle, aotrun::kFieldPrivate);
    builder.Method<&Scene::get_handle>("get_handle");
    builder.Method<&Scene::IsValid>("IsValid");
    builder.Method<&Scene::get_path>("get_path");
    builder.Method<&Scene::get_name>("get_name");
    builder.Method<&Scene::get_isLoaded>("get_isLoaded");
    builder.Method<&Scene::get_loadingState>("get_loadingState");
    builder.Method<&Scene::get_buildIndex>("get_buildIndex");
    builder.Method<&Scene::get_rootCount>("get_rootCount");
    builder.Method<&Scene::GetHashCode>("GetHashCode");
    builder.Method<&Scene::GetRootGameObjects>("GetRootGameObjects");
    builder.Method<&Scene::GetRootGameObjectsInto>("GetRootGameObjects");
    builder.Method<&Scene::Equals>("Equals");
    builder.Method<&Scene::op_Equality>("op_Equality");
    builder.Method<&Scene::op_Inequality>("op_Inequality");
}

bool Scene::IsValid() const
{
    return KOVRA_ICALL(bool (*)(int32_t), "KovraEngine.SceneManagement.Scene::IsValidInternal(System.Int32)")(m_Handle);
}
aotrun::String* Scene::get_path() const
{
    return KOVRA_ICALL(aotrun::String* (*)(int32_t),
                       "KovraEngine.SceneManagement.Scene::GetPathInternal(System.Int32)")(m_Handle);
}
aotrun::String* Scene::get_name() const
{
    return KOVRA_ICALL(aotrun::String* (*)(int32_t),
                       "KovraEngine.SceneManagement.Scene::GetNameInternal(System.Int32)")(m_Handle);
}
bool Scene::get_isLoaded() const
{
    return KOVRA_ICALL(bool (*)(int32_t), "KovraEngine.SceneManagement.Scene::GetIsLoadedInternal(System.Int32)")(
        m_Handle);
}
int32_t Scene::get_loadingState() const
{
    return KOVRA_ICALL(int32_t (*)(int32_t),
                       "KovraEngine.SceneManagement.Scene::GetLoadingStateInternal(System.Int32)")(m_Handle);
}
int32_t Scene::get_buildIndex() const
{
    return KOVRA_ICALL(int32_t (*)(int32_t),
                       "KovraEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)")(m_Handle);
}
int32_t Scene::get_rootCount() const
{
    return KOVRA_ICALL(int32_t (*)(int32_t),
                       "KovraEngine.SceneManagement.Scene::GetRootCountInternal(System.Int32)")(m_Handle);
}

aotrun::Array<GameObject*>* Scene::GetRootGameObjects() const
{
    auto* list = aotrun::New<aotrun::List<GameObject*>>(get_rootCount());
    GetRootGameObjectsInto(list);
    aotrun::Array<GameObject*>* roots = aotrun::Array<GameObject*>::New(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        (*roots)[i] = list->get_Item(i);
    return roots;
}

void Scene::GetRootGameObjectsInto(aotrun::List<GameObject*>* rootGameObjects) const
{
    if (rootGameObjects == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException", "Object reference not set to an instance of an object.");
    const int32_t rootCount = get_rootCount();
    if (rootGameObjects->get_Capacity() < rootCount)
    {
        // The engine writes the roots straight into the list's storage: it must hold them all.
        auto* items = aotrun::Array<GameObject*>::New(rootCount);
        for (int32_t i = 0; i < rootGameObjects->get_Count(); ++i)
            (*items)[i] = rootGameObjects->get_Item(i);
        rootGameObjects->m_Items = items;
    }
    rootGameObjects->Clear();
    if (!IsValid())
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
            aotrun::Str("The scene is invalid.")));
    if (!Application::get_isPlaying() && !get_isLoaded())
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("The scene is not loaded.")));
    if (rootCount == 0)
        return;
    KOVRA_ICALL(void (*)(int32_t, aotrun::Object*),
                "KovraEngine.SceneManagement.Scene::GetRootGameObjectsInternal(System.Int32,System.Object)")(
        m_Handle, rootGameObjects);
}

bool Scene::Equals(aotrun::Object* other) const
{
    if (other == nullptr || aotrun::ObjectGetClass(other) != Scene::StaticClass())
        return false;
    return static_cast<const Scene*>(aotrun::ObjectUnbox(other))->m_Handle == m_Handle;
}

AOTRUN_REGISTER_CLASS(LoadSceneParameters, kCoreModuleAssembly, "KovraEngine.SceneManagement", "LoadSceneParameters")
void LoadSceneParameters::Describe(aotrun::ClassBuilder<LoadSceneParameters>& builder)
{
    builder.Field("m_LoadSceneMode", &LoadSceneParameters::m_LoadSceneMode, aotrun::kFieldPrivate);
    builder.Field("m_LocalPhysicsMode", &LoadSceneParameters::m_LocalPhysicsMode, aotrun::kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(SceneManagerAPIInternal, kCoreModuleAssembly, "KovraEngine.SceneManagement",
                      "SceneManagerAPIInternal")
void SceneManagerAPIInternal::Describe(aotrun::ClassBuilder<SceneManagerAPIInternal>& builder)
{
    builder.Method<&SceneManagerAPIInternal::LoadSceneAsyncNameIndexInternal>("LoadSceneAsyncNameIndexInternal");
}

aotrun::Object* SceneManagerAPIInternal::LoadSceneAsyncNameIndexInternal(aotrun::String* sceneName,
                                                                       int32_t sceneBuildIndex,
                                                                       LoadSceneParameters parameters,
                                                                       bool mustCompleteNextFrame)
{
    return KOVRA_ICALL(aotrun::Object* (*)(aotrun::String*, int32_t, LoadSceneParameters*, bool),
                       "KovraEngine.SceneManagement.SceneManagerAPIInternal::LoadSceneAsyncNameIndexInternal_Injected("
                       "System.String,System.Int32,KovraEngine.SceneManagement.LoadSceneParameters&,System.Boolean)")(
        sceneName, sceneBuildIndex, &parameters, mustCompleteNextFrame);
}

AOTRUN_REGISTER_CLASS(SceneManager::SceneLoadedAction, kCoreModuleAssembly, "KovraEngine.SceneManagement",
                      "SceneLoadedAction")
void SceneManager::SceneLoadedAction::Describe(aotrun::ClassBuilder<SceneLoadedAction>& builder)
{
    builder.NestedIn<SceneManager>();
}
AOTRUN_REGISTER_CLASS(SceneManager::SceneUnloadedAction, kCoreModuleAssembly, "KovraEngine.SceneManagement",
                      "SceneUnloadedAction")
void SceneManager::SceneUnloadedAction::Describe(aotrun::ClassBuilder<SceneUnloadedAction>& builder)
{
    builder.NestedIn<SceneManager>();
}
AOTRUN_REGISTER_CLASS(SceneManager::ActiveSceneChangedAction, kCoreModuleAssembly, "KovraEngine.SceneManagement",
                      "ActiveSceneChangedAction")
void SceneManager::ActiveSceneChangedAction::Describe(aotrun::ClassBuilder<ActiveSceneChangedAction>& builder)
{
    builder.NestedIn<SceneManager>();
}

bool SceneManager::s_AllowLoadScene = false;
aotrun::Event<SceneManager::SceneLoadedAction> SceneManager::sceneLoaded;
aotrun::Event<SceneManager::SceneUnloadedAction> SceneManager::sceneUnloaded;
aotrun::Event<SceneManager::ActiveSceneChangedAction> SceneManager::activeSceneChanged;

AOTRUN_REGISTER_CLASS(SceneManager, kCoreModuleAssembly, "KovraEngine.SceneManagement", "SceneManager")
void SceneManager::Describe(aotrun::ClassBuilder<SceneManager>& builder)
{
    builder.StaticConstructor(&SceneManager::StaticCtor);
    builder.StaticField("s_AllowLoadScene", &SceneManager::s_AllowLoadScene, aotrun::kFieldPrivate);
    builder.StaticField("sceneLoaded", &SceneManager::sceneLoaded, aotrun::kFieldPrivate);
    builder.StaticField("sceneUnloaded", &SceneManager::sceneUnloaded, aotrun::kFieldPrivate);
    builder.StaticField("activeSceneChanged", &SceneManager::activeSceneChanged, aotrun::kFieldPrivate);
    builder.Method<&SceneManager::add_sceneLoaded>("add_sceneLoaded");
    builder.Method<&SceneManager::remove_sceneLoaded>("remove_sceneLoaded");
    builder.Method<&SceneManager::get_sceneCount>("get_sceneCount");
    builder.Method<&SceneManager::GetActiveScene>("GetActiveScene");
    builder.Method<&SceneManager::SetActiveScene>("SetActiveScene");
    builder.Method<&SceneManager::GetSceneByName>("GetSceneByName");
    builder.Method<&SceneManager::GetSceneAt>("GetSceneAt");
    builder.Method<&SceneManager::LoadSceneAsyncNameIndexInternal>("LoadSceneAsyncNameIndexInternal");
    builder.Method<&SceneManager::LoadScene>("LoadScene");
    builder.Method<&SceneManager::LoadSceneByIndex>("LoadScene");
    builder.Method<&SceneManager::LoadSceneWithMode>("LoadScene");
    builder.Method<&SceneManager::LoadSceneByIndexWithMode>("LoadScene");
    builder.Method<&SceneManager::LoadSceneAsync>("LoadSceneAsync");
    builder.Method<&SceneManager::LoadSceneAsyncByIndex>("LoadSceneAsync");
    builder.Method<&SceneManager::LoadSceneAsyncWithMode>("LoadSceneAsync");
    builder.Method<&SceneManager::LoadSceneAsyncByIndexWithMode>("LoadSceneAsync");
    builder.Method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded");
    builder.Method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded");
    builder.Method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged");
}

void SceneManager::StaticCtor()
{
    s_AllowLoadScene = true;
}

int32_t SceneManager::get_sceneCount()
{
    return KOVRA_ICALL(int32_t (*)(), "KovraEngine.SceneManagement.SceneManager::get_sceneCount()")();
}
Scene SceneManager::GetActiveScene()
{
    Scene scene;
    KOVRA_ICALL(void (*)(Scene*), "KovraEngine.SceneManagement.SceneManager::GetActiveScene_Injected("
                                  "KovraEngine.SceneManagement.Scene&)")(&scene);
    return scene;
}
bool SceneManager::SetActiveScene(Scene scene)
{
    return KOVRA_ICALL(bool (*)(Scene*), "KovraEngine.SceneManagement.SceneManager::SetActiveScene_Injected("
                                         "KovraEngine.SceneManagement.Scene&)")(&scene);
}
Scene SceneManager::GetSceneByName(aotrun::String* name)
{
    Scene scene;
    KOVRA_ICALL(void (*)(aotrun::String*, Scene*),
                "KovraEngine.SceneManagement.SceneManager::GetSceneByName_Injected(System.String,"
                "KovraEngine.SceneManagement.Scene&)")(name, &scene);
    return scene;
}
Scene SceneManager::GetSceneAt(int32_t index)
{
    Scene scene;
    KOVRA_ICALL(void (*)(int32_t, Scene*), "KovraEngine.SceneManagement.SceneManager::GetSceneAt_Injected("
                                           "System.Int32,KovraEngine.SceneManagement.Scene&)")(index, &scene);
    return scene;
}

aotrun::Object* SceneManager::LoadSceneAsyncNameIndexInternal(aotrun::String* sceneName, int32_t sceneBuildIndex,
                                                              LoadSceneParameters parameters, bool mustCompleteNextFrame)
{
    aotrun::EnsureClassConstructed<SceneManager>();
    if (!s_AllowLoadScene)
        return nullptr;
    return SceneManagerAPIInternal::LoadSceneAsyncNameIndexInternal(sceneName, sceneBuildIndex, parameters,
                                                                    mustCompleteNextFrame);
}

Scene SceneManager::LoadScene(aotrun::String* sceneName, LoadSceneParameters parameters)
{
    LoadSceneAsyncNameIndexInternal(sceneName, -1, parameters, true);
    return GetSceneAt(get_sceneCount() - 1);
}

Scene SceneManager::LoadSceneByIndex(int32_t sceneBuildIndex, LoadSceneParameters parameters)
{
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, parameters, true);
    return GetSceneAt(get_sceneCount() - 1);
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (SceneLoadedAction* handlers = sceneLoaded.Get())
        handlers->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (SceneUnloadedAction* handlers = sceneUnloaded.Get())
        handlers->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (ActiveSceneChangedAction* handlers = activeSceneChanged.Get())
        handlers->Invoke(previousActiveScene, newActiveScene);
}
} // namespace kovraengine::SceneManagement
