// Object copies: collecting what the source owns, building the clones' structure, the field copy and
// reference remap through the installed hooks, naming, parenting and awaking.
#include "Runtime/BaseClasses/ObjectCopy.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
const ObjectCopyHooks* s_objectCopyHooks = nullptr;

struct ObjectCopy_Item
{
    Object* source;
    Object* clone;
};

// Pre-order over the game-object subtree: each game object, then its components in list order.
void ObjectCopy_CollectGameObjectTree(GameObject& root, dynamic_array<ObjectCopy_Item>& out)
{
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(root.GetTransformPtr());
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* go = t->GetGameObjectPtr();
        out.push_back(ObjectCopy_Item{go, nullptr});
        for (int i = 0; i < go->GetComponentCount(); ++i)
            out.push_back(ObjectCopy_Item{go->GetComponentPtrAtIndex(i), nullptr});
        for (int i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(t->GetChild(i));
    }
}

void ObjectCopy_DestroyClones(dynamic_array<ObjectCopy_Item>& items, GameObject* cloneRoot)
{
    if (cloneRoot != nullptr)
    {
        DestroyObjectImmediate(cloneRoot);
        return;
    }
    for (ObjectCopy_Item& item : items)
        if (item.clone != nullptr)
            DestroyObjectImmediate(item.clone);
}

Object* ObjectCopy_Clone(Object& source, Transform* parent, bool hasParent, bool worldPositionStays,
                         const Vector3f* position, const Quaternionf* rotation)
{
    const ObjectCopyHooks* hooks = s_objectCopyHooks;
    if (hooks == nullptr || hooks->copyFields == nullptr || hooks->remapReferences == nullptr)
    {
        LOG_ERROR("Cannot instantiate '%s': no object copy service is installed.", source.GetName());
        return nullptr;
    }
    if (parent != nullptr && parent->IsPersistent())
    {
        LOG_ERROR("Cannot instantiate objects with a parent which is persistent. New object will be created "
                  "without a parent.");
        parent = nullptr;
    }

    // 1. What the source owns.
    GameObject* sourceRoot = nullptr;
    if (source.Is<GameObject>())
        sourceRoot = static_cast<GameObject*>(&source);
    else if (source.Is<Kovra::Component>())
        sourceRoot = static_cast<Kovra::Component&>(source).GetGameObjectPtr();
    if (sourceRoot != nullptr && sourceRoot->GetTransformPtr() == nullptr)
        sourceRoot = nullptr; // a game object without a transform copies as a lone object
    dynamic_array<ObjectCopy_Item> items(kMemTempAlloc);
    if (sourceRoot != nullptr)
        ObjectCopy_CollectGameObjectTree(*sourceRoot, items);
    else
        items.push_back(ObjectCopy_Item{&source, nullptr});

    // 2. The clones, then their structure: components join their game object's list in order, and
    // transforms are linked into one tree without messages, pose changes or awakes.
    for (ObjectCopy_Item& item : items)
    {
        item.clone =
            Object::CreateInstanceOfType(item.source->GetRuntimeType(), item.source->GetMemoryLabel());
        if (item.clone == nullptr)
        {
            LOG_ERROR("Cannot instantiate '%s': class '%s' cannot be created.", source.GetName(),
                      item.source->GetRuntimeType()->className);
            ObjectCopy_DestroyClones(items, nullptr);
            return nullptr;
        }
        item.clone->ResetToDefaults();
    }
    ObjectCopyRemapTable remap;
    for (const ObjectCopy_Item& item : items)
        remap.Add(item.source->GetInstanceID(), item.clone->GetInstanceID());
    remap.Finish();
    GameObject* cloneRoot = sourceRoot != nullptr ? static_cast<GameObject*>(items[0].clone) : nullptr;
    GameObject* currentClone = nullptr;
    for (ObjectCopy_Item& item : items)
    {
        if (sourceRoot == nullptr)
            break;
        if (item.source->Is<GameObject>())
        {
            currentClone = static_cast<GameObject*>(item.clone);
            continue;
        }
        currentClone->AddComponentInternal(static_cast<Kovra::Component*>(item.clone));
        Transform* sourceParent =
            item.clone->Is<Transform>() ? static_cast<Transform*>(item.source)->GetParent() : nullptr;
        if (sourceParent != nullptr && item.source != sourceRoot->GetTransformPtr())
        {
            Object* parentClone = Object::IDToPointer(remap.Remap(sourceParent->GetInstanceID()));
            static_cast<Transform*>(parentClone)
                ->LinkChildForCopyInternal(*static_cast<Transform*>(item.clone));
        }
    }
    Transform* cloneRootTransform = cloneRoot != nullptr ? cloneRoot->GetTransformPtr() : nullptr;
    if (cloneRootTransform != nullptr)
        cloneRootTransform->RebuildTreeAfterCopyInternal();

    // 3. Fields, then references: the table is complete only once every clone exists.
    for (ObjectCopy_Item& item : items)
        if (!hooks->copyFields(*item.source, *item.clone))
        {
            ObjectCopy_DestroyClones(items, cloneRoot);
            return nullptr;
        }
    for (ObjectCopy_Item& item : items)
        hooks->remapReferences(*item.clone, remap);

    // 4. Name, place.
    Object* result = Object::IDToPointer(remap.Remap(source.GetInstanceID()));
    Object* named = cloneRoot != nullptr ? static_cast<Object*>(cloneRoot) : result;
    named->SetName(Format("%s(Clone)", source.GetName()).c_str());
    if (cloneRootTransform != nullptr && hasParent)
    {
        Transform* sourceTransform = sourceRoot->GetTransformPtr();
        if (parent != nullptr)
            parent->LinkChildForCopyInternal(*cloneRootTransform);
        if (parent != nullptr)
            parent->GetRoot()->RebuildTreeAfterCopyInternal();
        if (position != nullptr)
            cloneRootTransform->SetPositionAndRotation(*position, *rotation);
        else if (worldPositionStays)
            cloneRootTransform->CopyWorldPoseFromInternal(*sourceTransform);
    }
    else if (cloneRootTransform != nullptr && position != nullptr)
        cloneRootTransform->SetPositionAndRotation(*position, *rotation);
    // A clone left without a parent is a new root of the active scene, listed before it wakes.
    if (cloneRootTransform != nullptr && parent == nullptr)
        AddToActiveSceneRootList(*cloneRootTransform);

    // 5. Awake: game objects in tree order, each one's components in order, resolved by ID because
    // an awake may destroy any of them.
    const SInt32 resultID = result->GetInstanceID();
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (const ObjectCopy_Item& item : items)
        ids.push_back(item.clone->GetInstanceID());
    if (cloneRoot != nullptr)
        cloneRoot->InvalidateActiveCacheInHierarchy();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object* clone = Object::IDToPointer(ids[i]);
        if (clone == nullptr)
            continue;
        if (clone->Is<Kovra::Component>())
        {
            Kovra::Component* component = static_cast<Kovra::Component*>(clone);
            GameObject* go = component->GetGameObjectPtr();
            if (go == nullptr || go->IsDestroying())
                continue;
            component->AwakeWithMode(go->IsActiveInHierarchy() ? (kInstantiateOrCreateFromCodeAwakeFromLoad |
                                                                  kActivateAwakeFromLoad)
                                                               : kInstantiateOrCreateFromCodeAwakeFromLoad);
        }
        else
        {
            clone->AwakeWithMode(kInstantiateOrCreateFromCodeAwakeFromLoad);
        }
    }
    for (SInt32 id : ids)
        if (GameObject* go = ResolveGameObject(id))
            go->UpdateSupportedMessages();
    if (parent != nullptr && cloneRootTransform != nullptr &&
        Object::IDToPointer(parent->GetInstanceID()) == parent)
        parent->NotifyChildrenChangedInternal();
    return Object::IDToPointer(resultID);
}
} // namespace

