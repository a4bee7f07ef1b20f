// KovraEngine.GameObject and KovraEngine.LayerMask.
#include "script-api/core/GameObject.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/Component.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Transform.h"

AOTRUN_REGISTER_CLASS(kovraengine::GameObject, kovraengine::kCoreModuleAssembly, "KovraEngine", "GameObject")
AOTRUN_REGISTER_CLASS(kovraengine::LayerMask, kovraengine::kCoreModuleAssembly, "KovraEngine", "LayerMask")
AOTRUN_REGISTER_ENUM(kovraengine::SendMessageOptions, kovraengine::kCoreModuleAssembly, "KovraEngine",
                     "SendMessageOptions")
{
    values.Value("RequireReceiver", kovraengine::SendMessageOptions::RequireReceiver)
        .Value("DontRequireReceiver", kovraengine::SendMessageOptions::DontRequireReceiver);
}

void kovraengine::GameObject::Describe(aotrun::ClassBuilder<GameObject>& builder)
{
    builder.Constructor<static_cast<void (GameObject::*)()>(&GameObject::Ctor)>();
    builder.Constructor<static_cast<void (GameObject::*)(aotrun::String*)>(&GameObject::Ctor)>();
    builder.Constructor<static_cast<void (GameObject::*)(aotrun::String*, aotrun::Array<aotrun::TypeObject*>*)>(
        &GameObject::Ctor)>();
    builder.Method<&GameObject::AddComponent>("AddComponent");
    builder.Method<&GameObject::GetComponent>("GetComponent");
    builder.Method<&GameObject::GetComponentInChildren>("GetComponentInChildren");
    builder.Method<&GameObject::GetComponentInParent>("GetComponentInParent");
    builder.Method<&GameObject::GetComponents>("GetComponents");
    builder.Method<&GameObject::GetComponentsInChildren>("GetComponentsInChildren");
    builder.Method<&GameObject::GetComponentsInternal>("GetComponentsInternal");
    builder.Method<&GameObject::get_transform>("get_transform");
    builder.Method<&GameObject::get_layer>("get_layer");
    builder.Method<&GameObject::set_layer>("set_layer");
    builder.Method<&GameObject::SetActive>("SetActive");
    builder.Method<&GameObject::get_activeSelf>("get_activeSelf");
    builder.Method<&GameObject::get_activeInHierarchy>("get_activeInHierarchy");
    builder.Method<&GameObject::get_tag>("get_tag");
    builder.Method<&GameObject::set_tag>("set_tag");
    builder.Method<&GameObject::CompareTag>("CompareTag");
    builder.Method<&GameObject::get_gameObject>("get_gameObject");
    builder.Method<static_cast<void (GameObject::*)(aotrun::String*, aotrun::Object*, int32_t)>(
        &GameObject::SendMessage)>("SendMessage");
    builder.Method<static_cast<void (GameObject::*)(aotrun::String*, aotrun::Object*)>(&GameObject::SendMessage)>(
        "SendMessage");
    builder.Method<&GameObject::Find>("Find");
    builder.Method<&GameObject::FindWithTag>("FindWithTag");
    builder.Method<&GameObject::FindGameObjectWithTag>("FindGameObjectWithTag");
}

// --- construction ------------------------------------------------------------------------------------------------
void kovraengine::GameObject::CreateNative(GameObject* self, aotrun::String* name)
{
    using Fn = void (*)(GameObject*, aotrun::String*);
    KOVRA_ICALL(Fn, "KovraEngine.GameObject::Internal_CreateGameObject(KovraEngine.GameObject,System.String)")(self,
                                                                                                             name);
}

void kovraengine::GameObject::Ctor()
{
    CreateNative(this, nullptr);
}

void kovraengine::GameObject::Ctor(aotrun::String* name)
{
    CreateNative(this, name);
}

