// Building transform trees after loading. A transform's data names its parent and children by
// reference; while a file is read those objects may not be registered yet, so the read keeps the
// instance IDs (TransformPendingLinks) and the loader calls BuildMissingTransformHierarchies once
// every loaded object is registered and before any of them wakes. Data is not trusted: only links
// both sides agree on are made, and never one that would close a cycle.
#include "Runtime/BaseClasses/Transform.h"

#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Logging/Log.h"

struct TransformPendingLinks
{
    SInt32 fatherID = 0;
    dynamic_array<SInt32> childIDs{kMemTransform};
};

void Transform::SetPendingHierarchyLinksInternal(SInt32 fatherID,
                                                 const dynamic_array<PPtr<Transform>>& children)
{
    if (m_PendingLinks == nullptr)
        m_PendingLinks = KOVRA_NEW(TransformPendingLinks, kMemTransform)();
    m_PendingLinks->fatherID = fatherID;
    m_PendingLinks->childIDs.clear();
    for (const PPtr<Transform>& child : children)
        m_PendingLinks->childIDs.push_back(child.GetInstanceID());
}

void Transform::ClearPendingHierarchyLinks()
{
    KOVRA_DELETE(m_PendingLinks, kMemTransform);
    m_PendingLinks = nullptr;
}

namespace
{
Transform* TransformLoading_FindPending(SInt32 instanceID)
{
    Object* object = FindLoadedObject(instanceID);
    if (object == nullptr || !object->Is<Transform>())
        return nullptr;
    Transform* transform = static_cast<Transform*>(object);
    return transform->HasPendingHierarchyLinks() ? transform : nullptr;
}
} // namespace

void BuildMissingTransformHierarchies(Transform* const* transforms, size_t count)
{
    dynamic_array<Transform*> parents(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        Transform* parent = transforms[i];
        if (parent == nullptr || parent->m_PendingLinks == nullptr)
            continue;
        bool linkedAny = false;
        for (SInt32 childID : parent->m_PendingLinks->childIDs)
        {
            Transform* child = TransformLoading_FindPending(childID);
            const bool agrees =
                child != nullptr && child->m_PendingLinks->fatherID == parent->GetInstanceID();
            // A child may be listed twice or by two parents; the first link wins, the rest would
            // make a second parent or a cycle.
            if (!agrees || child->m_Father != nullptr || parent->IsChildOf(*child))
            {
                LOG_ERROR_OBJECT(
                    parent->GetInstanceID(),
                    "Transform '%s' lists child %d, which is not a loaded transform naming it as "
                    "its parent; the child is left out.",
                    parent->GetName(), childID);
                continue;
            }
            parent->LinkChildForCopyInternal(*child);
            linkedAny = true;
        }
        if (linkedAny)
            parents.push_back(parent);
    }

    // One hierarchy per changed tree, built from its root; each root once.
    core::hash_set<Transform*> roots(kMemTempAlloc);
    for (Transform* parent : parents)
    {
        Transform* root = parent->GetRoot();
        if (roots.insert(root).second)
            root->RebuildTreeAfterCopyInternal();
    }
    for (size_t i = 0; i < count; ++i)
        if (transforms[i] != nullptr)
            transforms[i]->ClearPendingHierarchyLinks();
}
