// Script components: the attribute walks the engine asks for, the repeat-rate check of delayed
// calls and the argument checks in front of the coroutine calls.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "script-api/core/ComponentAttributes.h"
#include "script-api/core/Coroutine.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/core/Transform.h"

namespace attributetests
{
using kovraengine::ScriptBehaviour;
// Direct child of the script component base with one required-components attribute.
class Turret : public ScriptBehaviour
{
    AOTRUN_CLASS(Turret, ScriptBehaviour)
};
// One level further down, with an attribute of its own; marked twice up the chain.
class HeavyTurret : public Turret
{
    AOTRUN_CLASS(HeavyTurret, Turret)
};
class Plain : public ScriptBehaviour
{
    AOTRUN_CLASS(Plain, ScriptBehaviour)
};
class PlainChild : public Plain
{
    AOTRUN_CLASS(PlainChild, Plain)
};
class Edited : public ScriptBehaviour
{
    AOTRUN_CLASS(Edited, ScriptBehaviour)
};
class EditedChild : public Edited
{
    AOTRUN_CLASS(EditedChild, Edited)
};
// Keeps waiting for a given number of moves.
class Countdown : public kovraengine::WaitConditionInstruction
{
    AOTRUN_CLASS(Countdown, kovraengine::WaitConditionInstruction)
    int32_t m_Left = 0;
    bool get_keepWaiting() override { return m_Left-- > 0; }
};
} // namespace attributetests

#define ATTRIBUTE_TESTS_REGISTER(Type) AOTRUN_REGISTER_CLASS(attributetests::Type, "KovraEngineTests.dll", "AttributeTests", #Type)
ATTRIBUTE_TESTS_REGISTER(Turret)
void attributetests::Turret::Describe(aotrun::ClassBuilder<Turret>& builder)
{
    builder.Attribute<kovraengine::RequiredComponentsAttribute>(kovraengine::Transform::StaticClass());
    builder.Attribute<kovraengine::DisallowMultipleInclusionAttribute>();
    builder.Attribute<kovraengine::DefaultExecutionOrder>(-50);
}
ATTRIBUTE_TESTS_REGISTER(HeavyTurret)
void attributetests::HeavyTurret::Describe(aotrun::ClassBuilder<HeavyTurret>& builder)
{
    builder.Attribute<kovraengine::RequiredComponentsAttribute>(kovraengine::GameObject::StaticClass(),
                                                                kovraengine::Transform::StaticClass());
    builder.Attribute<kovraengine::DisallowMultipleInclusionAttribute>();
}
ATTRIBUTE_TESTS_REGISTER(Countdown)
void attributetests::Countdown::Describe(aotrun::ClassBuilder<Countdown>&) {}
ATTRIBUTE_TESTS_REGISTER(Plain)
void attributetests::Plain::Describe(aotrun::ClassBuilder<Plain>&) {}
ATTRIBUTE_TESTS_REGISTER(PlainChild)
void attributetests::PlainChild::Describe(aotrun::ClassBuilder<PlainChild>&) {}
ATTRIBUTE_TESTS_REGISTER(Edited)
void attributetests::Edited::Describe(aotrun::ClassBuilder<Edited>& builder)
{
    builder.Attribute<kovraengine::ExecuteInEditMode>();
}
ATTRIBUTE_TESTS_REGISTER(EditedChild)
void attributetests::EditedChild::Describe(aotrun::ClassBuilder<EditedChild>& builder)
{
    builder.Attribute<kovraengine::ExecuteAlways>();
}
#undef ATTRIBUTE_TESTS_REGISTER

namespace
{
using kovraengine::AttributeHelperEngine;

aotrun::TypeObject* AttributeTests_Type(aotrun::Class* klass)
{
    return aotrun::ClassGetTypeObject(klass);
}

std::vector<aotrun::Class*> AttributeTests_Classes(aotrun::Array<aotrun::TypeObject*>* types)
{
    std::vector<aotrun::Class*> classes;
    for (uint32_t i = 0; types != nullptr && i < types->Length(); ++i)
        classes.push_back((*types)[i] != nullptr ? aotrun::ClassFromTypeObject((*types)[i]) : nullptr);
    return classes;
}
} // namespace

