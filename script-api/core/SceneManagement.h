// Scenes as scripts see them: the Scene handle value (equal handles are equal scenes, also after
// the scene is gone; every query on a handle that names no scene answers the empty result) and the
// SceneManager's queries and the three events the engine raises into scripts, in the engine's order
// (single load: unloaded for every previous scene, active-changed from handle 0, loaded; additive
// load: active-changed only when no scene was active, then loaded).
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace kovraengine
{
namespace SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
} // namespace SceneManagement
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::SceneManagement::LoadSceneMode)

namespace kovraengine
{
class GameObject;
}

namespace kovraengine::SceneManagement
{
struct Scene
{
    AOTRUN_CLASS(Scene, void)
    int32_t m_Handle = 0;

    int32_t get_handle() const { return m_Handle; }
    bool IsValid() const;
    aotrun::String* get_path() const;
    aotrun::String* get_name() const;
    bool get_isLoaded() const;
    int32_t get_loadingState() const;
    int32_t get_buildIndex() const;
    int32_t get_rootCount() const;
    int32_t GetHashCode() const { return m_Handle; }
    // The scene's root game objects in root order. The list form fills the caller's list (its
    // capacity is raised to the root count, never lowered); an invalid scene, or one not loaded
    // while the application is not playing, raises ArgumentException.
    aotrun::Array<GameObject*>* GetRootGameObjects() const;
    void GetRootGameObjectsInto(aotrun::List<GameObject*>* rootGameObjects) const;
    bool Equals(aotrun::Object* other) const; // only a boxed Scene of the same handle
    static bool op_Equality(Scene a, Scene b) { return a.m_Handle == b.m_Handle; }
    static bool op_Inequality(Scene a, Scene b) { return a.m_Handle != b.m_Handle; }
};

struct LoadSceneParameters
{
    AOTRUN_CLASS(LoadSceneParameters, void)
    LoadSceneMode m_LoadSceneMode = LoadSceneMode::Single;
    int32_t m_LocalPhysicsMode = 0;
};

class SceneManagerAPIInternal : public aotrun::Object
{
    AOTRUN_CLASS(SceneManagerAPIInternal, aotrun::Object)
    // The engine's load; null when it refused (it logged why).
    static aotrun::Object* LoadSceneAsyncNameIndexInternal(aotrun::String* sceneName, int32_t sceneBuildIndex,
                                                           LoadSceneParameters parameters, bool mustCompleteNextFrame);
};

class SceneManager : public aotrun::Object
{
    AOTRUN_CLASS(SceneManager, aotrun::Object)
    class SceneLoadedAction : public aotrun::DelegateOf<void(Scene, LoadSceneMode)>
    {
        AOTRUN_CLASS(SceneLoadedAction, aotrun::MulticastDelegate)
    };
    class SceneUnloadedAction : public aotrun::DelegateOf<void(Scene)>
    {
        AOTRUN_CLASS(SceneUnloadedAction, aotrun::MulticastDelegate)
    };
    class ActiveSceneChangedAction : public aotrun::DelegateOf<void(Scene, Scene)>
    {
        AOTRUN_CLASS(ActiveSceneChangedAction, aotrun::MulticastDelegate)
    };

    static bool s_AllowLoadScene;
    static aotrun::Event<SceneLoadedAction> sceneLoaded;
    static aotrun::Event<SceneUnloadedAction> sceneUnloaded;
    static aotrun::Event<ActiveSceneChangedAction> activeSceneChanged;
    static void StaticCtor();

    static void add_sceneLoaded(SceneLoadedAction* handler) { sceneLoaded.Add(handler); }
    static void remove_sceneLoaded(SceneLoadedAction* handler) { sceneLoaded.Remove(handler); }

    static int32_t get_sceneCount();
    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(aotrun::String* name);
    static Scene GetSceneAt(int32_t index);

    // Every load goes through one funnel; a synchronous load answers the last scene of the list,
    // which is the one just requested (the engine lists a started load at once).
    static aotrun::Object* LoadSceneAsyncNameIndexInternal(aotrun::String* sceneName, int32_t sceneBuildIndex,
                                                           LoadSceneParameters parameters, bool mustCompleteNextFrame);
    static Scene LoadScene(aotrun::String* sceneName, LoadSceneParameters parameters);
    static Scene LoadSceneByIndex(int32_t sceneBuildIndex, LoadSceneParameters parameters);
    static Scene LoadSceneWithMode(aotrun::String* sceneName, LoadSceneMode mode) { return LoadScene(sceneName, {mode, 0}); }
    static Scene LoadSceneByIndexWithMode(int32_t sceneBuildIndex, LoadSceneMode mode)
    {
        return LoadSceneByIndex(sceneBuildIndex, {mode, 0});
    }
    static aotrun::Object* LoadSceneAsync(aotrun::String* sceneName, LoadSceneParameters parameters)
    {
        return LoadSceneAsyncNameIndexInternal(sceneName, -1, parameters, false);
    }
    static aotrun::Object* LoadSceneAsyncByIndex(int32_t sceneBuildIndex, LoadSceneParameters parameters)
    {
        return LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, parameters, false);
    }
    static aotrun::Object* LoadSceneAsyncWithMode(aotrun::String* sceneName, LoadSceneMode mode)
    {
        return LoadSceneAsync(sceneName, {mode, 0});
    }
    static aotrun::Object* LoadSceneAsyncByIndexWithMode(int32_t sceneBuildIndex, LoadSceneMode mode)
    {
        return LoadSceneAsyncByIndex(sceneBuildIndex, {mode, 0});
    }

    // Called by the engine, by name.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
};
} // namespace kovraengine::SceneManagement
