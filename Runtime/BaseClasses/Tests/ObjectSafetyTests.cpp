// Typed references never hand out an object of the wrong class, and destruction unbinds the script
// wrapper through the virtual SetCachedScriptingObject so subclasses that keep script state see it.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
// Records every SetCachedScriptingObject call with the instance ID the object had at that moment.
struct WrapperCall
{
    void* scriptObject;
    SInt32 instanceIDAtCall;
    bool stillInMap;
};
} // namespace

class WrapperTrackingComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(WrapperTrackingComponent, Kovra::Component)
public:
    WrapperTrackingComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
    static std::vector<WrapperCall>& Calls()
    {
        static std::vector<WrapperCall> s_calls;
        return s_calls;
    }
    void SetCachedScriptingObject(void* scriptObject) override
    {
        Calls().push_back({scriptObject, GetInstanceID(),
                           GetInstanceID() != 0 && Object::IDToPointer(GetInstanceID()) == this});
        Kovra::Component::SetCachedScriptingObject(scriptObject);
    }
};
KOVRA_IMPLEMENT_OBJECT(WrapperTrackingComponent, -1);

namespace
{
struct ObjectSafetyRegistrar
{
    ObjectSafetyRegistrar() { RegisterNativeType(WrapperTrackingComponent::s_Type); }
};
ObjectSafetyRegistrar s_objectSafetyRegistrar;

// A script wrapper as the scripting side lays it out: the native pointer after a 16-byte header.
struct FakeWrapper
{
    UInt8 header[16] = {};
    void* m_CachedPtr = nullptr;
};

std::vector<UInt64>& ReleasedHandles()
{
    static std::vector<UInt64> s_released;
    return s_released;
}
UInt64 ObjectSafety_Acquire(void*)
{
    static UInt64 s_next = 100;
    return ++s_next;
}
void ObjectSafety_Release(UInt64 handle)
{
    ReleasedHandles().push_back(handle);
}
void ObjectSafety_ClearCachedPtr(void* scriptObject)
{
    static_cast<FakeWrapper*>(scriptObject)->m_CachedPtr = nullptr;
}
const ScriptingObjectHooks s_objectSafetyHooks = {ObjectSafety_Acquire, ObjectSafety_Release,
                                                  ObjectSafety_ClearCachedPtr};
} // namespace

TEST(PPtr, EveryAccessorRefusesAnObjectOfAnotherClass)
{
    GameObject* go = CreateGameObject("typed");
    TestComponent* component = AddComponent<TestComponent>(*go);
    DerivedTestComponent* derived = AddComponent<DerivedTestComponent>(*go);
    const SInt32 goID = go->GetInstanceID();

    struct Case
    {
        const char* what;
        SInt32 instanceID;
        bool resolves;
    };
    // PPtr<TestComponent> named at: its class, a subclass, a sibling class, a game object, nothing.
    const Case cases[] = {
        {"same class", component->GetInstanceID(), true},
        {"subclass", derived->GetInstanceID(), true},
        {"transform", go->GetTransformPtr()->GetInstanceID(), false},
        {"game object", goID, false},
        {"null", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PPtr<TestComponent> ref(c.instanceID);
        TestComponent* expected =
            c.resolves ? static_cast<TestComponent*>(Object::IDToPointer(c.instanceID)) : nullptr;
        ScopedLogCapture capture;
        EXPECT_EQ(static_cast<TestComponent*>(ref), expected);
        EXPECT_EQ(capture.Count(), 0u); // the checked conversion is how callers test for null
        EXPECT_EQ(ref.operator->(), expected);
        if (c.resolves)
        {
            EXPECT_EQ(&*ref, expected);
            EXPECT_EQ(capture.Count(), 0u);
        }
        else
        {
            // Member access promised an object: the caller is told, and gets null, not a T* to a
            // foreign object. (operator* is not called here: binding a reference to null is
            // undefined, the same check guards it.)
            EXPECT_TRUE(capture.Contains("Assertion failed"));
        }
    }

    // The reverse direction: a game-object reference to a component.
    PPtr<GameObject> wrongWay(component->GetInstanceID());
    {
        ScopedLogCapture capture;
        EXPECT_EQ(static_cast<GameObject*>(wrongWay), nullptr);
        EXPECT_EQ(wrongWay.operator->(), nullptr);
        EXPECT_TRUE(capture.Contains("Assertion failed"));
    }
    DestroyObjectImmediate(go);
    PPtr<GameObject> stale(goID);
    EXPECT_EQ(static_cast<GameObject*>(stale), nullptr);
}

TEST(Destroy, UnbindsTheScriptWrapperThroughTheVirtualSetter)
{
    SetScriptingObjectHooks(&s_objectSafetyHooks);
    ReleasedHandles().clear();
    WrapperTrackingComponent::Calls().clear();

    WrapperTrackingComponent* bound = CreateObjectFromCode<WrapperTrackingComponent>();
    WrapperTrackingComponent* unbound = CreateObjectFromCode<WrapperTrackingComponent>();
    FakeWrapper wrapper;
    wrapper.m_CachedPtr = bound;
    bound->SetCachedScriptingObject(&wrapper);
    const UInt64 handle = bound->GetCachedScriptingObjectHandle().gcHandle;
    ASSERT_EQ(bound->GetCachedScriptingObjectHandle().kind,
              static_cast<UInt32>(ManagedObjectHandle::kStrong));
    WrapperTrackingComponent::Calls().clear();

    DestroyObjectImmediate(bound);
    // One call, with null, after the object left the map and lost its ID.
    ASSERT_EQ(WrapperTrackingComponent::Calls().size(), 1u);
    const WrapperCall call = WrapperTrackingComponent::Calls()[0];
    EXPECT_EQ(call.scriptObject, nullptr);
    EXPECT_EQ(call.instanceIDAtCall, 0);
    EXPECT_FALSE(call.stillInMap);
    EXPECT_EQ(wrapper.m_CachedPtr, nullptr);
    EXPECT_EQ(ReleasedHandles(), std::vector<UInt64>({handle}));

    // Without a wrapper nothing is unbound and nothing released.
    DestroyObjectImmediate(unbound);
    EXPECT_EQ(WrapperTrackingComponent::Calls().size(), 1u);
    EXPECT_EQ(ReleasedHandles().size(), 1u);
    SetScriptingObjectHooks(nullptr);
}