TEST(AttributeHelperEngine, RequiredComponentsWalk)
{
    aotrun::Class* transform = kovraengine::Transform::StaticClass();
    aotrun::Class* gameObject = kovraengine::GameObject::StaticClass();
    // Directly under the script component base with one attribute: all three slots, nulls kept.
    EXPECT_EQ(AttributeTests_Classes(AttributeHelperEngine::GetRequiredComponents(
                  AttributeTests_Type(attributetests::Turret::StaticClass()))),
              (std::vector<aotrun::Class*>{transform, nullptr, nullptr}));
    // One level down: the non-null types of every attribute on the walk, the class's own first.
    EXPECT_EQ(AttributeTests_Classes(AttributeHelperEngine::GetRequiredComponents(
                  AttributeTests_Type(attributetests::HeavyTurret::StaticClass()))),
              (std::vector<aotrun::Class*>{gameObject, transform, transform}));
    // No attribute anywhere on the walk: null, not an empty array.
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(AttributeTests_Type(attributetests::PlainChild::StaticClass())),
              nullptr);
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(
                  AttributeTests_Type(kovraengine::ScriptBehaviour::StaticClass())),
              nullptr);
}

TEST(AttributeHelperEngine, DisallowMultipleExecuteModeAndOrder)
{
    struct Case
    {
        aotrun::Class* klass;
        aotrun::Class* disallowing;
        int32_t executeMode;
        int32_t order;
    };
    const Case cases[] = {
        // Marked on itself and its base: the one nearest the script component base wins.
        {attributetests::HeavyTurret::StaticClass(), attributetests::Turret::StaticClass(), 0, 0},
        {attributetests::Turret::StaticClass(), attributetests::Turret::StaticClass(), 0, -50},
        {attributetests::PlainChild::StaticClass(), nullptr, 0, 0},
        {attributetests::Edited::StaticClass(), nullptr, 1, 0},
        {attributetests::EditedChild::StaticClass(), nullptr, 2, 0},
        {kovraengine::ScriptBehaviour::StaticClass(), nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(aotrun::ClassGetName(c.klass));
        aotrun::TypeObject* found =
            AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(AttributeTests_Type(c.klass));
        EXPECT_EQ(found != nullptr ? aotrun::ClassFromTypeObject(found) : nullptr, c.disallowing);
        EXPECT_EQ(AttributeHelperEngine::CheckIsEditorScript(AttributeTests_Type(c.klass)), c.executeMode);
        EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(AttributeTests_Type(c.klass)), c.order);
    }
}

namespace
{
// A script component bound to a native script component with no script behind it: enough for the
// delayed-call and component checks, which only need the native object.
attributetests::Plain* ScriptBehaviourTests_Bound(GameObject** outGameObject)
{
    GameObject* go = CreateGameObject("Scheduler");
    *outGameObject = go;
    Object* native = AddComponent(*go, ScriptBehaviour::GetTypeStatic());
    auto* script = aotrun::New<attributetests::Plain>();
    GetOrBindCachedScriptingObject(script, native);
    return script;
}
} // namespace

