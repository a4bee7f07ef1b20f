// GameObject: component list, hierarchical activation, layers and tags, and message sends.
#include "Runtime/BaseClasses/GameObject.h"

#include <cstring>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"

KOVRA_IMPLEMENT_OBJECT(GameObject, 1);

namespace
{
// Ends of the tagged-object list (see GameObject::GetFirstTaggedGameObject).
GameObject* s_firstTagged = nullptr;
GameObject* s_lastTagged = nullptr;

// Game objects of the subtree below go (go included), pre-order, as instance IDs.
void GameObject_CollectHierarchyIDs(GameObject& go, dynamic_array<SInt32>& out, bool onlySelfActive)
{
    Transform* root = go.GetTransformPtr();
    if (root == nullptr)
    {
        out.push_back(go.GetInstanceID());
        return;
    }
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* child = t->GetGameObjectPtr();
        if (child == nullptr)
            continue;
        if (onlySelfActive && t != root && !child->IsSelfActive())
            continue;
        out.push_back(child->GetInstanceID());
        for (int i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(t->GetChild(i));
    }
}

void GameObject_CollectComponentIDs(const GameObject& go, dynamic_array<SInt32>& out)
{
    out.clear();
    for (int i = 0; i < go.GetComponentCount(); ++i)
        out.push_back(go.GetComponentPtrAtIndex(i)->GetInstanceID());
}

// The component behind id when it still exists and still belongs to go.
Kovra::Component* GameObject_ResolveOwnedComponent(SInt32 id, const GameObject* go)
{
    Object* object = Object::IDToPointer(id);
    if (object == nullptr)
        return nullptr;
    Kovra::Component* component = static_cast<Kovra::Component*>(object);
    return component->GetGameObjectPtr() == go ? component : nullptr;
}
} // namespace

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

GameObject* GameObject::GetFirstTaggedGameObject()
{
    return s_firstTagged;
}

void GameObject::UpdateTaggedListMembership()
{
    const bool belongs = m_Tag != kUntaggedTag && !m_IsDestroying && IsActiveInHierarchy();
    if (belongs == m_IsInTaggedList)
        return;
    if (!belongs)
    {
        LeaveTaggedList();
        return;
    }
    m_PrevTagged = s_lastTagged;
    m_NextTagged = nullptr;
    if (s_lastTagged != nullptr)
        s_lastTagged->m_NextTagged = this;
    else
        s_firstTagged = this;
    s_lastTagged = this;
    m_IsInTaggedList = true;
}

void GameObject::LeaveTaggedList()
{
    if (!m_IsInTaggedList)
        return;
    if (m_PrevTagged != nullptr)
        m_PrevTagged->m_NextTagged = m_NextTagged;
    else
        s_firstTagged = m_NextTagged;
    if (m_NextTagged != nullptr)
        m_NextTagged->m_PrevTagged = m_PrevTagged;
    else
        s_lastTagged = m_PrevTagged;
    m_PrevTagged = m_NextTagged = nullptr;
    m_IsInTaggedList = false;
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

Transform* GameObject::GetTransformPtr() const
{
    if (m_Component.empty())
        return nullptr;
    const ComponentPair& first = m_Component[0];
    const TypeDescriptor* type = Transform::GetTypeStatic();
    return first.typeIndex - type->runtimeTypeIndex < type->descendantCount
               ? static_cast<Transform*>(first.component)
               : nullptr;
}

bool GameObject::ComputeActiveInHierarchy() const
{
    if (!m_IsActive)
        return false;
    Transform* t = GetTransformPtr();
    Transform* parent = t != nullptr ? t->GetParent() : nullptr;
    GameObject* parentGO = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    return parentGO == nullptr || parentGO->IsActiveInHierarchy();
}

bool GameObject::IsActiveInHierarchy() const
{
    if (m_IsActiveCached == 255)
        m_IsActiveCached = ComputeActiveInHierarchy() ? 1 : 0;
    return m_IsActiveCached != 0;
}

void GameObject::InvalidateActiveCacheInHierarchy()
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    GameObject_CollectHierarchyIDs(*this, ids, false);
    for (SInt32 id : ids)
        if (GameObject* go = ResolveGameObject(id))
            go->m_IsActiveCached = 255;
}

void GameObject::SetActive(bool active)
{
    if (m_IsActive == active)
        return;
    const bool wasActive = IsActiveInHierarchy();
    m_IsActive = active;
    InvalidateActiveCacheInHierarchy();
    const bool isActive = IsActiveInHierarchy();
    if (!wasActive && isActive)
        ActivateHierarchy();
    else if (wasActive && !isActive)
        DeactivateHierarchy(kDeactivateGameObject);
}

void GameObject::ActivateHierarchy()
{
    dynamic_array<SInt32> gameObjects(kMemTempAlloc);
    GameObject_CollectHierarchyIDs(*this, gameObjects, true);
    dynamic_array<SInt32> components(kMemTempAlloc);
    for (SInt32 goID : gameObjects)
    {
        GameObject* go = ResolveGameObject(goID);
        if (go == nullptr || !go->IsActiveInHierarchy() || go->IsDestroying())
            continue; // destroyed or deactivated by an earlier awake
        // Listed before its components wake, so their awakes find it (a camera asking for the main one).
        go->UpdateTaggedListMembership();
        GameObject_CollectComponentIDs(*go, components);
        for (SInt32 id : components)
        {
            if (ResolveGameObject(goID) != go || !go->IsActiveInHierarchy())
                break;
            if (Kovra::Component* component = GameObject_ResolveOwnedComponent(id, go))
                component->AwakeWithMode(kActivateAwakeFromLoad);
        }
    }
}

