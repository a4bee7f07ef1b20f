// KovraEngine.GameObject: the script-side handle of a scene node. Every member forwards to an
// internal call or composes a few; the active-state and transform members are one cached call
// each, and the component lookup of a type goes through a stack slot and allocates nothing.
#pragma once
#include "script-api/core/Object.h"

namespace kovraengine
{
class Component;

class GameObject : public Object
{
    AOTRUN_CLASS(GameObject, Object)

    void Ctor();
    void Ctor(aotrun::String* name);
    void Ctor(aotrun::String* name, aotrun::Array<aotrun::TypeObject*>* components);

    Component* AddComponent(aotrun::TypeObject* componentType);
    Component* GetComponent(aotrun::TypeObject* type);
    Component* GetComponentInChildren(aotrun::TypeObject* type, bool includeInactive);
    Component* GetComponentInParent(aotrun::TypeObject* type);
    aotrun::Array<Component*>* GetComponents(aotrun::TypeObject* type);
    aotrun::Array<Component*>* GetComponentsInChildren(aotrun::TypeObject* type, bool includeInactive);
    // The four-flag search: typed result array, recursive, include inactive, upward; with a list the
    // matches are appended to it and null is returned.
    aotrun::ArrayBase* GetComponentsInternal(aotrun::TypeObject* type, bool useSearchTypeAsArrayReturnType,
                                             bool recursive, bool includeInactive, bool reverse,
                                             aotrun::Object* resultList);

    Transform* get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    aotrun::String* get_tag();
    void set_tag(aotrun::String* value);
    bool CompareTag(aotrun::String* tag);
    GameObject* get_gameObject() { return this; }

    void SendMessage(aotrun::String* methodName, aotrun::Object* value, int32_t options);
    void SendMessage(aotrun::String* methodName, aotrun::Object* value) { SendMessage(methodName, value, 0); }
    static GameObject* Find(aotrun::String* name);
    static GameObject* FindWithTag(aotrun::String* tag);
    static GameObject* FindGameObjectWithTag(aotrun::String* tag);

private:
    static void CreateNative(GameObject* self, aotrun::String* name);
};

// KovraEngine.SendMessageOptions.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// KovraEngine.LayerMask: bit n selects layer n.
struct LayerMask
{
    AOTRUN_CLASS(LayerMask, void)
    int32_t m_Mask = 0;

    int32_t get_value() const { return m_Mask; }
    static int32_t ToInt(LayerMask mask) { return mask.m_Mask; }
    static LayerMask FromInt(int32_t value) { return LayerMask{value}; }
    static int32_t NameToLayer(aotrun::String* layerName);
    static int32_t GetMask(aotrun::Array<aotrun::String*>* layerNames);
};
} // namespace kovraengine

AOTRUN_ENUM(kovraengine::SendMessageOptions)
