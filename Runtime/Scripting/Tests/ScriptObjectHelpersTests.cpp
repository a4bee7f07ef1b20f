// Script object helpers over stand-in script components: the native type behind a script class,
// the object search and its filters, messages, delayed calls, the guards of Destroy, the object
// model's script-component hooks and the serialization helpers.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptComponentHooks.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ManagerTestScripts.h"
#include "kits/aotrun/ClassLibrary/Dictionary.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace managertests
{

namespace
{
bool s_helpersTestDestroyOnReceive = false;
std::vector<std::string> s_helpersTestDelayedCalls;

ScriptingMethodPtr HelpersTest_FindMethod(Object& component, const char* methodName)
{
    ScriptingClassPtr klass = GetScriptComponentClass(&component);
    return klass != nullptr ? ScriptingFindMethodInHierarchy(klass, methodName, kScriptingMethodInstanceOnly)
                            : nullptr;
}

void HelpersTest_CallWithArgument(Object& component, ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    GameObject* go = static_cast<Kovra::Component&>(component).GetGameObjectPtr();
    ManagedInvocation invocation(GetScriptComponentInstance(&component), method);
    invocation.AddObject(argument);
    invocation.Invoke();
    if (s_helpersTestDestroyOnReceive)
        DestroyObjectImmediate(go);
}

void HelpersTest_CallByName(Object& component, const char* methodName)
{
    s_helpersTestDelayedCalls.push_back(std::string(methodName) + " on " +
                                        std::to_string(component.GetInstanceID()));
}

const ScriptComponentCalls kHelpersTestCalls = {&HelpersTest_FindMethod, &HelpersTest_CallWithArgument,
                                                &HelpersTest_CallByName};

} // namespace

class ScriptObjectHelpersTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_manager = CreateAwakeManagerTestManager(); }
    static void TearDownTestSuite() { DestroyManagerTestManager(s_manager); }
    void SetUp() override
    {
        SetScriptComponentCalls(&kHelpersTestCalls);
        ManagerTestEvents().clear();
        s_helpersTestDestroyOnReceive = false;
        s_helpersTestDelayedCalls.clear();
        // Due times count from the clocks' current values: every test starts them at 0.
        GetDelayedCallManager().SetClockTime(DelayedCallManager::kFixedClock, 0.0);
        GetDelayedCallManager().SetClockTime(DelayedCallManager::kFrameClock, 0.0);
    }
    void TearDown() override { SetScriptComponentCalls(nullptr); }

    // Wrappers of the objects, in instance-ID order (the order of the object search).
    static std::vector<ScriptingObjectPtr> InSearchOrder(std::vector<Object*> objects)
    {
        std::sort(objects.begin(), objects.end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        std::vector<ScriptingObjectPtr> wrappers;
        for (Object* object : objects)
            wrappers.push_back(GetOrCreateScriptingWrapper(object));
        return wrappers;
    }
    static void RunDelayedCalls(double seconds)
    {
        DelayedCallManager& calls = GetDelayedCallManager();
        calls.SetClockTime(DelayedCallManager::kFixedClock, seconds);
        calls.SetClockTime(DelayedCallManager::kFrameClock, seconds);
        calls.NextFrame();
        calls.Update(kRunDynamicFrameRate);
    }

    static ScriptRuntimeManager* s_manager;
};
ScriptRuntimeManager* ScriptObjectHelpersTest::s_manager = nullptr;

