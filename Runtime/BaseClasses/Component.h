// Kovra::Component: an object attached to one game object. It reaches the scene through its game
// object (name, layer, messages, transform) and adds the component operations of the virtual protocol:
// supported messages, destruction notice, deactivation with a kind, and the enabled state for
// classes that support it.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Deactivation kinds.
enum DeactivateOperation : int
{
    kDeactivateGameObject = 0,       // the game object was deactivated or left the active scene
    kDeactivateDestroyComponent = 1, // this component is being destroyed
    kDeactivateDestroyGameObject = 2 // the whole game object goes away
};

namespace Kovra
{
class Component : public EditorExtension
{
    KOVRA_DECLARE_OBJECT(Component, EditorExtension)
public:
    Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    void CheckConsistency() override;
    // Leaves the game object's list when freed without the component protocol (loaders, FreeObject).
    void CleanupBeforeDestroy() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Component operations, after Object's in the virtual table.
    virtual UInt32 GetSupportedMessages();
    virtual void OnSupportedMessagesChanged(UInt32 mask) { (void)mask; }
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(int deactivateOperation) { (void)deactivateOperation; }
    virtual bool SupportsEnabled() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    Transform* GetTransformPtr() const
    {
        return m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    }
    bool IsActive() const { return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy(); }

    template <class T>
    T* QueryComponent() const
    {
        return m_GameObject != nullptr ? m_GameObject->QueryComponent<T>() : nullptr;
    }

    // Forwards to the game object; nothing happens without one.
    void SendMessageAny(const EngineMessage& message, MessageData& data);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Object copies rebuild the link themselves (option 0x4000).
        // A read leaves the link to the game object's component list (AddComponentInternal sets it):
        // dereferencing here would load the game object from inside the read of its file.
        if ((transfer.GetFlags() & 0x4000) == 0)
        {
            PPtr<GameObject> go(m_GameObject);
            transfer.Transfer(go, "m_GameObject", 0x41);
        }
    }

private:
    friend class ::GameObject;
    GameObject* m_GameObject = nullptr; // owned by the game object's list; cleared on removal
};
} // namespace Kovra

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    dynamic_array<PPtr<Kovra::Component>> components(kMemTempAlloc);
    for (const ComponentPair& pair : m_Component)
        components.push_back(PPtr<Kovra::Component>(pair.component));
    transfer.Transfer(components, "m_Component", 0x40); // strong: the collector follows it
    // Object copies (option 0x4000) build the clone's component list themselves; rewiring it here
    // would take the source's components away from the source.
    if (transfer.IsReading() && (transfer.GetFlags() & 0x4000) == 0)
        SetComponentsFromDataInternal(components);
    transfer.Transfer(m_Layer, "m_Layer", 0);
    transfer.Transfer(m_Name, "m_Name", 0x80001);
    transfer.Align(); // after the string, as after every run of fields not a multiple of 4 long
    transfer.Transfer(m_Tag, "m_Tag", 0);
    transfer.Transfer(m_IsActive, "m_IsActive", 0);
    transfer.Align();
}
