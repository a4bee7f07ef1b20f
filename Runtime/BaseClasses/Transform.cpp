// Transform: tree edits (re-parenting, sibling order) with hierarchy rebuilds, and the pose accessors
// over the TransformHierarchy arrays.
#include "Runtime/BaseClasses/Transform.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Internal/TransformChangeSystems.h"
#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix3x3.h"

KOVRA_IMPLEMENT_OBJECT(Transform, 4);

namespace
{
const TransformSceneHooks* s_transformSceneHooks = nullptr;

const TransformWorldMatrix& Transform_WorldMatrix(const Transform& t)
{
    const TransformAccess a = t.GetTransformAccess();
    return GetWorldMatrixInHierarchy(*a.hierarchy, a.index);
}

// The parent's index in the hierarchy of t's access a, -1 for a root. The father pointer sits in t's
// own cache line, so a root never reads the parent-index array.
SInt32 Transform_ParentSlot(const Transform& t, const TransformAccess& a)
{
    return t.GetParent() != nullptr ? a.hierarchy->parentIndices[a.index] : -1;
}

const TransformWorldRotation& Transform_WorldRotation(const Transform& t)
{
    const TransformAccess a = t.GetTransformAccess();
    return GetWorldRotationPartInHierarchy(*a.hierarchy, a.index);
}

// For a hierarchy whose transforms all live on in rebuilt ones: systems that kept its pairs hear of it
// while the arrays are still there.
void Transform_ReleaseSupersededHierarchy(TransformHierarchy* h)
{
    DispatchHierarchyReleased(*h);
    DestroyTransformHierarchy(h);
}

void Transform_InitSlot(TransformHierarchy& h, UInt32 i, Transform* t)
{
    h.localPositions[i] = Vector3f::kZero;
    h.localRotations[i] = Quaternionf::Identity();
    h.localScales[i] = Vector3f::kOne;
    h.parentIndices[i] = -1;
    h.subtreeSizes[i] = 1;
    h.nextIndices[i] = -1;
    h.changedSystems[i] = 0;
    h.interestedSystems[i] = 0;
    h.hierarchyInterest[i] = 0;
    h.transformTypes[i] = kNoScaleTransform;
    h.mainTransforms[i] = t;
}
} // namespace

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Kovra::Component(label, mode), m_Children(kMemTransform)
{
    m_TransformData.hierarchy = CreateTransformHierarchy(1);
    m_TransformData.index = 0;
    m_TransformData.hierarchy->count = 1;
    Transform_InitSlot(*m_TransformData.hierarchy, 0, this);
}

// Out of line so that Transform.h needs no hierarchy layout; calls inside this file still inline it.
TransformAccess Transform::GetTransformAccess() const
{
    if (m_TransformData.hierarchy != nullptr)
        SyncTransformHierarchyFence(*m_TransformData.hierarchy);
    return m_TransformData;
}

void SetTransformSceneHooks(const TransformSceneHooks* hooks)
{
    s_transformSceneHooks = hooks;
}

SceneRecord* Transform::GetOwningScene() const
{
    if (m_SceneLink.scene != nullptr)
        return m_SceneLink.scene;
    const Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return root->m_SceneLink.scene;
}

void Transform::LeaveSceneRootList()
{
    if (m_SceneLink.scene != nullptr && s_transformSceneHooks != nullptr &&
        s_transformSceneHooks->removeRootTransform != nullptr)
        s_transformSceneHooks->removeRootTransform(*this);
}

void Transform::JoinSceneRootList(SceneRecord* scene)
{
    if (scene != nullptr && s_transformSceneHooks != nullptr &&
        s_transformSceneHooks->addRootTransform != nullptr)
        s_transformSceneHooks->addRootTransform(scene, *this);
}

Transform::~Transform()
{
    ClearPendingHierarchyLinks();
    // Every destruction path passes here: a root list must not keep a freed transform.
    LeaveSceneRootList();
    // Normal destruction releases trees through ReleaseTreeHierarchy; a lone transform owns its own.
    if (m_TransformData.hierarchy != nullptr)
    {
        ENGINE_ASSERT(m_Father == nullptr && m_Children.empty());
        DestroyTransformHierarchy(m_TransformData.hierarchy);
    }
}