TEST_F(ScriptObjectHelpersTest, NativeTypeOfAScriptClassIsTheNearestOfItsFamily)
{
    struct Case
    {
        aotrun::Class* klass;
        const TypeDescriptor* expected;
    };
    const Case cases[] = {
        {EngineGameObject::StaticClass(), GameObject::GetTypeStatic()},
        {EngineBehaviour::StaticClass(), Behaviour::GetTypeStatic()},
        {Mover::StaticClass(), StandInScriptBehaviour::GetTypeStatic()},
        {FastMover::StaticClass(), StandInScriptBehaviour::GetTypeStatic()},
        // ScriptableObject stands for the native ScriptBehaviour.
        {Settings::StaticClass(), StandInScriptBehaviour::GetTypeStatic()},
        {SearchTarget::StaticClass(), SearchTargetComponent::GetTypeStatic()},
        // Named like the native Transform, but a script component: the walk goes on to its base.
        {ScriptNamedTransform::StaticClass(), StandInScriptBehaviour::GetTypeStatic()},
        {NotAnEngineObject::StaticClass(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(aotrun::ClassGetName(c.klass));
        EXPECT_EQ(GetNativeTypeForScriptClassHierarchy(c.klass), c.expected);
    }
}

TEST_F(ScriptObjectHelpersTest, ObjectSearchFindsLiveSceneObjectsOrEverything)
{
    GameObject* active = CreateGameObject("active");
    Object* activeMover = AddStandInScript(active, Mover::StaticClass());
    GameObject* inactive = CreateGameObject("inactive");
    Object* inactiveMover = AddStandInScript(inactive, FastMover::StaticClass());
    inactive->SetActive(false);
    GameObject* hidden = CreateGameObject("hidden");
    Object* hiddenMover = AddStandInScript(hidden, Mover::StaticClass());
    hiddenMover->SetHideFlags(kDontSaveInEditor);
    GameObject* persistent = CreateGameObject("persistent");
    Object* persistentMover = AddStandInScript(persistent, Mover::StaticClass());
    persistentMover->SetIsPersistent(true);
    Object* settings = AddStandInScript(nullptr, Settings::StaticClass(), kStandInKindScriptableObject);

    const ScriptingObjectPtr moverType = ScriptingClassGetTypeObject(Mover::StaticClass());
    ScriptingArrayPtr live = FindAllObjectsOfType(moverType, kFindObjectsActive);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(live)),
              ScriptingArrayClass(Mover::StaticClass(), 1));
    EXPECT_EQ(ScriptArrayElements(live), InSearchOrder({activeMover}));
    EXPECT_EQ(ScriptArrayElements(FindAllObjectsOfType(moverType, kFindObjectsAll)),
              InSearchOrder({activeMover, inactiveMover, hiddenMover, persistentMover}));

    // A scriptable object passes without a game object; its class is no ScriptBehaviour.
    EXPECT_EQ(ScriptArrayElements(FindAllObjectsOfType(ScriptingClassGetTypeObject(Settings::StaticClass()),
                                                       kFindObjectsActive)),
              InSearchOrder({settings}));
    EXPECT_EQ(ScriptArrayElements(FindAllObjectsOfType(
                  ScriptingClassGetTypeObject(EngineScriptBehaviour::StaticClass()), kFindObjectsActive)),
              InSearchOrder({activeMover}));

    ScopedLogCapture capture;
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindObjectsActive), nullptr);
    EXPECT_TRUE(capture.Contains("FindAllObjectsOfType: Invalid Type"));
    EXPECT_EQ(
        FindAllObjectsOfType(ScriptingClassGetTypeObject(NotAnEngineObject::StaticClass()), kFindObjectsAll),
        nullptr);
    EXPECT_TRUE(capture.Contains("FindAllObjectsOfType: The type has to be derived from KovraEngine.Object. "
                                 "Type is NotAnEngineObject."));

    for (GameObject* go : {active, inactive, hidden, persistent})
        DestroyObjectImmediate(go);
    DestroyObjectImmediate(settings);
}

TEST_F(ScriptObjectHelpersTest, WrapperForInstanceID)
{
    GameObject* go = CreateGameObject("wrapped");
    const SInt32 id = go->GetInstanceID();
    ScriptingObjectPtr wrapper = ScriptingWrapperForInstanceID(id);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper, GetOrCreateScriptingWrapper(go));
    EXPECT_EQ(ScriptingWrapperForInstanceID(0), nullptr);
    DestroyObjectImmediate(go);
    EXPECT_EQ(ScriptingWrapperForInstanceID(id), nullptr);
}

