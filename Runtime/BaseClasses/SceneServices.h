// Scene-facing services of the object model: broadcasting messages to live game objects, the
// destroy pass of a single-mode scene load, owning-scene keys, the active scene's root list for
// objects created at run time, per-scene level managers and hierarchy path texts. The scene records
// themselves belong to the scene manager, which reaches in through SceneHooks.
#pragma once
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Core/Strings/String.h"

class GameObject;
class Object;
class SceneRecord;
class Transform;
struct TransformSceneHooks;

// Filled by the scene manager; null members are skipped.
struct SceneHooks
{
    void (*beginUnloadForSingleLoad)(); // loaded scenes (state 2) become unloading (3)
    void (*finishUnloadForSingleLoad)();
    void (*objectsUnloaded)(); // the engine's objects-unloaded callbacks
    UInt64 (*owningSceneHandle)(const GameObject& go);
    SceneRecord* (*activeScene)(); // null when no scene is active
    // Instance ID of the scene's level manager at index 0..3 (manager kFirstLevelManager + index); 0
    // when none.
    SInt32 (*levelManagerInstanceID)(SceneRecord* scene, int index);
    // The root-list hooks. SetSceneHooks installs them into the hierarchy as well, so the transforms
    // this module appends to a root list are unlinked by the same table when they are destroyed.
    const TransformSceneHooks* rootLists;
};
// Installs (null: removes) the scene manager's hooks, the hierarchy's root-list hooks included.
// The hooks must outlive their installation.
void SetSceneHooks(const SceneHooks* hooks);

// Puts a root created at run time (a new game object's transform, the root of a clone without a
// parent) into the active scene's root list. Nothing happens without an active scene, for a
// transform that has a parent or is already listed. Loaded objects do not come here: the scene
// loader lists the roots of the scene it loads.
void AddToActiveSceneRootList(Transform& root);

// The scene's level manager at a manager index from kFirstLevelManager up (kOcclusionCullingSettings
// .. kNavMeshSettings), resolved from the instance ID the scene keeps; null for a null scene, an
// index that is not a level manager's, no hook or no live manager.
Object* GetSceneLevelManager(SceneRecord* scene, int slot);

// Every game object active in the hierarchy.
void BroadcastMessageToActiveGameObjects(const EngineMessage& message, MessageData& data);
// Every active game object that has a receiver for the message.
void BroadcastMessageToAllObjects(const EngineMessage& message, MessageData& data);

// Destroys every game object that is neither persistent nor marked with hide flag 4, roots first,
// then whatever is still alive; logs "UnloadTime: %f ms".
void DestroySceneObjectsForLoad();

// The owning scene's key; all bits set when there is no scene at all.
UInt64 GetOwningSceneHandle(const GameObject& go);

// "Scene hierarchy path \"root/child\"" for game objects and components, "" for anything else.
core::string GetSceneHierarchyPathText(const Object* object);
