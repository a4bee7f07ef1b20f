// KovraEngine.Component and KovraEngine.Behaviour.
#include "script-api/core/Component.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Transform.h"

AOTRUN_REGISTER_CLASS(kovraengine::Component, kovraengine::kCoreModuleAssembly, "KovraEngine", "Component")
AOTRUN_REGISTER_CLASS(kovraengine::Behaviour, kovraengine::kCoreModuleAssembly, "KovraEngine", "Behaviour")

void kovraengine::Component::Describe(aotrun::ClassBuilder<Component>& builder)
{
    builder.Method<&Component::get_transform>("get_transform");
    builder.Method<&Component::get_gameObject>("get_gameObject");
    builder.Method<&Component::GetComponentFastPath>("GetComponentFastPath");
    builder.Method<&Component::GetComponentsForListInternal>("GetComponentsForListInternal");
    builder.Method<&Component::GetComponent>("GetComponent");
    builder.Method<&Component::GetComponentInChildren>("GetComponentInChildren");
    builder.Method<&Component::GetComponentInParent>("GetComponentInParent");
    builder.Method<&Component::get_tag>("get_tag");
    builder.Method<&Component::CompareTag>("CompareTag");
    builder.Method<&Component::GetComponents>("GetComponents");
}

kovraengine::Transform* kovraengine::Component::get_transform()
{
    using Fn = Transform* (*)(Component*);
    return KOVRA_ICALL(Fn, "KovraEngine.Component::get_transform()")(this);
}

kovraengine::GameObject* kovraengine::Component::get_gameObject()
{
    using Fn = GameObject* (*)(Component*);
    return KOVRA_ICALL(Fn, "KovraEngine.Component::get_gameObject()")(this);
}

void kovraengine::Component::GetComponentFastPath(aotrun::TypeObject* type, void* resultEnd)
{
    using Fn = void (*)(Component*, aotrun::TypeObject*, void*);
    KOVRA_ICALL(Fn, "KovraEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)")(this, type, resultEnd);
}

void kovraengine::Component::GetComponentsForListInternal(aotrun::TypeObject* searchType, aotrun::Object* resultList)
{
    using Fn = void (*)(Component*, aotrun::TypeObject*, aotrun::Object*);
    KOVRA_ICALL(Fn, "KovraEngine.Component::GetComponentsForListInternal(System.Type,System.Object)")(
        this, searchType, resultList);
}

kovraengine::GameObject* kovraengine::Component::GameObjectOrRaise()
{
    GameObject* gameObject = get_gameObject();
    if (gameObject == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    return gameObject;
}

kovraengine::Component* kovraengine::Component::GetComponent(aotrun::TypeObject* type)
{
    return GameObjectOrRaise()->GetComponent(type);
}

kovraengine::Component* kovraengine::Component::GetComponentInChildren(aotrun::TypeObject* type, bool includeInactive)
{
    return GameObjectOrRaise()->GetComponentInChildren(type, includeInactive);
}

kovraengine::Component* kovraengine::Component::GetComponentInParent(aotrun::TypeObject* type)
{
    return GameObjectOrRaise()->GetComponentInParent(type);
}

aotrun::String* kovraengine::Component::get_tag()
{
    return GameObjectOrRaise()->get_tag();
}

bool kovraengine::Component::CompareTag(aotrun::String* tag)
{
    return GameObjectOrRaise()->CompareTag(tag);
}

void kovraengine::Component::GetComponents(aotrun::TypeObject* type, aotrun::Object* results)
{
    GetComponentsForListInternal(type, results);
}

// --- Behaviour ---------------------------------------------------------------------------------------------------
void kovraengine::Behaviour::Describe(aotrun::ClassBuilder<Behaviour>& builder)
{
    builder.Method<&Behaviour::get_enabled>("get_enabled");
    builder.Method<&Behaviour::set_enabled>("set_enabled");
    builder.Method<&Behaviour::get_isActiveAndEnabled>("get_isActiveAndEnabled");
}

bool kovraengine::Behaviour::get_enabled()
{
    using Fn = bool (*)(Behaviour*);
    return KOVRA_ICALL(Fn, "KovraEngine.Behaviour::get_enabled()")(this);
}

void kovraengine::Behaviour::set_enabled(bool value)
{
    using Fn = void (*)(Behaviour*, bool);
    KOVRA_ICALL(Fn, "KovraEngine.Behaviour::set_enabled(System.Boolean)")(this, value);
}

bool kovraengine::Behaviour::get_isActiveAndEnabled()
{
    using Fn = bool (*)(Behaviour*);
    return KOVRA_ICALL(Fn, "KovraEngine.Behaviour::get_isActiveAndEnabled()")(this);
}