TEST_F(ScriptObjectHelpersTest, MessagesReachEveryScriptComponentThatHasTheMethod)
{
    GameObject* go = CreateGameObject("receiver");
    AddStandInScript(go, FastMover::StaticClass());
    AddComponent(*go, SearchTargetComponent::GetTypeStatic());
    AddStandInScript(go, Listener::StaticClass());
    AddStandInScript(go, Settings::StaticClass()); // no OnPing
    ScriptingObjectPtr hello = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("hello"));

    EXPECT_TRUE(SendMessageToComponents(*go, "OnPing", hello));
    EXPECT_EQ(ManagerTestEvents(), (std::vector<std::string>{"Mover hello", "Listener hello"}));
    EXPECT_FALSE(SendMessageToComponents(*go, "OnNothing", hello));

    // The object model's by-name message arrives with its text as a script string.
    ManagerTestEvents().clear();
    EXPECT_TRUE(SendMessage("receiver", "OnPing", "by name"));
    EXPECT_EQ(ManagerTestEvents(), (std::vector<std::string>{"Mover by name", "Listener by name"}));

    // During Awake: a warning, and the message is still delivered.
    ManagerTestEvents().clear();
    {
        ScopedLogCapture capture;
        const UInt32 previous = SetExecutionRestrictions(kDisallowMessagesToScripts);
        EXPECT_TRUE(SendMessageToComponents(*go, "OnPing", hello));
        SetExecutionRestrictions(previous);
        EXPECT_TRUE(
            capture.Contains("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."));
    }
    EXPECT_EQ(ManagerTestEvents().size(), 2u);

    // Inactive: nothing is called.
    ManagerTestEvents().clear();
    go->SetActive(false);
    EXPECT_FALSE(SendMessageToComponents(*go, "OnPing", hello));
    EXPECT_TRUE(ManagerTestEvents().empty());
    go->SetActive(true);

    // A receiver that destroys its game object ends the walk.
    s_helpersTestDestroyOnReceive = true;
    EXPECT_TRUE(SendMessageToComponents(*go, "OnPing", hello));
    EXPECT_EQ(ManagerTestEvents(), (std::vector<std::string>{"Mover hello"}));
}

TEST_F(ScriptObjectHelpersTest, DelayedCallsAreScheduledCancelledAndQueriedByName)
{
    GameObject* go = CreateGameObject("invoker");
    Object* behaviour = AddStandInScript(go, Mover::StaticClass());
    const std::string id = std::to_string(behaviour->GetInstanceID());
    ScheduleInvoke(*behaviour, "Fire", 1.0f, 0.0f);
    ScheduleInvoke(*behaviour, "Reload", 1.0f, 0.5f);
    ScheduleInvoke(*behaviour, "Fire2", 1.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(*behaviour, "Fire"));
    EXPECT_FALSE(IsInvoking(*behaviour, "Fir"));
    CancelInvoke(*behaviour, "Fire");
    EXPECT_FALSE(IsInvoking(*behaviour, "Fire"));
    EXPECT_TRUE(IsInvoking(*behaviour, "Fire2")) << "only calls of that exact name go";
    EXPECT_TRUE(IsInvokingAny(*behaviour));

    RunDelayedCalls(0.5);
    EXPECT_TRUE(s_helpersTestDelayedCalls.empty()) << "not due yet";
    RunDelayedCalls(1.0);
    EXPECT_EQ(s_helpersTestDelayedCalls, (std::vector<std::string>{"Reload on " + id, "Fire2 on " + id}));
    EXPECT_FALSE(IsInvoking(*behaviour, "Fire2")) << "a one-shot call is gone once it ran";
    EXPECT_TRUE(IsInvoking(*behaviour, "Reload")) << "a repeating one stays";

    CancelAllInvokes(*behaviour);
    EXPECT_FALSE(IsInvokingAny(*behaviour));

    // Calls die with their behaviour.
    ScheduleInvoke(*behaviour, "Fire", 0.0f, 0.0f);
    DestroyObjectImmediate(go);
    s_helpersTestDelayedCalls.clear();
    RunDelayedCalls(2.0);
    EXPECT_TRUE(s_helpersTestDelayedCalls.empty());
}

