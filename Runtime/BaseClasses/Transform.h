// Transform: the position, rotation and scale of a game object relative to its parent, and its place
// in the scene tree (parent, ordered children). The tree structure lives in the Transform objects;
// the pose lives in the TransformHierarchy of the tree's root, so reading a world pose walks arrays,
// not objects. Setters mark only the change-dispatch systems interested in what changed.
// Re-parenting refuses cycles and leaves the scene untouched when it does.
#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class SceneRecord;

// A root transform's links in its scene's root list. The scene records own the list and keep these
// links through TransformSceneHooks; the hierarchy only reads them.
struct TransformSceneLink
{
    Transform* prev = nullptr;
    Transform* next = nullptr;
    SceneRecord* scene = nullptr; // null: in no root list
};

// Installed by the scene management: the hierarchy reports transforms that stop or start being roots,
// and roots that move to another scene by re-parenting. Any entry may be null.
struct TransformSceneHooks
{
    // Appends a transform that is in no root list to the scene's list and sets its scene.
    void (*addRootTransform)(SceneRecord* scene, Transform& transform);
    // Unlinks the transform from its root list and clears its scene.
    void (*removeRootTransform)(Transform& transform);
    void (*transformSceneChanged)(GameObject& gameObject, SceneRecord* newScene, SceneRecord* oldScene);
};
void SetTransformSceneHooks(const TransformSceneHooks* hooks);

class Transform : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(Transform, Kovra::Component)
public:
    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;
    // A transform freed on its own (not with its tree) leaves its parent and frees its children to
    // be roots, so no hierarchy keeps a pointer to it.
    void CleanupBeforeDestroy() override;

    // --- structure ---
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    // Null with "Transform child out of bounds" for a bad index.
    Transform* GetChild(int index) const;
    Transform* GetRoot();
    int GetDepth() const;
    // True for the transform itself too.
    bool IsChildOf(const Transform& parent) const;
    // False (with a message, scene unchanged) when newParent is this transform or one of its children.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    // An index past the end lands last; negative lands first.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(2147483647); }
    // "a/b", ".." for the parent, a leading "/" starts from the root; depth capped at 2000 steps.
    Transform* FindRelativeTransformWithPath(const char* path) const;

    // The scene of the root list this transform is in, else that of its tree's root (null: none).
    SceneRecord* GetOwningScene() const;
    TransformSceneLink& GetSceneLink() { return m_SceneLink; }
    const TransformSceneLink& GetSceneLink() const { return m_SceneLink; }

    // --- local pose ---
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // --- world pose ---
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f* outPosition, Quaternionf* outRotation) const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // The same write, which the change-dispatch systems of unmarkedSystems (bit h for handle h) do not
    // see, on this transform or its descendants; every other system sees it as above. For a system
    // writing poses it computed itself, which would otherwise have to clear its own marks afterwards
    // (and could not tell them from other writes). Pending marks of those systems are kept.
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation,
                                UInt64 unmarkedSystems);
    Vector3f GetLossyScale() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    // World rotation and position only (scale ignored; mirrored parents show in the rotation as
    // GetRotation reports it). The two are each other's inverse.
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    // The 3x3 world rotation-and-scale block of the local-to-world matrix.
    Matrix3x3f GetWorldRotationAndScale() const;
    int GetTransformType() const;
    // Turns the rotation about a world-space axis (radians); the position stays. An axis with squared
    // length <= 1e-30 turns nothing.
    void RotateAround(const Vector3f& worldAxis, float radians);

    Vector3f TransformPoint(const Vector3f& p) const;
    Vector3f InverseTransformPoint(const Vector3f& p) const;
    Vector3f TransformDirection(const Vector3f& d) const; // rotation only
    Vector3f DirectionToLocal(const Vector3f& d) const;   // inverse rotation only
    Vector3f TransformVector(const Vector3f& v) const;    // rotation and scale
    // Moves the transform so that localPoint (in its own space) lands on worldPosition.
    void MoveLocalPointTo(const Vector3f& localPoint, const Vector3f& worldPosition);

    // {hierarchy, index} once no job works on the hierarchy any more (its fence is synced); every pose
    // getter and setter goes through here. Main thread only.
    TransformAccess GetTransformAccess() const;
    // {hierarchy, index} without waiting: for code that schedules jobs on the hierarchy.
    TransformAccess GetTransformAccessNoSync() const { return m_TransformData; }
    // Queues this transform's hierarchy with the change dispatch when it holds changes a registered
    // system wants (marks made where the hierarchy could not queue itself, e.g. on a worker thread).
    void QueueChangesForDispatch();
    // Sends to the game object of this transform, then to every descendant's.
    void SendMessageToHierarchy(const EngineMessage& message, MessageData& data);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Object-copy support. LinkChildForCopyInternal appends child (a root) to the children without
    // messages, activation or pose changes; RebuildTreeAfterCopyInternal (on the tree's root) then
    // builds the tree's hierarchy and releases the ones it replaces. CopyWorldPoseFromInternal gives
    // this transform source's world pose; NotifyChildrenChangedInternal tells systems and receivers
    // that this transform's children changed.
    void LinkChildForCopyInternal(Transform& child);
    void RebuildTreeAfterCopyInternal();
    void CopyWorldPoseFromInternal(const Transform& source);
    void NotifyChildrenChangedInternal();

    // Destroy support: detaches this subtree from its parent without changing world poses.
    void DetachForDestroy();
    // Releases the hierarchy of a whole detached tree (this must be its root) before its transforms
    // are freed one by one.
    void ReleaseTreeHierarchy();

    // Loading support. Reading a transform (other than for an object copy) keeps the instance IDs of
    // its stored parent and children; BuildMissingTransformHierarchies links them once the loaded
    // objects are registered. True until then.
    bool HasPendingHierarchyLinks() const { return m_PendingLinks != nullptr; }
    void SetPendingHierarchyLinksInternal(SInt32 fatherID, const dynamic_array<PPtr<Transform>>& children);

    // Replacement support (a Transform turned into a RectTransform on a live game object). This fresh,
    // lone transform takes old's slot in its hierarchy (local pose, change and interest bits), its
    // parent's child entry, its children and its root-list membership; old is left a lone root owning
    // this transform's former one-node hierarchy, ready to be freed. The slot keeps the interests this
    // transform registered at construction as well. No messages, activation or pose changes.
    void TakePlaceOfInternal(Transform& old);

