// Behaviour: a component that can be enabled and that runs per frame through the behaviour update
// managers while it is enabled on an active game object. The added flag is set before AddToManager
// and cleared before RemoveFromManager, so a SetEnabled from inside either call sees the new state
// and every add is paired with exactly one remove.
#pragma once
#include "Runtime/BaseClasses/Component.h"

class Behaviour;

// A behaviour's link in one update-manager list: {prev, next, owner}. Unlinked: prev and next null.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

class Behaviour : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(Behaviour, Kovra::Component)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}

    void AwakeWithMode(int awakeMode) override;
    void Deactivate(int deactivateOperation) override;
    bool SupportsEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // Behaviour slots.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    bool IsAddedToManager() const { return m_IsAdded != 0; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", 0);
        transfer.Align();
    }

protected:
    // Adds or removes from the managers as (enabled && active) requires.
    void UpdateEnabledState(bool active);

private:
    UInt8 m_Enabled = 1;
    UInt8 m_IsAdded = 0;
};
