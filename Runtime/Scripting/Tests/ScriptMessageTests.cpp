// Script messages and calls with an argument: engine messages by parameter type, the enabled-only
// option, message coroutines, messages by name with and without a receiver and to a game object a
// receiver destroys, the per-class method cache, and the argument conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/Tests/ScriptMessageTestScripts.h"

using namespace messagetests;

namespace
{
using MessageTestEvents = std::vector<std::string>;

ScriptingObjectPtr MessageTest_Box(aotrun::Object* object)
{
    return static_cast<ScriptingObjectPtr>(object);
}

class ScriptMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallScriptCoroutines();
        MessageEvents().clear();
        coroutinetests::CoroutineEvents().clear();
        m_GameObject = CreateGameObject("Target");
        m_GameObjectID = m_GameObject->GetInstanceID();
        m_Behaviour = behaviourtests::AddScriptComponent(*m_GameObject, MessageTarget::StaticClass());
        ASSERT_NE(m_Behaviour, nullptr);
    }
    void TearDown() override
    {
        if (Object::IDToPointer(m_GameObjectID) == m_GameObject)
            DestroyObjectImmediate(m_GameObject);
        ReleasePendingCoroutines();
        UninstallScriptCoroutines();
    }
    ScriptingMethodPtr Method(const char* name)
    {
        return FindScriptMethodCached(GetScriptComponentClass(m_Behaviour), name);
    }
    void Send(const EngineMessage& message, const TypeDescriptor* type, intptr_t word)
    {
        MessageData data(type, word);
        m_GameObject->SendMessageAny(message, data);
    }

    GameObject* m_GameObject = nullptr;
    SInt32 m_GameObjectID = 0;
    ScriptBehaviour* m_Behaviour = nullptr;
};

TEST_F(ScriptMessageTest, EngineMessagesDeliverTheArgumentOfTheirParameterType)
{
    float scale = 2.5f;
    UInt32 scaleBits = 0;
    std::memcpy(&scaleBits, &scale, sizeof(scale));
    Send(TestCountMessage(), FindNativeTypeByName("int"), -7);
    Send(TestScaleMessage(), FindNativeTypeByName("float"), static_cast<intptr_t>(scaleBits));
    Send(TestFlagMessage(), FindNativeTypeByName("bool"), 2);
    Send(TestOwnerMessage(), ScriptBehaviour::GetTypeStatic(), reinterpret_cast<intptr_t>(m_Behaviour));
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"count -7", "scale 2.5", "flag true", "owner self"}));
    EXPECT_TRUE(m_GameObject->WillHandleMessage(TestCountMessage()));
    EXPECT_FALSE(m_GameObject->WillHandleMessage(behaviourtests::TestPingMessage()));
}

TEST_F(ScriptMessageTest, EnabledOnlyMessagesSkipADisabledBehaviourOthersReachIt)
{
    m_Behaviour->SetEnabled(false);
    MessageData none;
    SendMessageToObject(m_Behaviour, TestEnabledOnlyMessage(), none);
    MessageData count(FindNativeTypeByName("int"), 3);
    SendMessageToObject(m_Behaviour, TestCountMessage(), count);
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"count 3"}));
    m_Behaviour->SetEnabled(true);
    SendMessageToObject(m_Behaviour, TestEnabledOnlyMessage(), none);
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"count 3", "enabled only"}));
}

TEST_F(ScriptMessageTest, MessageMethodReturningAnEnumeratorRunsAsACoroutine)
{
    Send(TestRoutineMessage(), nullptr, 0);
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"routine"}));
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 1u);
}

TEST_F(ScriptMessageTest, MessageByNameWithAndWithoutAReceiver)
{
    ASSERT_NE(behaviourtests::AddScriptComponent(*m_GameObject, OtherTarget::StaticClass()), nullptr);
    EXPECT_TRUE(SendMessageToComponents(*m_GameObject, "TakesInt", MessageTest_Box(aotrun::BoxOf<int32_t>(5))));
    EXPECT_FALSE(SendMessageToComponents(*m_GameObject, "NoSuchMethod", nullptr));
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"TakesInt 5", "Other TakesInt 5"}));
}

