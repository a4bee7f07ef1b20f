// GameObject: the component list and its loading, names, layers and tags. The activation walks over
// the transform tree and the tagged-object list live in GameObject_Hierarchy.cpp, message sends in
// GameObject_Messages.cpp; this file needs neither the tree nor any component class.
#include "Runtime/BaseClasses/GameObject.h"

#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/Internal/GameObjectSnapshots.h"
#include "Runtime/Core/Logging/Log.h"

KOVRA_IMPLEMENT_OBJECT(GameObject, 1);

void GameObject_CollectComponentIDs(const GameObject& go, dynamic_array<SInt32>& out)
{
    out.clear();
    for (int i = 0; i < go.GetComponentCount(); ++i)
        out.push_back(go.GetComponentPtrAtIndex(i)->GetInstanceID());
}

Kovra::Component* GameObject_ResolveOwnedComponent(SInt32 id, const GameObject* go)
{
    Object* object = Object::IDToPointer(id);
    if (object == nullptr)
        return nullptr;
    Kovra::Component* component = static_cast<Kovra::Component*>(object);
    return component->GetGameObjectPtr() == go ? component : nullptr;
}

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(kMemGameObject), m_PendingComponentIDs(kMemGameObject),
      m_Name(kMemString)
{
}

// Every destruction path passes here: the tagged-object list must not keep a freed game object.
GameObject::~GameObject()
{
    LeaveTaggedList();
}

void GameObject::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    while (!m_Component.empty())
        RemoveComponentAtIndexInternal(static_cast<int>(m_Component.size()) - 1);
}

void GameObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name);
}

int GameObject::GetComponentIndex(const Kovra::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    return -1;
}

Kovra::Component* GameObject::QueryComponentByType(const TypeDescriptor* type) const
{
    for (const ComponentPair& pair : m_Component)
        if (pair.typeIndex - type->runtimeTypeIndex < type->descendantCount)
            return pair.component;
    return nullptr;
}

bool GameObject::SetLayer(int layer)
{
    if (static_cast<unsigned>(layer) >= 32u)
    {
        LOG_ERROR_OBJECT(
            GetInstanceID(),
            "A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return false;
    }
    if (m_Layer == layer)
        return true;
    m_Layer = layer;
    MessageData none;
    SendMessageAny(kLayersChanged, none);
    return true;
}

void GameObject::SetTag(UInt16 tag)
{
    if (m_Tag == tag)
        return;
    m_Tag = tag;
    UpdateTaggedListMembership();
}

void GameObject::SetComponentsFromDataInternal(const dynamic_array<PPtr<Kovra::Component>>& components)
{
    NoteObjectModelChange();
    m_Component.clear();
    m_PendingComponentIDs.clear();
    bool allLoaded = true;
    for (const PPtr<Kovra::Component>& ref : components)
    {
        Object* object = FindLoadedObject(ref.GetInstanceID());
        allLoaded = allLoaded && object != nullptr;
        m_PendingComponentIDs.push_back(ref.GetInstanceID());
    }
    // Either every component joins now, in order, or all of them at awake, so the stored order holds.
    if (allLoaded)
    {
        m_PendingComponentIDs.clear();
        for (const PPtr<Kovra::Component>& ref : components)
        {
            Object* object = FindLoadedObject(ref.GetInstanceID());
            if (object->Is<Kovra::Component>())
                AddComponentInternal(static_cast<Kovra::Component*>(object));
        }
    }
}

void GameObject::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    JoinPendingComponents();
    // Created, loaded and cloned game objects join the tagged-object list here (their tag came with
    // their data); later changes go through SetTag and the activation walks.
    UpdateTaggedListMembership();
}

void GameObject::JoinPendingComponents()
{
    if (m_PendingComponentIDs.empty())
        return;
    dynamic_array<SInt32> pending(kMemTempAlloc);
    pending.swap(m_PendingComponentIDs);
    // A reference the data names but nothing can produce, or an object of another class, is left
    // out; the component list never holds a non-component.
    for (SInt32 id : pending)
    {
        Object* object = DereferencePPtr(id);
        if (object != nullptr && object->Is<Kovra::Component>())
            AddComponentInternal(static_cast<Kovra::Component*>(object));
    }
}

void GameObject::AddComponentInternal(Kovra::Component* component)
{
    NoteObjectModelChange();
    m_Component.push_back(ComponentPair{component->GetRuntimeTypeIndex(), component});
    component->m_GameObject = this;
}

void GameObject::RemoveComponentAtIndexInternal(int index)
{
    NoteObjectModelChange();
    m_Component[index].component->m_GameObject = nullptr;
    m_Component.erase(m_Component.begin() + index);
}

void GameObject::ReplaceComponentAtIndexInternal(int index, Kovra::Component* component)
{
    NoteObjectModelChange();
    m_Component[index].component->m_GameObject = nullptr;
    m_Component[index] = ComponentPair{component->GetRuntimeTypeIndex(), component};
    component->m_GameObject = this;
}

// --- free forms ----------------------------------------------------------------------------------

Kovra::Component* FindFirstComponentOfType(const GameObject& go, const TypeDescriptor* type)
{
    return go.QueryComponentByType(type);
}

GameObject* ResolveGameObject(SInt32 instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}
