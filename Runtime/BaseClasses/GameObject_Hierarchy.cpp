// GameObject, the tree aspect: the game object's transform, activity in the hierarchy, the activation
// walks over the subtree and the component queries that climb or descend the tree. The tagged-object
// list lives here too: membership follows activity, so the walks keep it.
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Internal/GameObjectSnapshots.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"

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
} // namespace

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

// --- free forms ----------------------------------------------------------------------------------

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