void Transform::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_TransformData.hierarchy == nullptr)
        return; // released together with its tree
    while (!m_Children.empty())
    {
        Transform* child = m_Children.back();
        child->SetParent(nullptr, true);
        if (!m_Children.empty() && m_Children.back() == child)
            m_Children.pop_back(); // a receiver refused or destroyed it; do not loop forever
    }
    DetachForDestroy();
    // Its lone hierarchy goes with it (in the destructor): the same notice a destroyed tree gives.
    Transform* self = this;
    DispatchHierarchyChange(&self, 1, kHierarchyWillBeDestroyed);
}

// --- structure -----------------------------------------------------------------------------------

Transform* Transform::GetChild(int index) const
{
    if (index < 0 || index >= GetChildrenCount())
    {
        LOG_ERROR("Transform child out of bounds");
        return nullptr;
    }
    return m_Children[index];
}

Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

bool Transform::IsChildOf(const Transform& parent) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == &parent)
            return true;
    return false;
}

void Transform::CollectSubtree(dynamic_array<Transform*>& out)
{
    // Depth-first pre-order without recursion: the stack holds transforms still to visit.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(this);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        out.push_back(t);
        for (size_t i = t->m_Children.size(); i-- > 0;)
            stack.push_back(t->m_Children[i]);
    }
}

void Transform::RebuildHierarchyFromHere()
{
    ENGINE_ASSERT(m_Father == nullptr);
    dynamic_array<Transform*> order(kMemTempAlloc);
    CollectSubtree(order);
    const UInt32 count = static_cast<UInt32>(order.size());
    TransformHierarchy* h = CreateTransformHierarchy(count);
    h->count = count;
    // Pre-order: a transform's subtree is the run that follows it, so next = index + 1.
    for (UInt32 k = 0; k < count; ++k)
    {
        Transform* t = order[k];
        const TransformAccess old = t->GetTransformAccess(); // a job may still work on the old arrays
        const TransformHierarchy& o = *old.hierarchy;
        h->localPositions[k] = o.localPositions[old.index];
        h->localRotations[k] = o.localRotations[old.index];
        h->localScales[k] = o.localScales[old.index];
        h->changedSystems[k] = o.changedSystems[old.index];
        h->interestedSystems[k] = o.interestedSystems[old.index];
        h->hierarchyInterest[k] = o.hierarchyInterest[old.index];
        h->transformTypes[k] = o.transformTypes[old.index];
        h->mainTransforms[k] = t;
        h->nextIndices[k] = k + 1 < count ? static_cast<SInt32>(k + 1) : -1;
        h->subtreeSizes[k] = 1;
        if (h->changedSystems[k] != 0)
        {
            h->combinedChanged |= h->changedSystems[k];
            h->changedBegin = k < h->changedBegin ? k : h->changedBegin;
            h->changedEnd = k + 1;
        }
    }
    // Second pass once the new indices exist: parents and subtree sizes.
    for (UInt32 k = 0; k < count; ++k)
        order[k]->m_TransformData = TransformAccess{h, k};
    for (UInt32 k = count; k-- > 0;)
    {
        Transform* father = order[k]->m_Father;
        const SInt32 parentIndex =
            father != nullptr ? static_cast<SInt32>(father->m_TransformData.index) : -1;
        h->parentIndices[k] = k == 0 ? -1 : parentIndex;
        if (k != 0)
            h->subtreeSizes[parentIndex] += h->subtreeSizes[k];
    }
    GetTransformChangeSystems().QueueHierarchy(*h);
}

