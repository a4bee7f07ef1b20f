// Serializable events: persistent listeners by mode, destroyed targets, changes during an
// invocation, removal of matching runtime listeners, re-resolution after deserialization.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "script-api/core/Events.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace eventtests
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

class Receiver : public kovraengine::Object
{
    AOTRUN_CLASS(Receiver, kovraengine::Object)
    void NoArgs() { Calls().push_back("none"); }
    void TakesInt(int32_t value) { Calls().push_back("int " + std::to_string(value)); }
    void TakesFloat(float value) { Calls().push_back("float " + std::to_string(int(value * 10))); }
    void TakesString(aotrun::String* value) { Calls().push_back("string " + CoreTest_Utf8(value)); }
    void TakesBool(bool value) { Calls().push_back(value ? "bool true" : "bool false"); }
    void TakesObject(kovraengine::Object* value) { Calls().push_back(value ? "object" : "object null"); }
    void OnlyFloat(float) { Calls().push_back("only float"); }
};
} // namespace eventtests

AOTRUN_REGISTER_CLASS(eventtests::Receiver, "TestScripts.dll", "EventTests", "Receiver")
void eventtests::Receiver::Describe(aotrun::ClassBuilder<Receiver>& builder)
{
    builder.Method<&Receiver::NoArgs>("NoArgs");
    builder.Method<&Receiver::TakesInt>("TakesInt");
    builder.Method<&Receiver::TakesFloat>("TakesFloat");
    builder.Method<&Receiver::TakesString>("TakesString");
    builder.Method<&Receiver::TakesBool>("TakesBool");
    builder.Method<&Receiver::TakesObject>("TakesObject");
    builder.Method<&Receiver::OnlyFloat>("OnlyFloat");
}

namespace
{
using kovraengine::Events::KovraAction;
using kovraengine::Events::KovraEvent;
using kovraengine::Events::PersistentListener;

// A receiver bound to a live native object (so that it counts as alive).
eventtests::Receiver* EventTests_LiveReceiver()
{
    GameObject* native = nullptr;
    coretests::NewGameObjectWrapper("EventTarget", &native);
    auto* receiver = aotrun::New<eventtests::Receiver>();
    receiver->m_CachedPtr = native;
    return receiver;
}

PersistentListener* EventTests_Listener(eventtests::Receiver* target, const char* method, int32_t mode)
{
    auto* listener = aotrun::New<PersistentListener>();
    listener->m_Target = target;
    listener->m_MethodName = aotrun::Str(method);
    listener->m_Mode = mode;
    listener->m_Arguments->m_IntArgument = 7;
    listener->m_Arguments->m_FloatArgument = 2.5f;
    listener->m_Arguments->m_StringArgument = aotrun::Str("s");
    listener->m_Arguments->m_BoolArgument = true;
    return listener;
}

int s_eventTestsRuntimeCalls = 0;
void EventTests_Runtime()
{
    ++s_eventTestsRuntimeCalls;
    eventtests::Calls().push_back("runtime");
}

KovraEvent* s_eventTestsAdding = nullptr;
void EventTests_AddsAnother()
{
    eventtests::Calls().push_back("adder");
    s_eventTestsAdding->AddListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_Runtime>());
}
} // namespace

