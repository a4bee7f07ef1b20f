// Scenes as scripts see them: the Scene handle value (equal handles are equal scenes, also after
// the scene is gone; every query on a handle that names no scene answers the empty result) and the
// SceneManager's queries and the three events the engine raises into scripts, in the engine's order
// (single load: unloaded for every previous scene, active-changed from handle 0, loaded; additive
// load: active-changed only when no scene was active, then loaded).
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"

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
    bool Equals(aotrun::Object* other) const; // only a boxed Scene of the same handle
    static bool op_Equality(Scene a, Scene b) { return a.m_Handle == b.m_Handle; }
    static bool op_Inequality(Scene a, Scene b) { return a.m_Handle != b.m_Handle; }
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

    // Called by the engine, by name.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
};
} // namespace kovraengine::SceneManagement