void Transform::MarkSelf(UInt64 systems)
{
    const TransformChangeSystems& d = GetTransformChangeSystems();
    const UInt64 poseSystems = d.positionSystems | d.rotationSystems | d.scaleSystems;
    const TransformAccess a = GetTransformAccess();
    MarkTransformChanged(*a.hierarchy, a.index, systems | poseSystems, poseSystems);
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays)
{
    if (newParent == m_Father)
        return true;
    if (newParent != nullptr && newParent->IsChildOf(*this))
    {
        LOG_ERROR_OBJECT(GetInstanceID(),
                         "Cannot make '%s' a child of '%s': the new parent is the transform itself or one of "
                         "its children.",
                         GetName(), newParent->GetName());
        return false;
    }
    const SInt32 selfID = GetInstanceID();
    MessageData none;
    SendMessageToHierarchy(kBeforeTransformParentChanged, none);
    if (Object::IDToPointer(selfID) != this)
        return false; // destroyed by a receiver

    GameObject* go = GetGameObjectPtr();
    const bool wasActive = go != nullptr && go->IsActiveInHierarchy();
    const Vector3f worldPosition = GetPosition();
    const Quaternionf worldRotation = GetRotation();
    Vector4f worldScale[3];
    GetWorldScaleColumns(worldScale);

    // Both old hierarchies are superseded by the rebuilds below: every transform they held lands in
    // the old root's tree or the new root's tree.
    SceneRecord* oldScene = GetOwningScene();
    const bool wasRoot = m_Father == nullptr;
    TransformHierarchy* oldSelf = m_TransformData.hierarchy;
    TransformHierarchy* oldTarget = newParent != nullptr ? newParent->m_TransformData.hierarchy : nullptr;
    Transform* oldFather = m_Father;
    if (oldFather != nullptr)
    {
        dynamic_array<Transform*>& siblings = oldFather->m_Children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == this)
            {
                siblings.erase(siblings.begin() + i);
                break;
            }
    }
    m_Father = newParent;
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);

    // Rebuild each distinct tree once: a move inside one tree has the same old and new root.
    Transform* oldRoot = oldFather != nullptr ? oldFather->GetRoot() : nullptr;
    Transform* newRoot = GetRoot();
    if (oldRoot != nullptr && oldRoot != newRoot)
        oldRoot->RebuildHierarchyFromHere();
    newRoot->RebuildHierarchyFromHere();
    // Their bits live on in the rebuilt hierarchies: collecting must not see them twice meanwhile.
    GetTransformChangeSystems().RemoveHierarchy(*oldSelf);
    if (oldTarget != nullptr)
        GetTransformChangeSystems().RemoveHierarchy(*oldTarget);

    if (worldPositionStays)
        SetWorldPoseInHierarchy(GetTransformAccess(), worldPosition, worldRotation, worldScale);
    MarkSelf(GetTransformChangeSystems().anySystems);

    // Root lists: a root that got a parent leaves its list; a child that became a root joins the list
    // of the scene it belonged to. A subtree that now hangs in another scene is reported.
    if (wasRoot && newParent != nullptr)
        LeaveSceneRootList();
    else if (!wasRoot && newParent == nullptr && oldScene != nullptr && s_transformSceneHooks != nullptr &&
             s_transformSceneHooks->addRootTransform != nullptr)
        s_transformSceneHooks->addRootTransform(oldScene, *this);
    SceneRecord* newScene = GetOwningScene();
    if (newScene != oldScene && go != nullptr && s_transformSceneHooks != nullptr &&
        s_transformSceneHooks->transformSceneChanged != nullptr)
        s_transformSceneHooks->transformSceneChanged(*go, newScene, oldScene);

    // The superseded hierarchies go once this transform's own state is complete: their release
    // notices may run code that moves or destroys it.
    Transform_ReleaseSupersededHierarchy(oldSelf);
    if (oldTarget != nullptr && oldTarget != oldSelf)
        Transform_ReleaseSupersededHierarchy(oldTarget);
    if (Object::IDToPointer(selfID) != this)
        return true;

    // Structural notifications: the moved subtree got a new parent, both parents new children.
    dynamic_array<Transform*> moved(kMemTempAlloc);
    CollectSubtree(moved);
    DispatchHierarchyChange(moved.data(), moved.size(), kHierarchyParentChanged);
    Transform* parents[2] = {oldFather, newParent};
    for (Transform* p : parents)
        if (p != nullptr && Object::IDToPointer(p->GetInstanceID()) == p)
            DispatchHierarchyChange(&p, 1, kHierarchyChildrenChanged);

    if (Object::IDToPointer(selfID) != this)
        return true;
    if (go != nullptr)
    {
        go->InvalidateActiveCacheInHierarchy();
        const bool isActive = go->IsActiveInHierarchy();
        if (wasActive && !isActive)
            go->DeactivateHierarchy(kDeactivateGameObject);
        else if (!wasActive && isActive)
            go->ActivateHierarchy();
    }
    if (Object::IDToPointer(selfID) != this)
        return true;
    SendMessageToHierarchy(kTransformParentChanged, none);
    for (Transform* p : parents)
        if (p != nullptr && Object::IDToPointer(p->GetInstanceID()) == p && p->GetGameObjectPtr() != nullptr)
            p->GetGameObjectPtr()->SendMessageAny(kTransformChildrenChanged, none);
    return true;
}

