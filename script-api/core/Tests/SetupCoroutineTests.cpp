// The engine's entries for coroutine steps and calls by name.
#include <gtest/gtest.h>

#include "kits/aotrun/ClassLibrary/Enumerator.h"
#include "script-api/core/SetupCoroutine.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace setuptests
{
class Target : public aotrun::Object
{
    AOTRUN_CLASS(Target, aotrun::Object)
    int32_t m_Sum = 0;
    int32_t Add(int32_t value) { return m_Sum += value; }
    void Reset() { m_Sum = 0; }
    aotrun::Generator Steps()
    {
        co_yield nullptr;
        co_yield nullptr;
    }
};
} // namespace setuptests

AOTRUN_REGISTER_CLASS(setuptests::Target, "TestScripts.dll", "SetupTests", "Target")
void setuptests::Target::Describe(aotrun::ClassBuilder<Target>& builder)
{
    builder.Method<&Target::Add>("Add");
    builder.Method<&Target::Reset>("Reset");
    builder.Method<&Target::Steps>("Steps");
}

TEST(SetupCoroutine, InvokeMoveNextStoresEachStepAsAByte)
{
    auto* target = aotrun::New<setuptests::Target>();
    aotrun::IEnumerator* steps = target->Steps();
    unsigned char results[3] = {0xAA, 0xAA, 0xAA};
    for (unsigned char& result : results)
        kovraengine::SetupCoroutine::InvokeMoveNext(steps, reinterpret_cast<intptr_t>(&result));
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(CoreTest_RaisedClass([&] { kovraengine::SetupCoroutine::InvokeMoveNext(steps, 0); }), "ArgumentException");
    bool unused = false;
    EXPECT_EQ(CoreTest_RaisedClass(
                  [&] { kovraengine::SetupCoroutine::InvokeMoveNext(nullptr, reinterpret_cast<intptr_t>(&unused)); }),
              "NullReferenceException");
}

TEST(SetupCoroutine, InvokeMemberCallsByNameWithTheConvertedArgument)
{
    auto* target = aotrun::New<setuptests::Target>();
    aotrun::Object* result = kovraengine::SetupCoroutine::InvokeMember(target, aotrun::Str("Add"), aotrun::BoxOf(int32_t(5)));
    EXPECT_EQ(aotrun::Unbox<int32_t>(result), 5);
    EXPECT_EQ(target->m_Sum, 5);
    kovraengine::SetupCoroutine::InvokeMember(target, aotrun::Str("Reset"), nullptr);
    EXPECT_EQ(target->m_Sum, 0);
    EXPECT_EQ(CoreTest_RaisedClass(
                  [&] { kovraengine::SetupCoroutine::InvokeMember(target, aotrun::Str("Missing"), nullptr); }),
              "MissingMethodException");
    // An argument for a method that takes none: no such overload.
    EXPECT_EQ(CoreTest_RaisedClass([&]
                                   { kovraengine::SetupCoroutine::InvokeMember(target, aotrun::Str("Reset"), aotrun::BoxOf(1)); }),
              "MissingMethodException");
}