TEST(KovraEvent, PersistentListenersCallTheirMethodWithTheStoredArgumentByMode)
{
    struct Case
    {
        const char* method;
        int32_t mode;
        const char* call; // "" when no method matches
    };
    const Case cases[] = {
        {"NoArgs", 0, "none"},           {"NoArgs", 1, "none"},           {"TakesObject", 2, "object null"},
        {"TakesInt", 3, "int 7"},        {"TakesFloat", 4, "float 25"},   {"TakesString", 5, "string s"},
        {"TakesBool", 6, "bool true"},   {"OnlyFloat", 3, ""},            {"TakesInt", 4, ""},
        {"NoArgs", 7, ""},               {"Missing", 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.method << " mode " << c.mode);
        KovraEvent* event = aotrun::New<KovraEvent>();
        event->m_PersistentCalls->Add(EventTests_Listener(EventTests_LiveReceiver(), c.method, c.mode));
        eventtests::Calls().clear();
        event->Invoke();
        EXPECT_EQ(eventtests::Calls(), c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
}

TEST(KovraEvent, DestroyedPersistentTargetsAndOffListenersAreSkipped)
{
    KovraEvent* event = aotrun::New<KovraEvent>();
    eventtests::Receiver* destroyed = EventTests_LiveReceiver();
    destroyed->m_CachedPtr = nullptr;
    event->m_PersistentCalls->Add(EventTests_Listener(destroyed, "NoArgs", 1));
    PersistentListener* off = EventTests_Listener(EventTests_LiveReceiver(), "NoArgs", 1);
    off->m_CallState = 0;
    event->m_PersistentCalls->Add(off);
    event->m_PersistentCalls->Add(EventTests_Listener(EventTests_LiveReceiver(), "", 1));
    // A runtime listener on a plain script object (not an engine object) is always called.
    event->AddListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_Runtime>());
    eventtests::Calls().clear();
    event->Invoke();
    EXPECT_EQ(eventtests::Calls(), std::vector<std::string>{"runtime"});
}

TEST(KovraEvent, PersistentCallsComeFirstAndAdditionsDuringAnInvocationWaitForTheNext)
{
    KovraEvent* event = aotrun::New<KovraEvent>();
    s_eventTestsAdding = event;
    event->AddListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_AddsAnother>());
    event->m_PersistentCalls->Add(EventTests_Listener(EventTests_LiveReceiver(), "TakesInt", 3));
    eventtests::Calls().clear();
    event->Invoke();
    EXPECT_EQ(eventtests::Calls(), (std::vector<std::string>{"int 7", "adder"}));
    eventtests::Calls().clear();
    event->Invoke();
    EXPECT_EQ(eventtests::Calls(), (std::vector<std::string>{"int 7", "adder", "runtime"}));
}

TEST(KovraEvent, RemoveListenerRemovesEveryMatchingRuntimeCall)
{
    KovraEvent* event = aotrun::New<KovraEvent>();
    event->AddListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_Runtime>());
    event->AddListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_Runtime>());
    event->AddListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_AddsAnother>());
    s_eventTestsAdding = aotrun::New<KovraEvent>(); // the adder adds elsewhere here
    event->RemoveListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_Runtime>());
    eventtests::Calls().clear();
    event->Invoke();
    EXPECT_EQ(eventtests::Calls(), std::vector<std::string>{"adder"});
    event->RemoveAllListeners();
    eventtests::Calls().clear();
    event->Invoke();
    EXPECT_TRUE(eventtests::Calls().empty());
}

TEST(KovraEvent, DeserializationResolvesPersistentListenersAgainAndKeepsRuntimeOnes)
{
    KovraEvent* event = aotrun::New<KovraEvent>();
    PersistentListener* listener = EventTests_Listener(EventTests_LiveReceiver(), "TakesInt", 3);
    event->m_PersistentCalls->Add(listener);
    event->AddListener(aotrun::MakeDelegateStatic<KovraAction, &EventTests_Runtime>());
    event->Invoke();
    listener->m_Arguments->m_IntArgument = 9; // stored data changes with a load
    eventtests::Calls().clear();
    event->Invoke(); // still the resolved call
    EXPECT_EQ(eventtests::Calls(), (std::vector<std::string>{"int 7", "runtime"}));
    event->OnAfterDeserialize();
    eventtests::Calls().clear();
    event->Invoke();
    EXPECT_EQ(eventtests::Calls(), (std::vector<std::string>{"int 9", "runtime"}));
}

TEST(KovraEvent, NullRuntimeListenerRaisesWhenInvoked)
{
    KovraEvent* event = aotrun::New<KovraEvent>();
    event->AddListener(nullptr);
    EXPECT_EQ(CoreTest_RaisedClass([&] { event->Invoke(); }), "NullReferenceException");
}

TEST(PersistentCallArguments, TypeNamesLoseVersionPartsAndModuleAssemblies)
{
    struct Case
    {
        const char* stored;
        const char* tidied;
    };
    const Case cases[] = {
        {"Game.Item, Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", "Game.Item, Game"},
        {"KovraEngine.Texture2D, KovraEngine.CoreModule", "KovraEngine.Texture2D, KovraEngine"},
        {"KovraEngine.Texture2D, KovraEngine.CoreModule, Version=0.0.0.0", "KovraEngine.Texture2D, KovraEngine"},
        {"Game.Item, KovraEngine.Extras", "Game.Item, KovraEngine.Extras"},
        {"Game.Item", "Game.Item"},
    };
    for (const Case& c : cases)
    {
        auto* arguments = aotrun::New<kovraengine::Events::PersistentCallArguments>();
        arguments->m_ObjectArgumentAssemblyTypeName = aotrun::Str(c.stored);
        arguments->OnAfterDeserialize();
        EXPECT_EQ(CoreTest_Utf8(arguments->m_ObjectArgumentAssemblyTypeName), c.tidied);
    }
}