int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    for (size_t i = 0; i < m_Father->m_Children.size(); ++i)
        if (m_Father->m_Children[i] == this)
            return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index)
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    const int current = GetSiblingIndex();
    const int last = static_cast<int>(siblings.size()) - 1;
    const int target = index < 0 ? 0 : (index > last ? last : index);
    if (target == current)
        return;
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, this);
    TransformHierarchy* old = m_TransformData.hierarchy;
    GetRoot()->RebuildHierarchyFromHere();
    const UInt64 siblingSystems =
        GetTransformChangeSystems().GetSystemsInterestedIn(kTransformChangeSiblingOrder);
    const TransformAccess a = GetTransformAccess();
    MarkTransformChanged(*a.hierarchy, a.index, siblingSystems, 0);
    Transform* father = m_Father;
    const SInt32 fatherID = father->GetInstanceID();
    // Release notices may destroy objects: nothing of this transform is used after them.
    Transform_ReleaseSupersededHierarchy(old);
    if (Object::IDToPointer(fatherID) == father)
        DispatchHierarchyChange(&father, 1, kHierarchyChildrenChanged);
}

Transform* Transform::FindRelativeTransformWithPath(const char* path) const
{
    const Transform* t = this;
    if (path == nullptr)
        return nullptr;
    if (*path == '/')
    {
        while (t->m_Father != nullptr)
            t = t->m_Father;
        ++path;
    }
    int steps = 0;
    while (*path != '\0')
    {
        if (++steps > 2000)
            return nullptr;
        const char* end = std::strchr(path, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - path) : std::strlen(path);
        if (length == 2 && path[0] == '.' && path[1] == '.')
        {
            t = t->m_Father;
            if (t == nullptr)
                return nullptr;
        }
        else if (length > 0)
        {
            const Transform* found = nullptr;
            for (const Transform* child : t->m_Children)
            {
                const char* name = child->GetName();
                if (std::strlen(name) == length && std::strncmp(name, path, length) == 0)
                {
                    found = child;
                    break;
                }
            }
            if (found == nullptr)
                return nullptr;
            t = found;
        }
        path += length;
        if (*path == '/')
            ++path;
    }
    return const_cast<Transform*>(t);
}

void Transform::SendMessageToHierarchy(const EngineMessage& message, MessageData& data)
{
    dynamic_array<Transform*> subtree(kMemTempAlloc);
    CollectSubtree(subtree);
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (Transform* t : subtree)
        if (t->GetGameObjectPtr() != nullptr)
            ids.push_back(t->GetGameObjectPtr()->GetInstanceID());
    for (SInt32 id : ids)
        if (GameObject* go = ResolveGameObject(id))
            go->SendMessageAny(message, data);
}

void Transform::DetachForDestroy()
{
    // Structural only: the subtree is going away, so its own receivers hear nothing more; the old
    // parent learns that its children changed.
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = father->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == this)
        {
            siblings.erase(siblings.begin() + i);
            break;
        }
    m_Father = nullptr;
    TransformHierarchy* old = m_TransformData.hierarchy;
    father->GetRoot()->RebuildHierarchyFromHere();
    RebuildHierarchyFromHere();
    const SInt32 fatherID = father->GetInstanceID();
    Transform_ReleaseSupersededHierarchy(old);
    if (Object::IDToPointer(fatherID) == father)
        DispatchHierarchyChange(&father, 1, kHierarchyChildrenChanged);
    if (Object::IDToPointer(fatherID) == father && father->GetGameObjectPtr() != nullptr)
    {
        MessageData none;
        father->GetGameObjectPtr()->SendMessageAny(kTransformChildrenChanged, none);
    }
}

void Transform::QueueChangesForDispatch()
{
    const TransformAccess a = GetTransformAccess();
    GetTransformChangeSystems().QueueHierarchy(*a.hierarchy);
}

void Transform::LinkChildForCopyInternal(Transform& child)
{
    ENGINE_ASSERT(child.m_Father == nullptr && !IsChildOf(child));
    child.m_Father = this;
    m_Children.push_back(&child);
}