TEST_F(ScriptObjectHelpersTest, DestroyDisablesBehavioursAtOnceOnlyWithoutADelay)
{
    GameObject* parent = CreateGameObject("parent");
    Behaviour* parentScript = AddStandInScript(parent, Mover::StaticClass());
    GameObject* child = CreateGameObject("child");
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    Behaviour* childScript = AddStandInScript(child, Mover::StaticClass());
    GameObject* grandchild = CreateGameObject("grandchild");
    grandchild->GetTransformPtr()->SetParent(child->GetTransformPtr());
    Behaviour* grandchildScript = AddStandInScript(grandchild, Mover::StaticClass());
    const SInt32 parentID = parent->GetInstanceID();

    {
        ScopedLogCapture capture;
        Object::SetPlayMode(false);
        DestroyFromScript(parentID, 0.0f);
        Object::SetPlayMode(true);
        EXPECT_TRUE(
            capture.Contains("Destroy may not be called from edit mode! Use DestroyImmediate instead."));
    }
    EXPECT_TRUE(parentScript->GetEnabled());

    DestroyFromScript(parentID, 5.0f);
    EXPECT_TRUE(parentScript->GetEnabled()) << "with a delay nothing is disabled early";
    DestroyFromScript(parentID, 0.0f);
    EXPECT_FALSE(parentScript->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled()) << "one level of children only";
    EXPECT_EQ(Object::IDToPointer(parentID), parent) << "the destruction itself is scheduled";
    RunDelayedCalls(0.0);
    EXPECT_EQ(Object::IDToPointer(parentID), nullptr);

    // A behaviour is disabled too; the transform of a game object is refused by the destroy checks.
    GameObject* other = CreateGameObject("other");
    Behaviour* otherScript = AddStandInScript(other, Listener::StaticClass());
    DestroyFromScript(otherScript->GetInstanceID(), 0.0f);
    EXPECT_FALSE(otherScript->GetEnabled());
    {
        ScopedLogCapture capture;
        DestroyFromScript(other->GetTransformPtr()->GetInstanceID(), 0.0f);
        EXPECT_TRUE(capture.Contains("Destroying the transform component of a game object is not allowed."));
    }
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
    DestroyImmediateFromScript(other, &exception);
    EXPECT_EQ(exception, nullptr);
    RunDelayedCalls(0.0);
}

TEST_F(ScriptObjectHelpersTest, ObjectModelHooksAnswerThroughTheScriptComponents)
{
    GameObject* go = CreateGameObject("hooks");
    AddStandInScript(go, Listener::StaticClass());
    Kovra::Component* fast = AddStandInScript(go, FastMover::StaticClass());
    Object* moverScript = MakeStandInScriptAsset(Mover::StaticClass());
    Object* settingsScript = MakeStandInScriptAsset(Settings::StaticClass());
    EXPECT_EQ(go->FindComponentWithScript(StandInScriptBehaviour::GetTypeStatic(), moverScript), fast)
        << "a component running a subclass of the script's class runs the script";
    EXPECT_EQ(go->FindComponentWithScript(StandInScriptBehaviour::GetTypeStatic(), settingsScript), nullptr);

    dynamic_array<aotrun::Class*> required(kMemTempAlloc);
    GetRequiredComponentsOfScript(Mover::StaticClass(), required);
    EXPECT_EQ(std::vector<aotrun::Class*>(required.begin(), required.end()),
              (std::vector<aotrun::Class*>{EngineComponent::StaticClass(), EngineGameObject::StaticClass()}));
    DestroyObjectImmediate(go);
    DestroyObjectImmediate(moverScript);
    DestroyObjectImmediate(settingsScript);
}

TEST_F(ScriptObjectHelpersTest, SerializationHelpers)
{
    aotrun::Class* listOfInt = aotrun::List<int32_t>::StaticClass();
    aotrun::Class* dictionary = aotrun::Dictionary<int32_t, int32_t>::StaticClass();
    EXPECT_TRUE(IsGenericListClass(listOfInt));
    EXPECT_FALSE(IsGenericListClass(dictionary));
    EXPECT_FALSE(IsGenericListClass(Mover::StaticClass()));
    EXPECT_TRUE(IsGenericDictionaryClass(dictionary));
    EXPECT_FALSE(IsGenericDictionaryClass(listOfInt));
    ScriptingFieldPtr items = GetListItemsField(listOfInt);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(ScriptingFieldGetOffset(items), 16u);
    EXPECT_EQ(GetListItemsField(dictionary), nullptr);

    ScopedLogCapture capture;
    ScriptingObjectPtr fragile = ScriptingObjectNewLogged(Fragile::StaticClass());
    ASSERT_NE(fragile, nullptr) << "returned all the same";
    EXPECT_EQ(static_cast<Fragile*>(fragile)->m_Built, 1);
    EXPECT_EQ(capture.Count(), 1u);
    static_cast<Fragile*>(fragile)->m_Built = 0;
    InvokeDefaultConstructorLogged(fragile);
    EXPECT_EQ(static_cast<Fragile*>(fragile)->m_Built, 1);
    EXPECT_EQ(capture.Count(), 2u);

    ScriptingFieldPtr flags = ScriptingClassGetField(HoldsWideFlags::StaticClass(), "m_Flags");
    EXPECT_EQ(FormatUnsupportedEnumMessage(flags),
              "Unsupported enum type 'Int64' used for field 'm_Flags' in class 'HoldsWideFlags'");
}
} // namespace managertests
