// KovraEngine.Component, the script base of everything attached to a game object, and
// KovraEngine.Behaviour, the components that can be switched on and off. Both are thin: their
// members call the engine or forward to the component's game object.
#pragma once
#include "script-api/core/Object.h"

namespace kovraengine
{
class GameObject;

class Component : public Object
{
    AOTRUN_CLASS(Component, Object)

    Transform* get_transform();
    GameObject* get_gameObject();
    // The first component of the type on the same game object (null when none), written into the
    // pointer-sized slot that ends at resultEnd.
    void GetComponentFastPath(aotrun::TypeObject* type, void* resultEnd);
    void GetComponentsForListInternal(aotrun::TypeObject* searchType, aotrun::Object* resultList);

    // Through the game object (a missing one raises NullReferenceException first).
    Component* GetComponent(aotrun::TypeObject* type);
    Component* GetComponentInChildren(aotrun::TypeObject* type, bool includeInactive);
    Component* GetComponentInParent(aotrun::TypeObject* type);
    aotrun::String* get_tag();
    bool CompareTag(aotrun::String* tag);
    void GetComponents(aotrun::TypeObject* type, aotrun::Object* results);

private:
    GameObject* GameObjectOrRaise();
};

class Behaviour : public Component
{
    AOTRUN_CLASS(Behaviour, Component)

    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};
} // namespace kovraengine
