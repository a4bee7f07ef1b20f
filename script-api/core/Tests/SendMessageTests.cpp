// KovraEngine.GameObject.SendMessage on script instances: every script component of an active game
// object whose class has the method receives the value, in component order; the walk stops when a
// receiver destroys the game object; an inactive game object or one without receivers gets nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace sendmessagetests
{
// What the receivers saw: "<receiver>:<value text>" per call.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

std::string ValueText(aotrun::Object* value)
{
    if (value == nullptr)
        return "null";
    if (aotrun::ObjectGetClass(value) == aotrun::String::StaticClass())
        return coretests::Utf8(static_cast<aotrun::String*>(value));
    return "object";
}

class Listener : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(Listener, kovraengine::ScriptBehaviour)
    void OnPing(aotrun::Object* value) { Calls().push_back("Listener:" + ValueText(value)); }
};
class OtherListener : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(OtherListener, kovraengine::ScriptBehaviour)
    void OnPing(aotrun::Object* value) { Calls().push_back("OtherListener:" + ValueText(value)); }
};
// Takes no parameter: called whatever the value.
class Counter : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(Counter, kovraengine::ScriptBehaviour)
    void OnPing() { Calls().push_back("Counter"); }
};
// Has no OnPing: skipped.
class Deaf : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(Deaf, kovraengine::ScriptBehaviour)
};
// Destroys its own game object when pinged.
class SelfDestroyer : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(SelfDestroyer, kovraengine::ScriptBehaviour)
    void OnPing(aotrun::Object*)
    {
        Calls().push_back("SelfDestroyer");
        kovraengine::Object::DestroyImmediate(get_gameObject());
    }
};
} // namespace sendmessagetests

#define SEND_MESSAGE_TESTS_REGISTER(Type)                                                                    \
    AOTRUN_REGISTER_CLASS(sendmessagetests::Type, "KovraEngineTests.dll", "SendMessageTests", #Type)
SEND_MESSAGE_TESTS_REGISTER(Listener)
void sendmessagetests::Listener::Describe(aotrun::ClassBuilder<Listener>& builder)
{
    builder.Method<&Listener::OnPing>("OnPing");
}
SEND_MESSAGE_TESTS_REGISTER(OtherListener)
void sendmessagetests::OtherListener::Describe(aotrun::ClassBuilder<OtherListener>& builder)
{
    builder.Method<&OtherListener::OnPing>("OnPing");
}
SEND_MESSAGE_TESTS_REGISTER(Counter)
void sendmessagetests::Counter::Describe(aotrun::ClassBuilder<Counter>& builder)
{
    builder.Method<&Counter::OnPing>("OnPing");
}
SEND_MESSAGE_TESTS_REGISTER(Deaf)
void sendmessagetests::Deaf::Describe(aotrun::ClassBuilder<Deaf>&) {}
SEND_MESSAGE_TESTS_REGISTER(SelfDestroyer)
void sendmessagetests::SelfDestroyer::Describe(aotrun::ClassBuilder<SelfDestroyer>& builder)
{
    builder.Method<&SelfDestroyer::OnPing>("OnPing");
}
#undef SEND_MESSAGE_TESTS_REGISTER

namespace
{
// A game object with one script component per class, in order; its script wrapper.
kovraengine::GameObject* SendMessageTests_GameObject(std::initializer_list<aotrun::Class*> scripts,
                                                     ::GameObject** outNative)
{
    auto* wrapper = static_cast<kovraengine::GameObject*>(coretests::NewGameObjectWrapper("Receiver", outNative));
    for (aotrun::Class* scriptClass : scripts)
    {
        auto* behaviour = static_cast<::ScriptBehaviour*>(AddComponent(**outNative, ::ScriptBehaviour::GetTypeStatic()));
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, scriptClass, nullptr);
    }
    return wrapper;
}
} // namespace

TEST(ScriptSendMessage, ReachesEveryScriptInstanceWithTheMethodInComponentOrder)
{
    using namespace sendmessagetests;
    struct Case
    {
        const char* name;
        std::initializer_list<aotrun::Class*> scripts;
        bool active;
        std::vector<std::string> calls;
        bool survives;
    };
    const Case cases[] = {
        {"two receivers around a script without the method",
         {OtherListener::StaticClass(), Deaf::StaticClass(), Listener::StaticClass()},
         true,
         {"OtherListener:hello", "Listener:hello"},
         true},
        {"no receiver reports nothing", {Deaf::StaticClass()}, true, {}, true},
        {"inactive game object", {Listener::StaticClass()}, false, {}, true},
        {"a receiver destroys the game object: the walk stops",
         {Listener::StaticClass(), SelfDestroyer::StaticClass(), OtherListener::StaticClass()},
         true,
         {"Listener:hello", "SelfDestroyer"},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::GameObject* native = nullptr;
        kovraengine::GameObject* go = SendMessageTests_GameObject(c.scripts, &native);
        if (!c.active)
            native->SetActive(false);
        const SInt32 id = native->GetInstanceID();
        Calls().clear();
        ScopedLogCapture log;
        aotrun::Exception* raised = coretests::Raised([go] { go->SendMessage(aotrun::Str("OnPing"), aotrun::Str("hello")); });
        EXPECT_EQ(raised, nullptr) << coretests::MessageOf(raised);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(Object::IDToPointer(id) != nullptr, c.survives);
        if (Object::IDToPointer(id) != nullptr)
            DestroyObjectImmediate(native);
    }
}

// Without a value a receiver that needs one is reported and skipped, one without parameters is
// called; with the options form the value reaches a receiver of any class parameter.
TEST(ScriptSendMessage, ReceiversWithAndWithoutAParameter)
{
    using namespace sendmessagetests;
    ::GameObject* native = nullptr;
    kovraengine::GameObject* go =
        SendMessageTests_GameObject({Listener::StaticClass(), Counter::StaticClass()}, &native);
    Calls().clear();
    {
        ScopedLogCapture log;
        go->SendMessage(aotrun::Str("OnPing"), nullptr);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Counter"}));
        EXPECT_TRUE(log.Contains("Calling function OnPing with no parameters but the function requires 1."));
    }
    Calls().clear();
    go->SendMessage(aotrun::Str("OnPing"), go, static_cast<int32_t>(kovraengine::SendMessageOptions::RequireReceiver));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Listener:object", "Counter"}));
    DestroyObjectImmediate(native);
}

TEST(ScriptSendMessage, ADestroyedGameObjectRaisesNullReference)
{
    ::GameObject* native = nullptr;
    kovraengine::GameObject* go = SendMessageTests_GameObject({sendmessagetests::Listener::StaticClass()}, &native);
    DestroyObjectImmediate(native);
    sendmessagetests::Calls().clear();
    aotrun::Exception* raised = coretests::Raised([go] { go->SendMessage(aotrun::Str("OnPing"), nullptr); });
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised)) << coretests::MessageOf(raised);
    EXPECT_TRUE(sendmessagetests::Calls().empty());
}
