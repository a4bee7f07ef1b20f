// The process-wide record of engine notification arrays (GetEngineCallbacks). Systems register
// plain functions at start-up and the owner of each event invokes its array at a fixed moment.
// Cheap to include: the argument types of other subsystems are only forward-declared. The member
// order is fixed: array 2 is the script-type cache clearing array, array 13 the new-script-cache one.
// All arrays are main-thread only, except logMessage, which any logging thread invokes.
#pragma once
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Logging/Log.h"

class AsyncOperation;
class AwakeFromLoadQueue;
class Camera;
class GameObject;
class ScriptAssetCache;
struct CulledLightList;

// Scene handles are the scene manager's integer handles.
typedef SInt32 EngineSceneHandle;

// The log-message list: called from whichever thread logs, so it has its own (recursive) lock;
// a callback that logs re-enters on the same thread. Fed by LogMessage for records with the
// forward flag.
class LogMessageCallbackArray
{
public:
    typedef CallbackArray2<const LogRecord&, LogType> ArrayType;

    bool Register(ArrayType::FunctionType function);
    bool Register(ArrayType::FunctionTypeWithUserData function, void* userData);
    bool Unregister(ArrayType::FunctionType function);
    bool Unregister(ArrayType::FunctionTypeWithUserData function, void* userData);
    bool IsRegistered(ArrayType::FunctionType function);
    void Invoke(const LogRecord& record, LogType type);

private:
    ArrayType m_Array;
};

struct EngineCallbacks
{
    // 0-4
    CallbackArray beforeGraphicsDeviceCreation;
    CallbackArray graphicsCapabilitiesReady;
    CallbackArray1<void*> clearScriptTypeCaches; // registered into, never raised
    CallbackArray graphicsInitialized;           // end of player graphics start-up
    CallbackArray afterScriptAssembliesLoaded;   // also the end of script runtime start-up
    // 5-12: scenes
    CallbackArray1<void*> unusedAssetRoots;          // the collector's marking context
    CallbackArray1<EngineSceneHandle> sceneUnloaded; // after the destroy pass of an unload
    CallbackArray2<EngineSceneHandle, EngineSceneHandle> activeSceneChanged; // (previous, new)
    CallbackArray3<EngineSceneHandle, AwakeFromLoadQueue*, int>
        sceneObjectsLoadedBeforeAwake; // (scene, queue, load mode)
    CallbackArray3<EngineSceneHandle, AwakeFromLoadQueue*, int> sceneObjectsAwoken;
    CallbackArray levelLoaded;
    CallbackArray2<GameObject*, EngineSceneHandle> rootMovedBetweenScenes; // (object, previous scene)
    CallbackArray1<GameObject*> renderSceneChanged;
    // 13
    CallbackArray1<ScriptAssetCache*> newScriptAssetCache;
    // 14-16
    CallbackArray2<EngineSceneHandle, EngineSceneHandle> scenesMerged; // (source, destination)
    CallbackArray3<EngineSceneHandle, AsyncOperation*, int>
        sceneLoadOperationCompleted; // (scene, operation, load mode)
    CallbackArray beforeScriptDomainUnload;
    // Rendering
    CallbackArray1<Camera*> cameraPreRender;
    CallbackArray1<Camera*> cameraAfterStandaloneRender;
    CallbackArray5<void*, const void*, CulledLightList*, UInt32*, int>
        extraLights; // (job data, culling results, lights, count, light type)
    enum
    {
        kVisibleRendererTypeCount = 14
    };
    CallbackArray3<const void*, size_t, const void*>
        visibleRenderers[kVisibleRendererTypeCount]; // (list data, size, camera description)
    CallbackArray lightingDataChanged;
    CallbackArray lightProbesChanged;
    // Player lifetime
    CallbackArray playerShutdown; // start of player shutdown
    CallbackArray playerCleanup;  // clean-up at player shutdown
    CallbackArray playerQuit;
    CallbackArray1<bool> pauseChanged; // true when pausing
    CallbackArray exitPlayMode;
    CallbackArray endOfRun[2];
    // Subsystem notifications
    CallbackArray directorBeforeScriptCallbackTableChange[3];
    CallbackArray directorResetDspClock;
    CallbackArray rebuildScriptAudioBuffers;
    CallbackArray beforeAudioConfigurationChanged;
    CallbackArray particlesSceneLoaded;
    CallbackArray particlesBeforeGeometry;
    CallbackArray1<Camera*> particlesCameraLights;
    CallbackArray resetDynamicFontTextures;
    CallbackArray5<int, UInt64, UInt64, UInt32, int>
        analyticsSessionState; // (state, id, elapsed ms, count, reason)
    CallbackArray canvasUpdate;
    CallbackArray registrationOnly;     // registered into and removed, never raised
    LogMessageCallbackArray logMessage; // (record, log type)
};

// The record, created on first call (and never destroyed, so static destructors may still use it).
// The first call also connects LogMessage's forwarding to logMessage.
EngineCallbacks& GetEngineCallbacks();
