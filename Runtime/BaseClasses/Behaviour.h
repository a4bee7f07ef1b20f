// Behaviour: a component that can be enabled and that runs per frame through the behaviour update
// managers while it is enabled on an active game object. The added flag is set before AddToManager
// and cleared before RemoveFromManager, so a SetEnabled from inside either call sees the new state
// and every add is paired with exactly one remove.
#pragma once
#include "Runtime/BaseClasses/Component.h"

class Behaviour;
struct BehaviourListNode;

// One entry of a run array. The owner is copied beside the node so a pass reaches the behaviour (and
// its virtual table) without loading the node, which lies elsewhere in the object: one cache miss
// per behaviour instead of two. Both are null for a node that left.
struct BehaviourRunSlot
{
    Behaviour* owner;
    BehaviourListNode* node;
};

// The dense copy of one manager list that a pass walks: slots in list order, null where a node left
// since the array was last compacted. Owned by the manager's bucket (its address never moves).
struct BehaviourRunArray
{
    BehaviourRunSlot* slots = nullptr;
    UInt32 size = 0;
    UInt32 capacity = 0;
    UInt32 holes = 0;
};

// A behaviour's link in one update-manager list: {prev, next, owner}, plus its slot in the manager's
// run array. Unlinked: prev and next null, no run array.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;
    BehaviourRunArray* runArray = nullptr;
    UInt32 runIndex = 0;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList()
    {
        if (runArray != nullptr)
        {
            // Leaves a hole so that a pass in progress skips this node instead of reading it.
            runArray->slots[runIndex] = BehaviourRunSlot{nullptr, nullptr};
            ++runArray->holes;
            runArray = nullptr;
        }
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
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}

    void AwakeWithMode(int awakeMode) override;
    void Deactivate(int deactivateOperation) override;
    bool SupportsEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // Behaviour operations: the per-frame passes and joining or leaving the update managers.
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
