// Engine-to-script calls: every argument kind reaches the script method as it was added, copies of
// an argument block carry their own values, and an exception thrown by the script comes back
// through the out-variable and is logged once with the context object, never unwinding native code.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/TestScripts.h"

namespace scriptingtests
{
namespace
{
ScriptingMethodPtr InvocationTests_Method(const char* name)
{
    return ScriptingFindMethodByName(Calculator::StaticClass(), name);
}

std::string InvocationTests_Text(ScriptingStringPtr string)
{
    const core::string text = ScriptingStringToCoreString(string);
    return std::string(text.c_str(), text.size());
}

// Every kind from 0 to 11 in one call, in the order Calculator.Describe takes them.
void InvocationTests_AddAllKinds(ManagedArguments& arguments, Point& point, ScriptingArrayPtr array,
                                 ScriptingObjectPtr object)
{
    arguments.AddBool(true);
    arguments.AddInt(-7);
    arguments.AddFloat(2.5f);
    arguments.AddDouble(0.125);
    arguments.AddString("text");
    arguments.AddObject(object);
    arguments.AddStruct(&point);
    arguments.AddArray(array);
    arguments.AddEnum(3);
    arguments.AddInt64(-5000000000LL);
    arguments.AddIntPtr(reinterpret_cast<void*>(0x1234));
    arguments.AddUInt64(18000000000000000000ULL);
}

const char* const kInvocationTestsAllKinds = "1 -7 2.5 0.125 text Calculator (5,6) 3 3 -5000000000 0x1234 "
                                             "18000000000000000000";
} // namespace

TEST(ManagedInvocation, EveryArgumentKindReachesTheScriptMethod)
{
    Point point;
    point.x = 5;
    point.y = 6;
    ScriptingArrayPtr array = ScriptingArrayNew(aotrun::ClassOf<int32_t>(), 4, 3);
    ManagedInvocation invocation(InvocationTests_Method("Describe"));
    InvocationTests_AddAllKinds(invocation, point, array, ScriptingObjectNew(Calculator::StaticClass()));
    ASSERT_EQ(invocation.GetCount(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(int(invocation.GetKind(i)), i) << i;
    EXPECT_EQ(InvocationTests_Text(invocation.InvokeString()), kInvocationTestsAllKinds);

    // Kind 12: the method writes the caller's variable.
    ScriptingObjectPtr made = nullptr;
    ManagedInvocation out(InvocationTests_Method("MakeCalculator"));
    out.AddOutObject(&made);
    EXPECT_EQ(int(out.GetKind(0)), 12);
    EXPECT_EQ(out.Invoke(), nullptr); // void
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(made), Calculator::StaticClass());
}

TEST(ManagedInvocation, CopiesCarryTheirOwnValuesAndSharedPointers)
{
    Point point;
    point.x = 5;
    point.y = 6;
    ScriptingArrayPtr array = ScriptingArrayNew(aotrun::ClassOf<int32_t>(), 4, 3);
    ManagedArguments* source = new ManagedArguments();
    InvocationTests_AddAllKinds(*source, point, array, ScriptingObjectNew(Calculator::StaticClass()));
    ManagedInvocation invocation(InvocationTests_Method("Describe"));
    static_cast<ManagedArguments&>(invocation) = *source;
    const ManagedArguments copy(*source);
    // The source's slots are gone: copies must not point into them.
    std::memset(static_cast<void*>(source), 0xAB, sizeof(*source));
    delete source;
    for (int i = 0; i < copy.GetCount(); ++i)
    {
        const bool byValue = i <= 3 || i >= 8;
        const void* pointer = copy.GetArgumentPointers()[i];
        if (byValue)
        {
            EXPECT_TRUE(pointer >= static_cast<const void*>(&copy) &&
                        pointer < static_cast<const void*>(&copy + 1))
                << i;
        }
    }
    EXPECT_EQ(copy.GetArgumentPointers()[6], &point);
    EXPECT_EQ(copy.GetArgumentPointers()[7], array);
    EXPECT_EQ(InvocationTests_Text(invocation.InvokeString()), kInvocationTestsAllKinds);
}

TEST(ManagedInvocation, ZeroAndFourArgumentsAndTypedResults)
{
    ScriptingObjectPtr calculator = ScriptingObjectNew(Calculator::StaticClass());
    ManagedInvocation zero(calculator, "Zero");
    EXPECT_EQ(zero.InvokeInt(), 0);
    ManagedInvocation sum(calculator, InvocationTests_Method("Sum4"));
    sum.AddInt(1);
    sum.AddInt(20);
    sum.AddInt(300);
    sum.AddInt(4000);
    EXPECT_EQ(sum.InvokeInt(), 4321);
    EXPECT_EQ(static_cast<Calculator*>(calculator)->m_Calls, 2);

    ManagedInvocation even(Calculator::StaticClass(), "IsEven");
    even.AddInt(42);
    EXPECT_TRUE(even.InvokeBool());
    ManagedInvocation odd(Calculator::StaticClass(), "IsEven");
    odd.AddInt(41);
    EXPECT_FALSE(odd.InvokeBool());

    ManagedInvocation greet(Calculator::StaticClass(), "Greet");
    greet.AddString("Kovra");
    EXPECT_EQ(InvocationTests_Text(greet.InvokeString()), "Hello Kovra");

    ManagedInvocation missing(calculator, "NoSuchMethod");
    EXPECT_EQ(missing.m_Method, nullptr);
}

TEST(ManagedInvocation, ConvertingInvocationUnboxesValueArguments)
{
    ManagedInvocation twice(Calculator::StaticClass(), "Twice");
    const int32_t value = 21;
    twice.AddObject(aotrun::Box(aotrun::ClassOf<int32_t>(), &value));
    ScriptingObjectPtr result = twice.Invoke(nullptr, true);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(result)), 42);

