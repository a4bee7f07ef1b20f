// GameObject: a named, layered, tagged container of components. The first component is always its
// Transform, which places it in the scene hierarchy. Activation is hierarchical: a game object is
// active in the hierarchy when it and every parent are active; entering or leaving that state
// re-awakes or deactivates every component below. Component lists and hierarchies may change while
// any of these walks run (scripts do that from their callbacks): walks work on snapshots of instance
// IDs and re-resolve each one, so they neither touch freed objects nor skip or repeat live ones.
#pragma once
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Transform;
namespace Kovra
{
class Component;
}

class GameObject : public EditorExtension
{
    KOVRA_DECLARE_OBJECT(GameObject, EditorExtension)
public:
    struct ComponentPair
    {
        UInt32 typeIndex;
        Kovra::Component* component;
    };

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Components still listed when the game object is freed without the destroy protocol lose their
    // back pointer instead of keeping a dangling one.
    void CleanupBeforeDestroy() override;

    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Kovra::Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component; }
    UInt32 GetComponentTypeIndexAtIndex(int index) const { return m_Component[index].typeIndex; }
    int GetComponentIndex(const Kovra::Component* component) const;
    // The first component of the class or a subclass; an unregistered class matches nothing.
    Kovra::Component* QueryComponentByType(const TypeDescriptor* type) const;
    template <class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentByType(T::GetTypeStatic()));
    }
    Transform* GetTransformPtr() const;

    // Activation.
    bool IsSelfActive() const { return m_IsActive; }
    bool IsActiveInHierarchy() const; // active itself and through all its ancestors (cached)
    void SetActive(bool active);
    bool IsDeactivating() const { return m_IsDeactivating; }
    // Set for every game object of a tree that is being destroyed: it is not re-activated and
    // further destroy requests for it are ignored.
    bool IsDestroying() const { return m_IsDestroying; }
    void SetDestroying() { m_IsDestroying = true; }
    // Recomputes the cached hierarchy activity below this game object (after a re-parent).
    void InvalidateActiveCacheInHierarchy();
    // Forgets the cached activity of this game object alone (next IsActive recomputes it). Loading
    // calls it on every loaded game object before their awakes in mode 3: the value cached while
    // the objects were produced and read predates their links to parents.
    void ResetCachedActiveState() { m_IsActiveCached = 255; }

    int GetLayer() const { return m_Layer; }
    // Refuses layers outside [0, 31] with a message; tells the components of a change.
    bool SetLayer(int layer);
    UInt16 GetTag() const { return m_Tag; }
    void SetTag(UInt16 tag);

    // The tagged-object list: the game objects that are active in the hierarchy and carry a tag other
    // than "Untagged", in the order they entered that state (got their tag while active, or became
    // active while tagged); a re-tag keeps the place. Main thread only; nothing may change the list
    // while it is walked.
    static GameObject* GetFirstTaggedGameObject();
    GameObject* GetNextTaggedGameObject() const { return m_NextTagged; }

    // The component of the class (or a subclass) running the script. For a script-holding class the
    // first such component whose script instance's class is the script's class or derives from it,
    // null without a script or without the scripting backend's hooks; for any other class the first
    // component of the class, whatever script is given.
    Kovra::Component* FindComponentWithScript(const TypeDescriptor* type, const Object* script) const;

    // Messages: every component whose class handles the message, in component order.
    void SendMessageAny(const EngineMessage& message, MessageData& data);
    bool WillHandleMessage(const EngineMessage& message);
    UInt32 GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();

    // Raw list edits used by the component utilities; they keep the list and the component's back
    // pointer consistent and nothing else.
    void AddComponentInternal(Kovra::Component* component);
    void RemoveComponentAtIndexInternal(int index);
    // Puts component in the entry at index; the component it replaces loses its back pointer.
    void ReplaceComponentAtIndexInternal(int index, Kovra::Component* component);
    // The list as read from data. Components already loaded join at once; the others are kept by
    // instance ID and joined, in the stored order, when the game object wakes (AwakeWithMode), by
    // which time the loader has registered every object of the file. Reading must not load.
    void SetComponentsFromDataInternal(const dynamic_array<PPtr<Kovra::Component>>& components);
    void AwakeWithMode(int awakeMode) override;

    // Activation walks, used by SetActive and by re-parenting.
    void ActivateHierarchy();
    void DeactivateHierarchy(int deactivateKind);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static bool IsStaticBatchable() { return false; }

private:
    friend class Transform;
    bool ComputeActiveInHierarchy() const;
    // Joins or leaves the tagged-object list as the tag and the activity now require.
    void UpdateTaggedListMembership();
    void LeaveTaggedList();
    // Joins the components a read left pending, in the stored order.
    void JoinPendingComponents();

    dynamic_array<ComponentPair> m_Component;
    dynamic_array<SInt32> m_PendingComponentIDs; // whole stored list while any entry is unresolved
    core::string m_Name;
    UInt32 m_SupportedMessages = 0;
    SInt32 m_Layer = 0;
    UInt16 m_Tag = 0;
    bool m_IsActive = true;
    bool m_IsDeactivating = false;
    bool m_IsDestroying = false;
    bool m_IsInTaggedList = false;
    mutable UInt8 m_IsActiveCached = 255; // 255: not computed
    GameObject* m_PrevTagged = nullptr;   // tagged-object list links, valid while listed
    GameObject* m_NextTagged = nullptr;
};

// Free forms the rest of the engine uses.
Kovra::Component* FindFirstComponentOfType(const GameObject& go, const TypeDescriptor* type);
// The game object's component of the class, else the nearest parent's.
Kovra::Component* FindComponentInSelfOrParents(const GameObject& go, const TypeDescriptor* type);
void GetComponentsInChildren(const GameObject& go, bool includeInactive, const TypeDescriptor* type,
                             dynamic_array<Kovra::Component*>& outComponents);
GameObject* ResolveGameObject(SInt32 instanceID);