private:
    friend void BuildMissingTransformHierarchies(Transform* const* transforms, size_t count);
    void ClearPendingHierarchyLinks();
    // The world rotation-scale with the world rotation taken out (three columns, w = 0), the form the
    // world-pose write takes.
    void GetWorldScaleColumns(Vector4f* outColumns) const;
    void MarkSelf(UInt64 systems);
    void LeaveSceneRootList();
    // Appends this transform (in no root list) to the scene's root list through the scene hooks.
    void JoinSceneRootList(SceneRecord* scene);
    // Builds a fresh hierarchy for the tree rooted here and points every transform of it there.
    void RebuildHierarchyFromHere();
    void CollectSubtree(dynamic_array<Transform*>& out);

    Transform* m_Father = nullptr;
    dynamic_array<Transform*> m_Children;
    TransformAccess m_TransformData;
    TransformSceneLink m_SceneLink;
    struct TransformPendingLinks* m_PendingLinks = nullptr; // owned; only between a read and the build
};

// Links loaded transforms to the parents and children their data names and builds one hierarchy
// per resulting tree. A link is made when both sides agree (the child lists the parent as its
// father and the parent lists the child) and both are loaded transforms with pending links; the
// parent keeps the stored child order. Links that cannot be made (missing object, disagreement, a
// cycle, a child that already has a parent) are logged and left out: the transform stays a root.
// Every given transform's pending links are consumed. No messages, activation or pose changes:
// loaded objects are awoken afterwards.
void BuildMissingTransformHierarchies(Transform* const* transforms, size_t count);

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Quaternionf rotation = GetLocalRotation();
    Vector3f position = GetLocalPosition();
    Vector3f scale = GetLocalScale();
    transfer.Transfer(rotation, "m_LocalRotation", 0);
    transfer.Transfer(position, "m_LocalPosition", 0);
    transfer.Transfer(scale, "m_LocalScale", 0);
    if (transfer.IsReading())
        SetLocalTRS(position, rotation, scale);
    // Object copies rebuild the tree themselves (option 0x4000). A read keeps the stored links as
    // instance IDs: the objects they name may not be registered yet, and the tree is built by
    // BuildMissingTransformHierarchies once they are.
    if ((transfer.GetFlags() & 0x4000) == 0)
    {
        dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
        PPtr<Transform> father(m_Father);
        if (!transfer.IsReading())
            for (Transform* child : m_Children)
                children.push_back(PPtr<Transform>(child));
        // The children are strong references (the referenced-object collector walks down through them);
        // the parent is not, so collecting from a subtree never climbs out of it.
        transfer.Transfer(children, "m_Children", 0x41);
        transfer.Transfer(father, "m_Father", 0);
        if (transfer.IsReading())
            SetPendingHierarchyLinksInternal(father.GetInstanceID(), children);
    }
}
