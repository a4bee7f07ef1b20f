// Building and tearing down game objects: creation with components, adding and removing components
// (with required components), and the destruction family. Every refusal logs the reason and leaves
// the game object exactly as it was.
#pragma once
#include "Runtime/BaseClasses/Component.h"

class Transform;

// Creates an active-or-not game object with a Transform and the named components (null-terminated),
// as a root of the active scene (see AddToActiveSceneRootList).
GameObject* CreateGameObjectWithHideFlags(const char* name, bool isActive, UInt32 hideFlags,
                                          const char* componentName, ...);
// The script-side default: "New Game Object" when name is null, with a Transform.
GameObject* CreateGameObject(const char* name, bool isActive = true);

// Null (with the reason logged and copied to outError) when the class cannot be added. Missing
// required components are added first.
Kovra::Component* AddComponent(GameObject& go, const TypeDescriptor* type, core::string* outError = nullptr);
template <class T>
T* AddComponent(GameObject& go)
{
    return static_cast<T*>(AddComponent(go, T::GetTypeStatic()));
}
// Accepts "Kovra.Name" and "Name".
Kovra::Component* AddComponentByClassName(GameObject& go, const char* className,
                                          core::string* outError = nullptr);
// Detaches the component at index (refused when another component depends on it); does not destroy it.
bool RemoveComponentAtIndex(GameObject& go, int index, core::string* outError = nullptr);

// Required-component pairs: modules add theirs before the first lookup, here or as the named pairs of
// their module descriptor (ModuleRegistry), which the first lookup reads. A pair naming an
// unregistered class is skipped; a pair is given to the component class and every subclass;
// duplicates count once.
struct RequiredComponentPair
{
    const TypeDescriptor* component;
    const TypeDescriptor* required;
};
void AddRequiredComponentPairs(const RequiredComponentPair* pairs, size_t count);
const dynamic_array<const TypeDescriptor*>& FindRequiredComponentTypes(const TypeDescriptor* type);

// Destruction family.
bool CanDestroyObject(Object* object);
void DestroyObjectNoChecks(Object* object);
// Validated; deferred while execution-restriction bit 0 is set.
void DestroyObjectImmediate(Object* object);
void DestroyObjectImmediateByID(SInt32 instanceID);
// Under the object-destruction mutex; null does nothing.
void DestroySingleObject(Object* object);
// dropPersistentIdentity first tells the persistent manager to forget the object's file identity.
void DestroyObjectByInstanceID(SInt32 instanceID, bool dropPersistentIdentity);