    // A value of the wrong class is the runtime's argument exception, handed back.
    ManagedInvocation wrong(Calculator::StaticClass(), "Twice");
    wrong.AddObject(ScriptingStringNew("21"));
    wrong.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(wrong.Invoke(&exception, true), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "ArgumentException");
}

TEST(ManagedInvocation, ArgumentCountChecksAndAdjustment)
{
    ScopedLogCapture log;
    ScriptingObjectPtr calculator = ScriptingObjectNew(Calculator::StaticClass());
    ManagedInvocation extra(calculator, "Zero");
    extra.AddInt(1);
    extra.AddInt(2);
    EXPECT_EQ(extra.InvokeChecked(nullptr), nullptr); // count mismatch: silent
    EXPECT_EQ(static_cast<Calculator*>(calculator)->m_Calls, 0);
    extra.AdjustArgumentCount();
    EXPECT_EQ(extra.GetCount(), 0);
    ScriptingObjectPtr result = extra.InvokeChecked(nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(static_cast<Calculator*>(calculator)->m_Calls, 1);
    EXPECT_EQ(log.Count(), 0u);

    ManagedInvocation none(calculator, "Missing");
    EXPECT_EQ(none.InvokeChecked(nullptr), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].message, "Failed to call function because it was null");

    // Too few arguments would have the runtime read values that are not there: refused.
    ManagedInvocation tooFew(calculator, InvocationTests_Method("Sum4"));
    tooFew.AddInt(1);
    EXPECT_EQ(tooFew.Invoke(), nullptr);
    EXPECT_EQ(static_cast<Calculator*>(calculator)->m_Calls, 1);
    EXPECT_EQ(log.Count(), 2u);

    // A thirteenth argument is refused instead of written past the block.
    ManagedArguments full;
    for (int i = 0; i < ManagedArguments::kMaxArguments + 1; ++i)
        full.AddInt(i);
    EXPECT_EQ(full.GetCount(), ManagedArguments::kMaxArguments);
    EXPECT_EQ(log.Count(), 3u);
}

TEST(ManagedInvocation, ThrowingMethodReturnsNullHandsTheExceptionBackAndLogsOnce)
{
    ScopedLogCapture log;
    ScriptingTestThing* context = CreateScriptingTestObject<ScriptingTestThing>();
    for (bool logging : {true, false})
    {
        SCOPED_TRACE(logging);
        log.Clear();
        ManagedInvocation fail(Calculator::StaticClass(), "Fail");
        fail.AddInt(17);
        fail.m_ContextInstanceID = context->GetInstanceID();
        fail.m_LogException = logging;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(fail.Invoke(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "InvalidOperationException");
        ASSERT_EQ(log.Count(), logging ? 1u : 0u);
        if (logging)
        {
            const CapturedLogRecord record = log.Records()[0];
            EXPECT_EQ(record.instanceID, context->GetInstanceID());
            EXPECT_EQ(LogTypeFromMode(record.mode), kLogTypeException);
        }
        // The typed forms answer their neutral values.
        ManagedInvocation failInt(Calculator::StaticClass(), "Fail");
        failInt.AddInt(1);
        failInt.m_LogException = false;
        EXPECT_EQ(failInt.InvokeInt(&exception), 0);
        EXPECT_NE(exception, nullptr);
    }
    DestroyObjectCore(context);
}
} // namespace scriptingtests