TEST_F(ScriptMessageTest, ReceiverDestroyingTheGameObjectEndsTheSend)
{
    ASSERT_NE(behaviourtests::AddScriptComponent(*m_GameObject, OtherTarget::StaticClass()), nullptr);
    EXPECT_TRUE(SendMessageToComponents(*m_GameObject, "DestroysItsGameObject", nullptr));
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"destroys"}));
    EXPECT_EQ(Object::IDToPointer(m_GameObjectID), nullptr);
}

TEST_F(ScriptMessageTest, CallOnABehaviourWhoseInstanceIsGoneDoesNothing)
{
    ScriptingMethodPtr method = Method("TakesNone");
    m_Behaviour->GetManagedScriptReference().CleanupInstance(*m_Behaviour);
    EXPECT_EQ(m_Behaviour->CallMethodWithArgument(method, nullptr), nullptr);
    MessageData count(FindNativeTypeByName("int"), 3);
    SendMessageToObject(m_Behaviour, TestCountMessage(), count);
    EXPECT_TRUE(MessageEvents().empty());
}

TEST_F(ScriptMessageTest, MethodCacheSearchesOncePerClassAndNameMissesIncluded)
{
    ScriptingClassPtr target = static_cast<ScriptingClassPtr>(MessageTarget::StaticClass());
    ScriptingClassPtr other = static_cast<ScriptingClassPtr>(OtherTarget::StaticClass());
    GetEngineCallbacks().clearScriptTypeCaches.Invoke(nullptr);
    EXPECT_EQ(GetScriptMethodCacheStats().entries, 0u);
    const size_t searches = GetScriptMethodCacheStats().searches;

    ScriptingMethodPtr first = FindScriptMethodCached(target, "TakesInt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FindScriptMethodCached(target, "TakesInt"), first);
    EXPECT_EQ(GetScriptMethodCacheStats().searches, searches + 1);

    ScriptingMethodPtr others = FindScriptMethodCached(other, "TakesInt");
    EXPECT_NE(others, nullptr);
    EXPECT_NE(others, first);
    EXPECT_EQ(FindScriptMethodCached(target, "TakesInt"), first);
    EXPECT_EQ(GetScriptMethodCacheStats().searches, searches + 2);

    EXPECT_EQ(FindScriptMethodCached(target, "NoSuchMethod"), nullptr);
    EXPECT_EQ(FindScriptMethodCached(target, "NoSuchMethod"), nullptr);
    EXPECT_EQ(GetScriptMethodCacheStats().searches, searches + 3);
    EXPECT_EQ(GetScriptMethodCacheStats().entries, 3u);

    // Clearing the script type caches empties it: the next call searches again.
    GetEngineCallbacks().clearScriptTypeCaches.Invoke(nullptr);
    EXPECT_EQ(GetScriptMethodCacheStats().entries, 0u);
    EXPECT_EQ(FindScriptMethodCached(target, "TakesInt"), first);
    EXPECT_EQ(GetScriptMethodCacheStats().searches, searches + 4);
}

TEST_F(ScriptMessageTest, ArgumentConversions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* method;
        aotrun::Object* argument;
        const char* received; // the recorded call, or null when none
        const char* logged;   // a text the log must contain, or null
    };
    const Case cases[] = {
        {"TakesInt", aotrun::BoxOf<int32_t>(7), "TakesInt 7", nullptr},
        {"TakesInt", aotrun::BoxOf<double>(-2.9), "TakesInt -2", nullptr},
        {"TakesInt", aotrun::BoxOf<float>(3.7f), "TakesInt 3", nullptr},
        {"TakesInt", aotrun::BoxOf<double>(2147483647.9), "TakesInt 2147483647", nullptr},
        {"TakesInt", aotrun::BoxOf<float>(-2147483648.0f), "TakesInt -2147483648", nullptr},
        {"TakesInt", aotrun::BoxOf<double>(nan), nullptr, "with the value nan, which Int32 cannot hold."},
        {"TakesInt", aotrun::BoxOf<double>(3e9), nullptr, "with the value 3e+09, which Int32 cannot hold."},
        {"TakesInt", aotrun::BoxOf<float>(-1e10f), nullptr, "which Int32 cannot hold."},
        {"TakesInt", aotrun::BoxOf<float>(std::numeric_limits<float>::infinity()), nullptr, "which Int32 cannot hold."},
        {"TakesInt", nullptr, nullptr,
         "Failed to call function TakesInt of class MessageTarget\nCalling function TakesInt with no parameters but "
         "the function requires 1."},
        {"TakesFloat", aotrun::BoxOf<int32_t>(3), "TakesFloat 3", nullptr},
        {"TakesFloat", aotrun::BoxOf<double>(0.25), "TakesFloat 0.25", nullptr},
        {"TakesFloat", aotrun::BoxOf<double>(1e300), "TakesFloat inf", nullptr},
        {"TakesFloat", aotrun::BoxOf<double>(-1e300), "TakesFloat -inf", nullptr},
        {"TakesDouble", aotrun::BoxOf<float>(0.5f), "TakesDouble 0.5", nullptr},
        {"TakesDouble", aotrun::BoxOf<int32_t>(-4), "TakesDouble -4", nullptr},
        {"TakesBool", aotrun::BoxOf<bool>(true), "TakesBool true", nullptr},
        {"TakesString", aotrun::StringNew("hi"), "TakesString hi", nullptr},
        {"TakesObject", aotrun::BoxOf<int32_t>(1), "TakesObject set", nullptr},
        {"TakesGameObject", aotrun::New<EngineGameObject>(), "TakesGameObject set", nullptr},
        {"TakesNone", aotrun::BoxOf<int32_t>(1), "TakesNone", nullptr},
        {"TakesTwo", aotrun::BoxOf<int32_t>(1), nullptr,
         "Failed to call function TakesTwo of class MessageTarget\nCalling function TakesTwo with 1 parameter but "
         "the function requires 2."},
        {"Throws", aotrun::BoxOf<int32_t>(1), nullptr, "message failure"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + (c.received != nullptr ? std::string(" -> ") + c.received : ""));
        MessageEvents().clear();
        ScopedLogCapture capture;
        EXPECT_EQ(m_Behaviour->CallMethodWithArgument(Method(c.method), MessageTest_Box(c.argument)), nullptr);
        EXPECT_EQ(MessageEvents(), c.received != nullptr ? MessageTestEvents{c.received} : MessageTestEvents{});
        if (c.logged != nullptr)
            EXPECT_TRUE(capture.Contains(c.logged));
        else
            EXPECT_EQ(capture.Count(), 0u);
    }
    // Another kind goes to the script side's member invocation, which converts by its own rules.
    EXPECT_TRUE(coroutinetests::CoroutineEvents().empty());
    MessageEvents().clear();
    m_Behaviour->CallMethodWithArgument(Method("TakesString"), MessageTest_Box(aotrun::BoxOf<int32_t>(5)));
    EXPECT_EQ(coroutinetests::CoroutineEvents(), (MessageTestEvents{"InvokeMember TakesString"}));
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"TakesString 5"}));
    // An object of a class that does not derive from the parameter's class is not passed as it is.
    coroutinetests::CoroutineEvents().clear();
    MessageEvents().clear();
    ScopedLogCapture capture;
    m_Behaviour->CallMethodWithArgument(Method("TakesGameObject"), m_Behaviour->GetInstance());
    EXPECT_EQ(coroutinetests::CoroutineEvents(), (MessageTestEvents{"InvokeMember TakesGameObject"}));
    EXPECT_TRUE(MessageEvents().empty());
    EXPECT_TRUE(capture.Contains("TakesGameObject"));
}

TEST_F(ScriptMessageTest, EnumeratorResultOfACallByNameStartsACoroutine)
{
    Coroutine* coroutine = m_Behaviour->CallMethodWithArgument(Method("Routine"), MessageTest_Box(aotrun::BoxOf<int32_t>(4)));
    EXPECT_NE(coroutine, nullptr);
    // StartCoroutine by name converts the argument the same way.
    EXPECT_NE(StartCoroutineByName(*m_Behaviour, "Routine", MessageTest_Box(aotrun::BoxOf<double>(6.0))), nullptr);
    EXPECT_EQ(MessageEvents(), (MessageTestEvents{"routine 4", "routine 6"}));
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 2u);
}
} // namespace