void Transform::RebuildTreeAfterCopyInternal()
{
    ENGINE_ASSERT(m_Father == nullptr);
    dynamic_array<Transform*> tree(kMemTempAlloc);
    CollectSubtree(tree);
    // Every cloned transform still owns its own one-transform hierarchy, and the tree it joined
    // shares one: release each distinct one once.
    core::hash_set<TransformHierarchy*> distinct(kMemTempAlloc);
    dynamic_array<TransformHierarchy*> old(kMemTempAlloc);
    for (Transform* t : tree)
        if (distinct.insert(t->m_TransformData.hierarchy).second)
            old.push_back(t->m_TransformData.hierarchy);
    RebuildHierarchyFromHere();
    for (TransformHierarchy* h : old)
        Transform_ReleaseSupersededHierarchy(h);
}

void Transform::CopyWorldPoseFromInternal(const Transform& source)
{
    Vector4f worldScale[3];
    source.GetWorldScaleColumns(worldScale);
    SetWorldPoseInHierarchy(GetTransformAccess(), source.GetPosition(), source.GetRotation(), worldScale);
}

void Transform::NotifyChildrenChangedInternal()
{
    Transform* self = this;
    const SInt32 selfID = GetInstanceID();
    DispatchHierarchyChange(&self, 1, kHierarchyChildrenChanged);
    if (Object::IDToPointer(selfID) == this && GetGameObjectPtr() != nullptr)
    {
        MessageData none;
        GetGameObjectPtr()->SendMessageAny(kTransformChildrenChanged, none);
    }
}

void Transform::ReleaseTreeHierarchy()
{
    ENGINE_ASSERT(m_Father == nullptr);
    LeaveSceneRootList();
    dynamic_array<Transform*> subtree(kMemTempAlloc);
    CollectSubtree(subtree);
    DispatchHierarchyChange(subtree.data(), subtree.size(), kHierarchyWillBeDestroyed);
    TransformHierarchy* h = m_TransformData.hierarchy;
    for (Transform* t : subtree)
    {
        t->m_TransformData = TransformAccess();
        t->m_Father = nullptr;
        t->m_Children.clear();
    }
    DestroyTransformHierarchy(h);
}

// --- pose ----------------------------------------------------------------------------------------

Vector3f Transform::GetLocalPosition() const
{
    const TransformAccess a = GetTransformAccess();
    return a.hierarchy->localPositions[a.index];
}

Quaternionf Transform::GetLocalRotation() const
{
    const TransformAccess a = GetTransformAccess();
    return a.hierarchy->localRotations[a.index];
}

Vector3f Transform::GetLocalScale() const
{
    const TransformAccess a = GetTransformAccess();
    return a.hierarchy->localScales[a.index];
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const TransformAccess a = GetTransformAccess();
    SetLocalTRSInHierarchy(*a.hierarchy, a.index, position, rotation, scale, 0);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    const TransformAccess a = GetTransformAccess();
    SetLocalPositionInHierarchy(*a.hierarchy, a.index, position);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    const TransformAccess a = GetTransformAccess();
    SetLocalRotationInHierarchy(*a.hierarchy, a.index, rotation);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    const TransformAccess a = GetTransformAccess();
    SetLocalScaleInHierarchy(*a.hierarchy, a.index, scale);
}

Vector3f Transform::GetPosition() const
{
    return Transform_WorldMatrix(*this).Position();
}

Quaternionf Transform::GetRotation() const
{
    return Transform_WorldRotation(*this).rotation;
}

void Transform::GetPositionAndRotation(Vector3f* outPosition, Quaternionf* outRotation) const
{
    *outPosition = GetPosition();
    *outRotation = GetRotation();
}

