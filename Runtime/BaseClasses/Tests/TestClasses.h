// Classes used by the object-model tests: a plain component, a subclass of it, and a behaviour that
// records its protocol calls and runs through the update manager. Registered before the registry
// is finalised (static construction of the test executable).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"

class TestComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(TestComponent, Kovra::Component)
public:
    TestComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
    std::vector<int> deactivations;
    int willDestroyCount = 0;
    UInt32 lastSupportedMask = 0xFFFFFFFF;
    void Deactivate(int operation) override { deactivations.push_back(operation); }
    void WillDestroyComponent() override { ++willDestroyCount; }
    void OnSupportedMessagesChanged(UInt32 mask) override { lastSupportedMask = mask; }
};

class DerivedTestComponent : public TestComponent
{
    KOVRA_DECLARE_OBJECT(DerivedTestComponent, TestComponent)
public:
    DerivedTestComponent(MemLabelId label, ObjectCreationMode mode) : TestComponent(label, mode) {}
};

class NeedsTestComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(NeedsTestComponent, Kovra::Component)
public:
    NeedsTestComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
};

class TestBehaviour : public Behaviour
{
    KOVRA_DECLARE_OBJECT(TestBehaviour, Behaviour)
public:
    TestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) { m_Node.owner = this; }
    ~TestBehaviour() override { m_Node.RemoveFromList(); }

    int addCount = 0;
    int removeCount = 0;
    int updateCount = 0;
    int executionOrder = 0;
    bool addedFlagSeenInAdd = false;
    std::function<void(TestBehaviour&)> onUpdate; // test hook run from Update
    std::function<void(TestBehaviour&)> onAdd;

    void AddToManager() override
    {
        ++addCount;
        addedFlagSeenInAdd = IsAddedToManager();
        GetBehaviourManager().AddBehaviour(m_Node, executionOrder);
        if (onAdd)
            onAdd(*this);
    }
    void RemoveFromManager() override
    {
        ++removeCount;
        GetBehaviourManager().RemoveBehaviour(m_Node);
    }
    void Update() override
    {
        ++updateCount;
        if (onUpdate)
            onUpdate(*this);
    }
    bool IsListed() const { return m_Node.IsInList(); }

private:
    BehaviourListNode m_Node;
};

// A component holding references and a value, for object copies. A clone whose value is 666 destroys
// its game object in its awake (a copy that does not survive).
class ReferencingTestComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(ReferencingTestComponent, Kovra::Component)
public:
    ReferencingTestComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
    PPtr<Transform> m_Target;
    PPtr<GameObject> m_Other;
    SInt32 m_Value = 0;
    int awakeCount = 0;

    void AwakeWithMode(int mode) override
    {
        Kovra::Component::AwakeWithMode(mode);
        ++awakeCount;
        if (m_Value == 666 && GetGameObjectPtr() != nullptr)
            DestroyObjectImmediate(GetGameObjectPtr());
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target", 0);
        transfer.Transfer(m_Other, "m_Other", 0);
        transfer.Transfer(m_Value, "m_Value", 0);
    }
};

// Messages only the tests use (one declared with the supported-message bit, one skipping disabled).
extern EngineMessage kTestMessage;
extern EngineMessage kTestMaskedMessage;
extern EngineMessage kTestEnabledOnlyMessage;

// Log of handler calls: "<class>:<instance id>".
std::vector<std::string>& TestMessageLog();
