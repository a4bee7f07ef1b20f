// Moving a transform object's identity in the tree onto another transform object: used when a live
// game object's Transform becomes a RectTransform. The hierarchy slot carries the local pose, cached
// world pose and every change/interest bit, so handing the slot over keeps what other systems see;
// only pointers to the transform object itself (parent's child entry, children's parent, the slot's
// owner, the root list) have to be re-pointed. Called from the component utilities only.
#include "Runtime/BaseClasses/Transform.h"

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/Core/Logging/Log.h"

void Transform::TakePlaceOfInternal(Transform& old)
{
    ENGINE_ASSERT(&old != this && m_Father == nullptr && m_Children.empty() && m_SceneLink.scene == nullptr);
    ENGINE_ASSERT(m_TransformData.hierarchy != nullptr && m_TransformData.hierarchy->count == 1);
    ENGINE_ASSERT(old.m_TransformData.hierarchy != nullptr);

    // Root-list membership first, while old still looks like the root it is. The hooks can only
    // append, so a converted root moves to the end of its scene's root list.
    SceneRecord* scene = old.m_SceneLink.scene;
    if (scene != nullptr)
        old.LeaveSceneRootList();

    // Both slots are rewritten below: no job may still work on either hierarchy.
    const TransformAccess own = GetTransformAccess();
    old.GetTransformAccess();
    m_TransformData = old.m_TransformData;
    old.m_TransformData = own;
    TransformHierarchy& taken = *m_TransformData.hierarchy;
    const UInt32 i = m_TransformData.index;
    TransformHierarchy& lone = *own.hierarchy;
    taken.mainTransforms[i] = this;
    // Interests registered by this transform's constructor (a rect transform watches its own moves)
    // join those other systems already hold on the slot.
    taken.interestedSystems[i] |= lone.interestedSystems[0];
    taken.hierarchyInterest[i] |= lone.hierarchyInterest[0];
    lone.mainTransforms[0] = &old;
    lone.interestedSystems[0] = 0;
    lone.hierarchyInterest[0] = 0;
    lone.changedSystems[0] = 0;

    m_Father = old.m_Father;
    old.m_Father = nullptr;
    if (m_Father != nullptr)
    {
        for (Transform*& sibling : m_Father->m_Children)
            if (sibling == &old)
                sibling = this;
    }
    m_Children.swap(old.m_Children);
    for (Transform* child : m_Children)
        child->m_Father = this;

    JoinSceneRootList(scene);
}