// The world-pose writers convert through the parent's slot in this transform's own hierarchy (the tree
// is one hierarchy): the parent's Transform object, elsewhere in memory, is never touched.
void Transform::SetPosition(const Vector3f& position)
{
    const TransformAccess a = GetTransformAccess();
    TransformHierarchy& h = *a.hierarchy;
    const SInt32 parent = Transform_ParentSlot(*this, a);
    SetLocalPositionInHierarchy(
        h, a.index, parent >= 0 ? InverseTransformPointInHierarchy(h, static_cast<UInt32>(parent), position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const TransformAccess a = GetTransformAccess();
    TransformHierarchy& h = *a.hierarchy;
    const SInt32 parent = Transform_ParentSlot(*this, a);
    Quaternionf q = NormalizeRotationForHierarchy(rotation);
    if (parent >= 0)
        InverseTransformRotationInHierarchy(TransformAccess{&h, static_cast<UInt32>(parent)}, q);
    SetLocalRotationInHierarchy(h, a.index, q);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotation(position, rotation, 0);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation,
                                       UInt64 unmarkedSystems)
{
    const TransformAccess a = GetTransformAccess();
    TransformHierarchy& h = *a.hierarchy;
    const SInt32 parent = Transform_ParentSlot(*this, a);
    Vector3f p = position;
    Quaternionf q = NormalizeRotationForHierarchy(rotation);
    if (parent >= 0)
        InverseTransformPositionAndRotationInHierarchy(TransformAccess{&h, static_cast<UInt32>(parent)}, p, q);
    SetLocalTRSInHierarchy(h, a.index, p, q, h.localScales[a.index], 0, unmarkedSystems);
}

void Transform::GetWorldScaleColumns(Vector4f* outColumns) const
{
    // M = R(world rotation)^T * (world rotation-scale), so that R(world rotation) * M gives it back.
    const TransformWorldMatrix& w = Transform_WorldMatrix(*this);
    const Quaternionf inverse = Conjugate(Transform_WorldRotation(*this).rotation);
    for (int k = 0; k < 3; ++k)
        outColumns[k] = Vector4f(RotateVectorByQuat(inverse, w.Axis(k)), 0.0f);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    const float sq = SqrMagnitude(worldAxis);
    if (sq <= 1e-30f)
        return;
    const Quaternionf turn = AxisAngleToQuaternion(worldAxis * (1.0f / std::sqrt(sq)), radians);
    SetRotation(turn * GetRotation());
}

Vector3f Transform::GetLossyScale() const
{
    return Transform_WorldRotation(*this).lossyScale;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    const TransformWorldMatrix& w = Transform_WorldMatrix(*this);
    return Matrix4x4f(w.axes[0].x, w.axes[0].y, w.axes[0].z, 0.0f, w.axes[1].x, w.axes[1].y, w.axes[1].z,
                      0.0f, w.axes[2].x, w.axes[2].y, w.axes[2].z, 0.0f, w.position.x, w.position.y,
                      w.position.z, 1.0f);
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(GetLocalToWorldMatrix(), &inverse);
    return inverse;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f m;
    m.SetTR(GetPosition(), GetRotation());
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    // Rigid inverse: rotation transposed, translation -(R^T * position).
    Matrix4x4f m;
    m.SetTR(Vector3f::kZero, GetRotation());
    m.Transpose();
    m.SetPosition(-m.MultiplyVector3(GetPosition()));
    return m;
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    const TransformWorldMatrix& w = Transform_WorldMatrix(*this);
    return Matrix3x3f(w.Axis(0), w.Axis(1), w.Axis(2));
}

int Transform::GetTransformType() const
{
    const TransformAccess a = GetTransformAccess();
    return GetWorldTransformType(*a.hierarchy, a.index);
}

Vector3f Transform::TransformPoint(const Vector3f& p) const
{
    const TransformWorldMatrix& w = Transform_WorldMatrix(*this);
    return (w.axes[0] * p.x + w.axes[1] * p.y + w.axes[2] * p.z + w.position).xyz();
}

Vector3f Transform::InverseTransformPoint(const Vector3f& p) const
{
    const TransformAccess a = GetTransformAccess();
    return InverseTransformPointInHierarchy(*a.hierarchy, a.index, p);
}

Vector3f Transform::TransformDirection(const Vector3f& d) const
{
    return RotateVectorByQuat(GetRotation(), d);
}

Vector3f Transform::DirectionToLocal(const Vector3f& d) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), d);
}

Vector3f Transform::TransformVector(const Vector3f& v) const
{
    const TransformWorldMatrix& w = Transform_WorldMatrix(*this);
    return (w.axes[0] * v.x + w.axes[1] * v.y + w.axes[2] * v.z).xyz();
}

void Transform::MoveLocalPointTo(const Vector3f& localPoint, const Vector3f& worldPosition)
{
    const Vector3f current = TransformPoint(localPoint);
    SetPosition(GetPosition() + (worldPosition - current));
}