TEST(ScriptBehaviourScript, RepeatRateCheck)
{
    GameObject* go = nullptr;
    attributetests::Plain* behaviour = ScriptBehaviourTests_Bound(&go);
    ASSERT_NE(behaviour->m_CachedPtr, nullptr);
    struct Case
    {
        float rate;
        bool accepted;
    };
    const Case cases[] = {{0.00001f, false}, {0.0000101f, true}, {0.0f, true}, {-1.0f, false}, {0.5f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        behaviour->CancelInvoke();
        aotrun::Exception* raised =
            coretests::Raised([behaviour, &c] { behaviour->ScheduleRepeatingCall(aotrun::Str("Tick"), 10.0f, c.rate); });
        EXPECT_EQ(raised == nullptr, c.accepted);
        if (!c.accepted)
        {
            EXPECT_TRUE(coretests::IsA<aotrun::KovraException>(raised));
        }
        // Refused rates schedule nothing.
        EXPECT_EQ(behaviour->IsInvoking(aotrun::Str("Tick")), c.accepted);
        EXPECT_EQ(behaviour->IsInvoking(), c.accepted);
    }
    behaviour->CancelInvoke(aotrun::Str("Tick"));
    EXPECT_FALSE(behaviour->IsInvoking());
    DestroyObjectImmediate(go);
}

TEST(ScriptBehaviourScript, CoroutineArgumentChecksComeBeforeTheEngine)
{
    // Unbound: the engine would answer with an empty NullReferenceException, so a message shows that
    // the script-side check came first.
    auto* unbound = aotrun::New<attributetests::Plain>();
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"empty name", [unbound] { unbound->StartCoroutine(aotrun::Str("")); }},
        {"null name", [unbound] { unbound->StartCoroutine(static_cast<aotrun::String*>(nullptr), nullptr); }},
        {"start null enumerator", [unbound] { unbound->StartCoroutine(static_cast<aotrun::IEnumerator*>(nullptr)); }},
        {"stop null enumerator", [unbound] { unbound->StopCoroutine(static_cast<aotrun::IEnumerator*>(nullptr)); }},
        {"stop null handle", [unbound] { unbound->StopCoroutine(static_cast<kovraengine::Coroutine*>(nullptr)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        aotrun::Exception* raised = coretests::Raised(c.call);
        EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
        EXPECT_NE(coretests::MessageOf(raised), "");
    }

    // The component check: a script object bound to something that is not a script component.
    GameObject* go = CreateGameObject("NotAScript");
    auto* impostor = aotrun::New<attributetests::Plain>();
    GetOrBindCachedScriptingObject(impostor, go->GetTransformPtr());
    aotrun::Exception* raised = coretests::Raised([impostor] { impostor->StartCoroutine(aotrun::Str("Run")); });
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentException>(raised));
    // The unbound receiver passes the argument checks and is then refused by the engine.
    raised = coretests::Raised([unbound] { unbound->StartCoroutine(aotrun::Str("Run")); });
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
    EXPECT_EQ(coretests::MessageOf(raised), "");
    DestroyObjectImmediate(go);
}

TEST(ScriptBehaviourScript, EnabledStateAndTheComponentFastPath)
{
    GameObject* go = nullptr;
    attributetests::Plain* behaviour = ScriptBehaviourTests_Bound(&go);
    EXPECT_TRUE(behaviour->get_enabled());
    EXPECT_TRUE(behaviour->get_isActiveAndEnabled());
    behaviour->set_enabled(false);
    EXPECT_FALSE(behaviour->get_enabled());
    EXPECT_FALSE(behaviour->get_isActiveAndEnabled());
    behaviour->set_enabled(true);
    go->SetActive(false);
    EXPECT_TRUE(behaviour->get_enabled());
    EXPECT_FALSE(behaviour->get_isActiveAndEnabled());
    go->SetActive(true);

    // The fast path writes the found component into the word just before the address it is given.
    void* slot[2] = {nullptr, nullptr};
    behaviour->GetComponentFastPath(aotrun::ClassGetTypeObject(kovraengine::Transform::StaticClass()), &slot[1]);
    EXPECT_EQ(slot[0], behaviour->get_transform());
    EXPECT_EQ(slot[1], nullptr);
    kovraengine::GameObject* owner = behaviour->get_gameObject();
    EXPECT_EQ(owner->get_transform(), behaviour->get_transform());

    DestroyObjectImmediate(go);
    // Destroyed: null written first, then NullReferenceException.
    slot[0] = behaviour;
    aotrun::Exception* raised = coretests::Raised([behaviour, &slot] {
        behaviour->GetComponentFastPath(aotrun::ClassGetTypeObject(kovraengine::Transform::StaticClass()), &slot[1]);
    });
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
    EXPECT_EQ(slot[0], nullptr);
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(coretests::Raised([behaviour] { behaviour->get_enabled(); })));
}

TEST(ScriptBehaviourScript, WaitConditionMovesWhileItKeepsWaiting)
{
    auto* countdown = aotrun::New<attributetests::Countdown>();
    countdown->m_Left = 2;
    aotrun::IEnumerator* enumerator = countdown;
    EXPECT_TRUE(aotrun::ClassIsSubclassOf(aotrun::ObjectGetClass(countdown), aotrun::IEnumerator::StaticClass()));
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(enumerator->get_Current(), nullptr);
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_FALSE(enumerator->MoveNext());
    enumerator->Reset(); // does nothing: the condition decides
    EXPECT_FALSE(enumerator->MoveNext());
}

TEST(ScriptBehaviourScript, DestroyDisablesAtOnceAndDestroysWhenTheDelayedCallsRun)
{
    GameObject* go = nullptr;
    attributetests::Plain* behaviour = ScriptBehaviourTests_Bound(&go);
    kovraengine::GameObject* owner = behaviour->get_gameObject();
    kovraengine::Object::Destroy(behaviour);
    // Not yet destroyed, but switched off at once.
    ASSERT_TRUE(kovraengine::Object::op_Implicit(behaviour));
    EXPECT_FALSE(behaviour->get_enabled());
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    EXPECT_FALSE(kovraengine::Object::op_Implicit(behaviour));
    EXPECT_TRUE(kovraengine::Object::op_Implicit(owner)); // only the component went

    kovraengine::Object::Destroy(owner);
    EXPECT_TRUE(kovraengine::Object::op_Implicit(owner));
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    EXPECT_FALSE(kovraengine::Object::op_Implicit(owner));
}
