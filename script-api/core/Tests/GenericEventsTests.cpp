// Events with one to four arguments: typed runtime listeners, persistent listeners of the event's
// own signature and of the stored-argument modes, order, removal, changes during an invocation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/GenericEvents.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace genericeventtests
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

class Listener : public kovraengine::Object
{
    AOTRUN_CLASS(Listener, kovraengine::Object)
    void OnInt(int32_t value) { Calls().push_back("int " + std::to_string(value)); }
    void OnIntText(int32_t value, aotrun::String* text)
    {
        Calls().push_back("pair " + std::to_string(value) + " " + (text ? CoreTest_Utf8(text) : "null"));
    }
    void OnFloatInt(float, int32_t) { Calls().push_back("swapped"); }
    void OnFour(int32_t a, float b, bool c, aotrun::String* d)
    {
        Calls().push_back("four " + std::to_string(a) + " " + std::to_string(int(b * 10)) + " " + (c ? "t" : "f") +
                          " " + CoreTest_Utf8(d));
    }
    void OnStored(int32_t value) { Calls().push_back("stored " + std::to_string(value)); }
    void NoArgs() { Calls().push_back("none"); }
};

// A script object that is not an engine object: always a valid target.
class PlainListener : public aotrun::Object
{
    AOTRUN_CLASS(PlainListener, aotrun::Object)
    void OnInt(int32_t value) { Calls().push_back("plain " + std::to_string(value)); }
};
} // namespace genericeventtests

AOTRUN_REGISTER_CLASS(genericeventtests::PlainListener, "TestScripts.dll", "GenericEventTests", "PlainListener")
void genericeventtests::PlainListener::Describe(aotrun::ClassBuilder<PlainListener>& builder)
{
    builder.Method<&PlainListener::OnInt>("OnInt");
}

AOTRUN_REGISTER_CLASS(genericeventtests::Listener, "TestScripts.dll", "GenericEventTests", "Listener")
void genericeventtests::Listener::Describe(aotrun::ClassBuilder<Listener>& builder)
{
    builder.Method<&Listener::OnInt>("OnInt");
    builder.Method<&Listener::OnIntText>("OnIntText");
    builder.Method<&Listener::OnFloatInt>("OnFloatInt");
    builder.Method<&Listener::OnFour>("OnFour");
    builder.Method<&Listener::OnStored>("OnStored");
    builder.Method<&Listener::NoArgs>("NoArgs");
}

namespace
{
using namespace kovraengine::Events;
using genericeventtests::Calls;
using IntTextEvent = KovraEventOf<int32_t, aotrun::String*>;
using IntTextAction = KovraActionOf<int32_t, aotrun::String*>;

genericeventtests::Listener* GenericEvents_LiveListener()
{
    GameObject* native = nullptr;
    coretests::NewGameObjectWrapper("GenericEventTarget", &native);
    auto* listener = aotrun::New<genericeventtests::Listener>();
    listener->m_CachedPtr = native;
    return listener;
}

PersistentListener* GenericEvents_Persistent(aotrun::Object* target, const char* method, int32_t mode)
{
    auto* listener = aotrun::New<PersistentListener>();
    listener->m_Target = static_cast<kovraengine::Object*>(target);
    listener->m_MethodName = aotrun::Str(method);
    listener->m_Mode = mode;
    listener->m_Arguments->m_IntArgument = 5;
    return listener;
}

void GenericEvents_First(int32_t value, aotrun::String* text)
{
    Calls().push_back("first " + std::to_string(value) + " " + CoreTest_Utf8(text));
}
void GenericEvents_Second(int32_t value, aotrun::String*)
{
    Calls().push_back("second " + std::to_string(value));
}
IntTextEvent* s_genericEventsAddingTo = nullptr;
void GenericEvents_Adder(int32_t, aotrun::String*)
{
    Calls().push_back("adder");
    s_genericEventsAddingTo->AddListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_Second>());
}
} // namespace