void kovraengine::GameObject::Ctor(aotrun::String* name, aotrun::Array<aotrun::TypeObject*>* components)
{
    CreateNative(this, name);
    // The game object exists (and stays) before a null list is found.
    if (components == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    for (uint32_t i = 0; i < components->Length(); ++i)
        AddComponent((*components)[i]);
}

// --- components ----------------------------------------------------------------------------------------------------
kovraengine::Component* kovraengine::GameObject::AddComponent(aotrun::TypeObject* componentType)
{
    using Fn = Component* (*)(GameObject*, aotrun::TypeObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::Internal_AddComponentWithType(System.Type)")(this, componentType);
}

kovraengine::Component* kovraengine::GameObject::GetComponent(aotrun::TypeObject* type)
{
    // Two cleared words on the stack; the engine writes the result into the one before the address.
    void* slot[2] = {nullptr, nullptr};
    using Fn = void (*)(GameObject*, aotrun::TypeObject*, void*);
    KOVRA_ICALL(Fn, "KovraEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)")(this, type, &slot[1]);
    return static_cast<Component*>(static_cast<aotrun::Object*>(slot[0]));
}

aotrun::ArrayBase* kovraengine::GameObject::GetComponentsInternal(aotrun::TypeObject* type,
                                                                   bool useSearchTypeAsArrayReturnType, bool recursive,
                                                                   bool includeInactive, bool reverse,
                                                                   aotrun::Object* resultList)
{
    using Fn = aotrun::ArrayBase* (*)(GameObject*, aotrun::TypeObject*, bool, bool, bool, bool, aotrun::Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                           "System.Boolean,System.Boolean,System.Object)")(
        this, type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList);
}

namespace
{
aotrun::Array<kovraengine::Component*>* GameObject_AsComponentArray(aotrun::ArrayBase* array)
{
    return aotrun::Cast<aotrun::Array<kovraengine::Component*>>(array);
}

kovraengine::Component* GameObject_First(aotrun::ArrayBase* array)
{
    aotrun::Array<kovraengine::Component*>* components = GameObject_AsComponentArray(array);
    return components != nullptr && components->Length() > 0 ? (*components)[0] : nullptr;
}
} // namespace

aotrun::Array<kovraengine::Component*>* kovraengine::GameObject::GetComponents(aotrun::TypeObject* type)
{
    return GameObject_AsComponentArray(GetComponentsInternal(type, false, false, true, false, nullptr));
}

aotrun::Array<kovraengine::Component*>* kovraengine::GameObject::GetComponentsInChildren(aotrun::TypeObject* type,
                                                                                        bool includeInactive)
{
    return GameObject_AsComponentArray(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

kovraengine::Component* kovraengine::GameObject::GetComponentInChildren(aotrun::TypeObject* type, bool includeInactive)
{
    return GameObject_First(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

kovraengine::Component* kovraengine::GameObject::GetComponentInParent(aotrun::TypeObject* type)
{
    return GameObject_First(GetComponentsInternal(type, false, true, false, true, nullptr));
}

// --- state and identity ------------------------------------------------------------------------------------------
kovraengine::Transform* kovraengine::GameObject::get_transform()
{
    using Fn = Transform* (*)(GameObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::get_transform()")(this);
}

int32_t kovraengine::GameObject::get_layer()
{
    using Fn = int32_t (*)(GameObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::get_layer()")(this);
}

void kovraengine::GameObject::set_layer(int32_t value)
{
    using Fn = void (*)(GameObject*, int32_t);
    KOVRA_ICALL(Fn, "KovraEngine.GameObject::set_layer(System.Int32)")(this, value);
}

void kovraengine::GameObject::SetActive(bool value)
{
    using Fn = void (*)(GameObject*, bool);
    KOVRA_ICALL(Fn, "KovraEngine.GameObject::SetActive(System.Boolean)")(this, value);
}

bool kovraengine::GameObject::get_activeSelf()
{
    using Fn = bool (*)(GameObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::get_activeSelf()")(this);
}

bool kovraengine::GameObject::get_activeInHierarchy()
{
    using Fn = bool (*)(GameObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::get_activeInHierarchy()")(this);
}

aotrun::String* kovraengine::GameObject::get_tag()
{
    using Fn = aotrun::String* (*)(GameObject*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::get_tag()")(this);
}

void kovraengine::GameObject::set_tag(aotrun::String* value)
{
    using Fn = void (*)(GameObject*, aotrun::String*);
    KOVRA_ICALL(Fn, "KovraEngine.GameObject::set_tag(System.String)")(this, value);
}

bool kovraengine::GameObject::CompareTag(aotrun::String* tag)
{
    using Fn = bool (*)(GameObject*, aotrun::String*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::CompareTag(System.String)")(this, tag);
}

// --- messages and searches -----------------------------------------------------------------------------------------
void kovraengine::GameObject::SendMessage(aotrun::String* methodName, aotrun::Object* value, int32_t options)
{
    using Fn = void (*)(GameObject*, aotrun::String*, aotrun::Object*, int32_t);
    KOVRA_ICALL(Fn, "KovraEngine.GameObject::SendMessage(System.String,System.Object,KovraEngine.SendMessageOptions)")(
        this, methodName, value, options);
}

kovraengine::GameObject* kovraengine::GameObject::Find(aotrun::String* name)
{
    using Fn = GameObject* (*)(aotrun::String*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::Find(System.String)")(name);
}

kovraengine::GameObject* kovraengine::GameObject::FindGameObjectWithTag(aotrun::String* tag)
{
    using Fn = GameObject* (*)(aotrun::String*);
    return KOVRA_ICALL(Fn, "KovraEngine.GameObject::FindGameObjectWithTag(System.String)")(tag);
}

kovraengine::GameObject* kovraengine::GameObject::FindWithTag(aotrun::String* tag)
{
    return FindGameObjectWithTag(tag);
}

// --- LayerMask -------------------------------------------------------------------------------------------------------
void kovraengine::LayerMask::Describe(aotrun::ClassBuilder<LayerMask>& builder)
{
    builder.Field("m_Mask", &LayerMask::m_Mask, aotrun::kFieldPrivate);
    builder.Method<&LayerMask::ToInt>("op_Implicit");
    builder.Method<&LayerMask::FromInt>("op_Implicit");
    builder.Method<&LayerMask::get_value>("get_value");
    builder.Method<&LayerMask::NameToLayer>("NameToLayer");
    builder.Method<&LayerMask::GetMask>("GetMask");
}

int32_t kovraengine::LayerMask::NameToLayer(aotrun::String* layerName)
{
    using Fn = int32_t (*)(aotrun::String*);
    return KOVRA_ICALL(Fn, "KovraEngine.LayerMask::NameToLayer(System.String)")(layerName);
}

int32_t kovraengine::LayerMask::GetMask(aotrun::Array<aotrun::String*>* layerNames)
{
    if (layerNames == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("layerNames"));
    int32_t mask = 0;
    for (uint32_t i = 0; i < layerNames->Length(); ++i)
    {
        const int32_t layer = NameToLayer((*layerNames)[i]);
        if (layer != -1)
            mask |= int32_t(1u << (uint32_t(layer) & 31u));
    }
    return mask;
}
