// The invoke boundary: every argument kind the backend passes, boxed results, value-type
// receivers, the converting invoke, object creation with and without the script constructor,
// and script exceptions coming back through the out-parameter with class, message and trace.
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/Tests/TestClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testgame
{
class FrameProbe;
namespace
{
aotrun::Method* PlayerMethod(const char* name)
{
    aotrun::Method* method = aotrun::FindMethod(Player::StaticClass(), name, -1, 0);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

std::string ClassNameOf(aotrun::Object* object)
{
    return object ? std::string(aotrun::ClassGetNamespace(object->GetClass())) + "." +
                        aotrun::ClassGetName(object->GetClass())
                  : "null";
}
} // namespace

// Records the running script frames from inside a nested invoke.
class FrameProbe : public aotrun::Object
{
    AOTRUN_CLASS(FrameProbe, aotrun::Object)
    static std::vector<std::string> s_Seen;
    static void Outer(int32_t depth);
    static void Inner(bool fail);
};
std::vector<std::string> FrameProbe::s_Seen;

TEST(AotrunInvoke, EveryArgumentKind)
{
    // Kinds: bool, int, float, double, string, object, struct, array, enum, int64, IntPtr, uint64.
    bool b = true;
    int32_t i = -42;
    float f = 1.5f;
    double d = 2.25;
    String* s = aotrun::StringNew("h\xC3\xA9llo");
    Object* o = aotrun::New<Counter>();
    Vec2 v{3, 4};
    auto* a = Array<int32_t>::New(5);
    Team t = Team::Blue;
    int64_t l = -(int64_t(1) << 40);
    void* p = reinterpret_cast<void*>(uintptr_t(0x1234));
    uint64_t u = ~uint64_t(0);
    void* args[] = {&b, &i, &f, &d, s, o, &v, a, &t, &l, &p, &u};
    aotrun::Exception* error = nullptr;
    aotrun::Object* result = aotrun::Invoke(PlayerMethod("Describe12"), nullptr, args, &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(aotrun::StringToUtf8(static_cast<String*>(result)),
              "1|-42|1.50|2.250|h\xC3\xA9llo|Counter|3.0,4.0|5|2|-1099511627776|0x1234|18446744073709551615");
}

TEST(AotrunInvoke, OutAndRefArgumentsAndBoxedResults)
{
    Object* actor = nullptr;
    int32_t counter = 7;
    void* args[] = {aotrun::Str("scout"), &actor, &counter};
    aotrun::Exception* error = nullptr;
    EXPECT_EQ(aotrun::Invoke(PlayerMethod("MakeActor"), nullptr, args, &error), nullptr);
    ASSERT_EQ(error, nullptr);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetClass(), Actor::StaticClass());
    EXPECT_EQ(aotrun::StringToUtf8(static_cast<Actor*>(actor)->m_Name), "scout");
    EXPECT_EQ(counter, 8);

    int32_t value = 6;
    void* evenArgs[] = {&value};
    aotrun::Object* boxed = aotrun::Invoke(PlayerMethod("IsEven"), nullptr, evenArgs, &error);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->GetClass(), aotrun::ClassOf<bool>());
    EXPECT_TRUE(*static_cast<bool*>(aotrun::ObjectUnbox(boxed)));

    float x = 1, y = -2;
    void* vecArgs[] = {&x, &y};
    aotrun::Object* vec = aotrun::Invoke(PlayerMethod("MakeVec"), nullptr, vecArgs, &error);
    ASSERT_NE(vec, nullptr);
    EXPECT_EQ(vec->GetClass(), Vec2::StaticClass());
    EXPECT_EQ(aotrun::Unbox<Vec2>(vec).y, -2.0f);

    // A value-type method: the receiver is the boxed value, `this` is its data at +16.
    Vec2 other{2, 3};
    void* dotArgs[] = {&other};
    aotrun::Object* dot =
        aotrun::Invoke(aotrun::FindMethod(Vec2::StaticClass(), "Dot", 1, 0), vec, dotArgs, &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(aotrun::Unbox<float>(dot), 1 * 2 + -2 * 3);
}

TEST(AotrunInvoke, VirtualDispatchAndConvertingInvoke)
{
    Player* player = aotrun::New<Player>();
    aotrun::Exception* error = nullptr;
    aotrun::Method* actorScore = aotrun::FindMethod(Actor::StaticClass(), "Score", 0, 0);
    EXPECT_EQ(aotrun::Unbox<int32_t>(aotrun::Invoke(actorScore, player, nullptr, &error)), 200);

    aotrun::Method* take = aotrun::FindMethod(IDamageable::StaticClass(), "TakeDamage", 1, 0);
    aotrun::Object* convertedArgs[] = {aotrun::BoxOf<int32_t>(30)};
    EXPECT_EQ(aotrun::Unbox<int32_t>(aotrun::InvokeConvert(take, player, convertedArgs, 1, &error)), 70);
    ASSERT_EQ(error, nullptr);

    aotrun::Object* wrongArgs[] = {aotrun::BoxOf<float>(1.0f)};
    EXPECT_EQ(aotrun::InvokeConvert(take, player, wrongArgs, 1, &error), nullptr);
    EXPECT_EQ(ClassNameOf(error), "System.ArgumentException");
    EXPECT_EQ(aotrun::InvokeConvert(take, player, convertedArgs, 2, &error), nullptr);
    EXPECT_EQ(ClassNameOf(error), "System.ArgumentException");
}

TEST(AotrunInvoke, ObjectCreationWithAndWithoutScriptConstructor)
{
    Object* plain = aotrun::ObjectNew(Player::StaticClass());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<Player*>(plain)->m_Health, 100); // C++ field initialisers only
    aotrun::Exception* error = nullptr;
    Object* constructed = aotrun::ObjectNewWithCtor(Player::StaticClass(), &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(static_cast<Player*>(constructed)->m_Health, 500); // then the ".ctor"

    // Creation never raises: classes that cannot be instantiated give null.
    EXPECT_EQ(aotrun::ObjectNew(IDamageable::StaticClass()), nullptr);
    EXPECT_EQ(aotrun::ObjectNew(String::StaticClass()), nullptr);
    EXPECT_EQ(
        aotrun::ObjectNew(aotrun::ClassFromName(aotrun::GetCorlib(), "System.Collections.Generic", "List`1")),
        nullptr);
    EXPECT_EQ(aotrun::ObjectNew(nullptr), nullptr);
    Object* boxedVec = aotrun::ObjectNew(Vec2::StaticClass());
    ASSERT_NE(boxedVec, nullptr);
    EXPECT_EQ(aotrun::Unbox<Vec2>(boxedVec).x, 0.0f);
}

TEST(AotrunInvoke, ScriptExceptionComesBackWithClassMessageAndTrace)
{
    Player* player = aotrun::New<Player>();
    void* args[] = {aotrun::Str("out of fuel")};
    aotrun::Exception* error = nullptr;
    EXPECT_EQ(aotrun::Invoke(PlayerMethod("Explode"), player, args, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(ClassNameOf(error), "System.ArgumentException");
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::ExceptionGetMessage(error)), "out of fuel");
    EXPECT_EQ(aotrun::StringToUtf8(static_cast<aotrun::ArgumentException*>(error)->m_ParamName), "reason");
    std::string trace = aotrun::StringToUtf8(aotrun::ExceptionGetStackTrace(error));
    EXPECT_NE(trace.find("at testgame.Player.Explode (aotrun::String*) [0x00000] in "), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("TestClasses.cpp:"), std::string::npos) << trace;
    EXPECT_NE(trace.find("at TestGame.Player.Explode (System.String) [0x00000] in <filename unknown>:0"),
              std::string::npos)
        << trace;
}

TEST(AotrunInvoke, FailuresThatAreNotScriptExceptionsStillComeBackAsExceptions)
{
    struct FailureCase
    {
        const char* method;
        bool withReceiver;
        const char* expectedClass;
        const char* message;
        const char* trace; // a raise by the runtime itself starts at the script frame, naming no file
    };
    const FailureCase cases[] = {
        {"ThrowNative", false, "System.Exception", "native failure", ""},
        {"Score", false, "System.NullReferenceException",
         "Object reference not set to an instance of an object.",
         "at TestGame.Player.Score () [0x00000] in <filename unknown>:0\n"},
        {"TakeDamage", true, "System.InvalidCastException",
         "The receiver is not an instance of the method's class.",
         "at TestGame.Player.TakeDamage (System.Int32) [0x00000] in <filename unknown>:0\n"},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.method);
        aotrun::Exception* error = nullptr;
        int32_t amount = 1;
        void* args[] = {&amount};
        // A Counter is no Player: invoking a Player method on it must not run.
        EXPECT_EQ(aotrun::Invoke(PlayerMethod(c.method), c.withReceiver ? aotrun::New<Counter>() : nullptr,
                                 args, &error),
                  nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(ClassNameOf(error), c.expectedClass);
        EXPECT_EQ(aotrun::StringToUtf8(error->m_Message), c.message);
        EXPECT_EQ(aotrun::StringToUtf8(aotrun::ExceptionGetStackTrace(error)), c.trace);
    }
}

TEST(AotrunInvoke, ExceptionInsideCoroutineComesOutOfMoveNext)
{
    Player* player = aotrun::New<Player>();
    aotrun::Exception* error = nullptr;
    aotrun::Object* enumerator = aotrun::Invoke(PlayerMethod("Failing"), player, nullptr, &error);
    ASSERT_NE(enumerator, nullptr);
    aotrun::Method* moveNext = aotrun::ObjectGetVirtualMethod(
        enumerator, aotrun::FindMethod(aotrun::IEnumerator::StaticClass(), "MoveNext", 0, 0));
    EXPECT_TRUE(aotrun::Unbox<bool>(aotrun::Invoke(moveNext, enumerator, nullptr, &error)));
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(aotrun::Invoke(moveNext, enumerator, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(ClassNameOf(error), "System.InvalidOperationException");
    EXPECT_EQ(aotrun::StringToUtf8(error->m_Message), "patrol failed");
    EXPECT_NE(aotrun::StringToUtf8(error->m_StackTrace).find("GeneratorEnumerator.MoveNext"),
              std::string::npos);
    // Finished: further steps report the end instead of resuming a dead body.
    EXPECT_FALSE(aotrun::Unbox<bool>(aotrun::Invoke(moveNext, enumerator, nullptr, &error)));
}

TEST(AotrunInvoke, ExceptionsCreatedByName)
{
    struct NameCase
    {
        const char* image;
        const char* ns;
        const char* name;
        bool exists;
    };
    const NameCase cases[] = {
        {nullptr, "System", "ArgumentException", true},
        {nullptr, "System", "ArgumentNullException", true},
        {nullptr, "System", "NullReferenceException", true},
        {nullptr, "System", "InvalidOperationException", true},
        {nullptr, "System", "IndexOutOfRangeException", true},
        {nullptr, "System", "MissingMethodException", true},
        {nullptr, "System", "OverflowException", true},
        {"KovraEngine.CoreModule.dll", "KovraEngine", "KovraException", true},
        {nullptr, "System", "String", false}, // not an exception class
        {nullptr, "System", "NoSuchException", false},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        aotrun::Exception* e = aotrun::CreateException(c.image, c.ns, c.name, "text");
        ASSERT_EQ(e != nullptr, c.exists);
        if (e)
        {
            EXPECT_STREQ(aotrun::ClassGetName(e->GetClass()), c.name);
            EXPECT_EQ(aotrun::StringToUtf8(e->m_Message), "text");
        }
    }
    std::string longMessage(9000, 'x');
    aotrun::Exception* truncated =
        aotrun::CreateException(nullptr, "System", "ArgumentException", longMessage.c_str());
    EXPECT_EQ(aotrun::StringGetLength(truncated->m_Message), 5119);
    auto* kovra = static_cast<aotrun::KovraException*>(
        aotrun::CreateException("KovraEngine.CoreModule.dll", "KovraEngine", "KovraException", nullptr));
    EXPECT_EQ(uint32_t(kovra->m_HResult), 0x80004003u);
    auto* nullArg = static_cast<aotrun::ArgumentException*>(aotrun::CreateArgumentNullException("target"));
    EXPECT_EQ(aotrun::StringToUtf8(nullArg->m_ParamName), "target");
}

TEST(AotrunInvoke, InternalCallsResolveByFullNameThenByNameBeforeParameters)
{
    static int s_short = 1, s_full = 2;
    aotrun::RegisterInternalCall("TestGame.Probe::Get", &s_short);
    aotrun::RegisterInternalCall("TestGame.Probe::Get(System.Int32)", &s_full);
    struct ResolveCase
    {
        const char* signature;
        const void* expected;
    };
    const ResolveCase cases[] = {
        {"TestGame.Probe::Get(System.Int32)", &s_full},
        {"TestGame.Probe::Get(System.Single)", &s_short},
        {"TestGame.Probe::Get", &s_short},
        {"TestGame.Probe::Set(System.Int32)", nullptr},
        {"TestGame.Probe::Ge", nullptr},
    };
    for (const ResolveCase& c : cases)
    {
        SCOPED_TRACE(c.signature);
        EXPECT_EQ(aotrun::ResolveInternalCall(c.signature), c.expected);
    }
    try
    {
        aotrun::ResolveInternalCallOrRaise("TestGame.Probe::Set(System.Int32)");
        ADD_FAILURE() << "a missing internal call must raise";
    }
    catch (const aotrun::ScriptException& e)
    {
        ASSERT_NE(e.As<aotrun::MissingMethodException>(), nullptr);
        EXPECT_EQ(aotrun::StringToUtf8(e.Get()->m_Message), "TestGame.Probe::Set(System.Int32)");
    }
}
} // namespace testgame

AOTRUN_REGISTER_CLASS(testgame::FrameProbe, "TestGame.dll", "TestGame", "FrameProbe")
void testgame::FrameProbe::Describe(aotrun::ClassBuilder<FrameProbe>& builder)
{
    builder.Method<&FrameProbe::Outer>("Outer");
    builder.Method<&FrameProbe::Inner>("Inner");
}

void testgame::FrameProbe::Inner(bool fail)
{
    s_Seen.clear();
    for (uint32_t i = 0; i < aotrun::CurrentFrameCount(); ++i)
        s_Seen.push_back(aotrun::MethodGetName(aotrun::CurrentFrameMethod(i)));
    EXPECT_EQ(aotrun::CurrentFrameMethod(aotrun::CurrentFrameCount()), nullptr);
    if (fail)
        aotrun::RaiseByName("System", "InvalidOperationException", "inner failed");
}

void testgame::FrameProbe::Outer(int32_t mode)
{
    bool fail = mode != 0;
    void* args[] = {&fail};
    aotrun::Exception* error = nullptr;
    aotrun::Invoke(aotrun::FindMethod(StaticClass(), "Inner", 1, 0), nullptr, args, &error);
    EXPECT_EQ(error != nullptr, fail);
    // The failed frame is gone from the record once its exception came back.
    EXPECT_EQ(aotrun::CurrentFrameCount(), 1u);
    EXPECT_STREQ(aotrun::MethodGetName(aotrun::CurrentFrameMethod(0)), "Outer");
}

TEST(AotrunInvoke, RunningFramesAreReadInnermostFirstAndDroppedOnReturnOrRaise)
{
    ASSERT_EQ(aotrun::CurrentFrameCount(), 0u);
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        testgame::FrameProbe::s_Seen.clear();
        void* args[] = {&mode};
        aotrun::Exception* error = nullptr;
        aotrun::Invoke(aotrun::FindMethod(testgame::FrameProbe::StaticClass(), "Outer", 1, 0), nullptr, args, &error);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(testgame::FrameProbe::s_Seen, (std::vector<std::string>{"Inner", "Outer"}));
        EXPECT_EQ(aotrun::CurrentFrameCount(), 0u);
        EXPECT_EQ(aotrun::CurrentFrameMethod(0), nullptr);
    }
}