TEST(GenericKovraEvent, PersistentCallsFirstThenRuntimeCallsInOrderWithTheArguments)
{
    auto* event = aotrun::New<IntTextEvent>();
    event->AddListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_First>());
    event->AddListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_Second>());
    // Added after the runtime listeners but called before them.
    event->m_PersistentCalls->Add(GenericEvents_Persistent(GenericEvents_LiveListener(), "OnIntText", 0));
    Calls().clear();
    event->Invoke(3, aotrun::Str("go"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pair 3 go", "first 3 go", "second 3"}));
}

TEST(GenericKovraEvent, PersistentListenersResolveByModeAgainstTheEventSignature)
{
    struct Case
    {
        const char* method;
        int32_t mode;
        const char* call; // "" when nothing is called
    };
    const Case cases[] = {
        {"OnIntText", 0, "pair 8 x"}, // the event's own signature gets the invocation's arguments
        {"OnFloatInt", 0, ""},        // same count, other types
        {"OnInt", 0, ""},             // fewer parameters than the event
        {"NoArgs", 1, "none"},        // modes 1 to 6 ignore the invocation's arguments
        {"OnStored", 3, "stored 5"},
        {"OnStored", 4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.method << " mode " << c.mode);
        auto* event = aotrun::New<IntTextEvent>();
        event->m_PersistentCalls->Add(GenericEvents_Persistent(GenericEvents_LiveListener(), c.method, c.mode));
        Calls().clear();
        event->Invoke(8, aotrun::Str("x"));
        EXPECT_EQ(Calls(), c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
}

TEST(GenericKovraEvent, DestroyedTargetsAreSkippedAndPlainScriptTargetsAreCalled)
{
    auto* event = aotrun::New<KovraEventOf<int32_t>>();
    genericeventtests::Listener* destroyed = GenericEvents_LiveListener();
    event->m_PersistentCalls->Add(GenericEvents_Persistent(destroyed, "OnInt", 0));
    genericeventtests::Listener* runtimeTarget = GenericEvents_LiveListener();
    event->AddListener(aotrun::MakeDelegate<KovraActionOf<int32_t>, &genericeventtests::Listener::OnInt>(runtimeTarget));
    event->AddListener(aotrun::MakeDelegate<KovraActionOf<int32_t>, &genericeventtests::PlainListener::OnInt>(
        aotrun::New<genericeventtests::PlainListener>()));
    destroyed->m_CachedPtr = nullptr;
    runtimeTarget->m_CachedPtr = nullptr;
    event->AddListener(aotrun::MakeDelegateStatic<KovraActionOf<int32_t>, [](int32_t v) {
        Calls().push_back("static " + std::to_string(v));
    }>());
    Calls().clear();
    event->Invoke(4);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"plain 4", "static 4"}));
}

TEST(GenericKovraEvent, ListenersAddedDuringAnInvocationAreCalledFromTheNextOne)
{
    auto* event = aotrun::New<IntTextEvent>();
    s_genericEventsAddingTo = event;
    event->AddListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_Adder>());
    Calls().clear();
    event->Invoke(1, aotrun::Str("a"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"adder"});
    Calls().clear();
    event->Invoke(2, aotrun::Str("b"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"adder", "second 2"}));
}

TEST(GenericKovraEvent, RemoveListenerTakesEveryMatchAndRemoveAllKeepsPersistentCalls)
{
    auto* event = aotrun::New<IntTextEvent>();
    event->m_PersistentCalls->Add(GenericEvents_Persistent(GenericEvents_LiveListener(), "OnIntText", 0));
    event->AddListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_Second>());
    event->AddListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_First>());
    event->AddListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_Second>());
    event->RemoveListener(aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_Second>());
    Calls().clear();
    event->Invoke(6, aotrun::Str("y"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pair 6 y", "first 6 y"}));
    event->RemoveAllListeners();
    Calls().clear();
    event->Invoke(7, aotrun::Str("z"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"pair 7 z"});
    EXPECT_EQ(CoreTest_RaisedClass([&] { event->RemoveListener(nullptr); }), "NullReferenceException");
}

TEST(GenericKovraEvent, FourArgumentsReachRuntimeAndPersistentListeners)
{
    using FourEvent = KovraEventOf<int32_t, float, bool, aotrun::String*>;
    auto* event = aotrun::New<FourEvent>();
    genericeventtests::Listener* target = GenericEvents_LiveListener();
    event->m_PersistentCalls->Add(GenericEvents_Persistent(target, "OnFour", 0));
    event->AddListener(
        aotrun::MakeDelegate<KovraActionOf<int32_t, float, bool, aotrun::String*>, &genericeventtests::Listener::OnFour>(
            target));
    Calls().clear();
    event->Invoke(2, 1.5f, true, aotrun::Str("w"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"four 2 15 t w", "four 2 15 t w"}));
}

TEST(GenericKovraEvent, UntypedInvocationNeedsOneElementPerArgument)
{
    auto* call = aotrun::New<InvokableCallOf<int32_t, aotrun::String*>>(
        aotrun::MakeDelegateStatic<IntTextAction, &GenericEvents_First>());
    auto* args = aotrun::Array<aotrun::Object*>::New(2);
    args->Data()[0] = aotrun::BoxOf(int32_t(9));
    args->Data()[1] = aotrun::Str("q");
    Calls().clear();
    call->Invoke(args);
    EXPECT_EQ(Calls(), std::vector<std::string>{"first 9 q"});
    for (uint32_t size : {0u, 1u, 3u})
        EXPECT_EQ(CoreTest_RaisedClass([&] { call->Invoke(aotrun::Array<aotrun::Object*>::New(size)); }),
                  "ArgumentException")
            << size;
    EXPECT_EQ(CoreTest_RaisedClass([&] { call->Invoke(nullptr); }), "ArgumentException");
    EXPECT_EQ(CoreTest_RaisedClass([&] { InvokableCallOf<int32_t>::ForMethod(nullptr, nullptr); }),
              "ArgumentNullException");
}
