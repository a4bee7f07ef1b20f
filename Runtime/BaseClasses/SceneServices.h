// Scene-facing services of the object model: broadcasting messages to live game objects, the
// destroy pass of a single-mode scene load, owning-scene keys and hierarchy path texts. The scene
// records themselves belong to the scene manager, which reaches in through SceneHooks.
#pragma once
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Core/Strings/String.h"

class GameObject;
class Object;

// Filled by the scene manager; null members are skipped.
struct SceneHooks
{
    void (*beginUnloadForSingleLoad)();        // loaded scenes (state 2) become unloading (3)
    void (*finishUnloadForSingleLoad)();
    void (*objectsUnloaded)();                 // the engine's objects-unloaded callbacks
    UInt64 (*owningSceneHandle)(const GameObject& go);
};
void SetSceneHooks(const SceneHooks* hooks);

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