void GameObject::DeactivateHierarchy(int deactivateKind)
{
    dynamic_array<SInt32> gameObjects(kMemTempAlloc);
    GameObject_CollectHierarchyIDs(*this, gameObjects, true);
    dynamic_array<SInt32> components(kMemTempAlloc);
    for (SInt32 goID : gameObjects)
    {
        GameObject* go = ResolveGameObject(goID);
        if (go == nullptr)
            continue;
        // Unlisted before its components hear of it: their callbacks see it gone.
        go->UpdateTaggedListMembership();
        go->m_IsDeactivating = true;
        GameObject_CollectComponentIDs(*go, components);
        for (SInt32 id : components)
        {
            if (ResolveGameObject(goID) != go)
                break;
            if (Kovra::Component* component = GameObject_ResolveOwnedComponent(id, go))
                component->Deactivate(deactivateKind);
        }
        if (ResolveGameObject(goID) == go)
            go->m_IsDeactivating = false;
    }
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

void GameObject::SendMessageAny(const EngineMessage& message, MessageData& data)
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    const SInt32 selfID = GetInstanceID();
    dynamic_array<SInt32> receivers(kMemTempAlloc);
    for (const ComponentPair& pair : m_Component)
        if (table.HasHandler(pair.typeIndex, message))
            receivers.push_back(pair.component->GetInstanceID());
    const bool scriptsBlocked = (GetExecutionRestrictions() & kDisallowMessagesToScripts) != 0;
    for (SInt32 id : receivers)
    {
        if (Object::IDToPointer(selfID) != this)
            return; // a receiver destroyed the game object
        Kovra::Component* component = GameObject_ResolveOwnedComponent(id, this);
        if (component == nullptr)
            continue;
        if ((message.GetOptions() & kDontSendToDisabled) != 0 && component->Is<Behaviour>() &&
            !component->GetEnabled())
            continue;
        if (scriptsBlocked && TypeRegistry::IsScriptHoldingType(component->GetRuntimeTypeIndex()))
            continue;
        SendMessageToObject(component, message, data);
    }
}

bool GameObject::WillHandleMessage(const EngineMessage& message)
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    for (const ComponentPair& pair : m_Component)
    {
        if (!table.HasHandler(pair.typeIndex, message))
            continue;
        CanHandleMessageFunction canHandle = table.GetCanHandle(pair.typeIndex);
        if (canHandle == nullptr || canHandle(pair.component, message))
            return true;
    }
    return false;
}

void GameObject::UpdateSupportedMessages()
{
    UInt32 mask = 0;
    for (const ComponentPair& pair : m_Component)
        mask |= pair.component->GetSupportedMessages();
    if (mask == m_SupportedMessages)
        return;
    m_SupportedMessages = mask;
    const SInt32 selfID = GetInstanceID();
    dynamic_array<SInt32> components(kMemTempAlloc);
    GameObject_CollectComponentIDs(*this, components);
    for (SInt32 id : components)
    {
        if (Object::IDToPointer(selfID) != this)
            return;
        if (Kovra::Component* component = GameObject_ResolveOwnedComponent(id, this))
            component->OnSupportedMessagesChanged(mask);
    }
}

void GameObject::SetComponentsFromDataInternal(const dynamic_array<PPtr<Kovra::Component>>& components)
{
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
    m_Component.push_back(ComponentPair{component->GetRuntimeTypeIndex(), component});
    component->m_GameObject = this;
}

void GameObject::RemoveComponentAtIndexInternal(int index)
{
    m_Component[index].component->m_GameObject = nullptr;
    m_Component.erase(m_Component.begin() + index);
}

void GameObject::ReplaceComponentAtIndexInternal(int index, Kovra::Component* component)
{
    m_Component[index].component->m_GameObject = nullptr;
    m_Component[index] = ComponentPair{component->GetRuntimeTypeIndex(), component};
    component->m_GameObject = this;
}

// --- free forms ----------------------------------------------------------------------------------

Kovra::Component* FindFirstComponentOfType(const GameObject& go, const TypeDescriptor* type)
{
    return go.QueryComponentByType(type);
}

Kovra::Component* FindComponentInSelfOrParents(const GameObject& go, const TypeDescriptor* type)
{
    for (const GameObject* g = &go; g != nullptr;)
    {
        if (Kovra::Component* c = g->QueryComponentByType(type))
            return c;
        Transform* t = g->GetTransformPtr();
        Transform* parent = t != nullptr ? t->GetParent() : nullptr;
        g = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void GetComponentsInChildren(const GameObject& go, bool includeInactive, const TypeDescriptor* type,
                             dynamic_array<Kovra::Component*>& outComponents)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    GameObject_CollectHierarchyIDs(const_cast<GameObject&>(go), ids, false);
    for (SInt32 id : ids)
    {
        GameObject* g = ResolveGameObject(id);
        if (g == nullptr || (!includeInactive && !g->IsActiveInHierarchy()))
            continue;
        for (int i = 0; i < g->GetComponentCount(); ++i)
        {
            const UInt32 typeIndex = g->GetComponentTypeIndexAtIndex(i);
            if (typeIndex - type->runtimeTypeIndex < type->descendantCount)
                outComponents.push_back(g->GetComponentPtrAtIndex(i));
        }
    }
}

GameObject* ResolveGameObject(SInt32 instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}