ObjectCopyRemapTable::ObjectCopyRemapTable() : m_Pairs(kMemTempAlloc) {}

void ObjectCopyRemapTable::Add(SInt32 sourceID, SInt32 cloneID)
{
    m_Pairs.push_back(Pair{sourceID, cloneID});
}

void ObjectCopyRemapTable::Finish()
{
    // Insertion sort: copies are small, and this keeps <algorithm> out.
    for (size_t i = 1; i < m_Pairs.size(); ++i)
    {
        const Pair p = m_Pairs[i];
        size_t j = i;
        for (; j > 0 && m_Pairs[j - 1].source > p.source; --j)
            m_Pairs[j] = m_Pairs[j - 1];
        m_Pairs[j] = p;
    }
}

SInt32 ObjectCopyRemapTable::Remap(SInt32 instanceID) const
{
    size_t lo = 0, hi = m_Pairs.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (m_Pairs[mid].source < instanceID)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_Pairs.size() && m_Pairs[lo].source == instanceID ? m_Pairs[lo].clone : instanceID;
}

void SetObjectCopyHooks(const ObjectCopyHooks* hooks)
{
    s_objectCopyHooks = hooks;
}

const ObjectCopyHooks* GetObjectCopyHooks()
{
    return s_objectCopyHooks;
}

Object* InstantiateObject(Object& source)
{
    return ObjectCopy_Clone(source, nullptr, false, false, nullptr, nullptr);
}

Object* CloneObject(Object& source)
{
    return InstantiateObject(source);
}

Object* InstantiateObject(Object& source, Transform* parent, bool worldPositionStays)
{
    return ObjectCopy_Clone(source, parent, true, worldPositionStays, nullptr, nullptr);
}

Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position,
                          const Quaternionf& rotation)
{
    return ObjectCopy_Clone(source, parent, true, false, &position, &rotation);
}
