// Delegate creation over reflected methods: bound and static delegates call their method, and
// what cannot be bound is refused at creation. The object stack the immediate-mode GUI keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script-api/core/Application.h"
#include "script-api/core/DelegateHelpers.h"
#include "script-api/core/ObjectStack.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace delegatehelperstests
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

class Host : public aotrun::Object
{
    AOTRUN_CLASS(Host, aotrun::Object)
    int32_t m_Id = 0;
    void Ping() { Calls().push_back("ping " + std::to_string(m_Id)); }
    static void StaticPing() { Calls().push_back("static ping"); }
};

class Other : public aotrun::Object
{
    AOTRUN_CLASS(Other, aotrun::Object)
};
} // namespace delegatehelperstests

AOTRUN_REGISTER_CLASS(delegatehelperstests::Host, "TestScripts.dll", "DelegateHelperTests", "Host")
void delegatehelperstests::Host::Describe(aotrun::ClassBuilder<Host>& builder)
{
    builder.Method<&Host::Ping>("Ping");
    builder.Method<&Host::StaticPing>("StaticPing");
}
AOTRUN_REGISTER_CLASS(delegatehelperstests::Other, "TestScripts.dll", "DelegateHelperTests", "Other")
void delegatehelperstests::Other::Describe(aotrun::ClassBuilder<Other>&) {}

namespace
{
using delegatehelperstests::Calls;
using delegatehelperstests::Host;
using kovraengine::DelegateHelpers;
using kovraengine::Events::KovraAction;

aotrun::Method* DelegateHelpers_Method(const char* name)
{
    return aotrun::FindMethod(Host::StaticClass(), name, 0, 0);
}
} // namespace

TEST(DelegateHelpers, BoundAndStaticDelegatesCallTheirMethodAndReportIt)
{
    aotrun::Method* ping = DelegateHelpers_Method("Ping");
    aotrun::Method* staticPing = DelegateHelpers_Method("StaticPing");
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(staticPing, nullptr);
    auto* host = aotrun::New<Host>();
    host->m_Id = 3;
    aotrun::MulticastDelegate* bound = DelegateHelpers::CreateDelegate(ping, KovraAction::StaticClass(), host);
    aotrun::MulticastDelegate* unbound = DelegateHelpers::CreateStaticDelegate(KovraAction::StaticClass(), staticPing);
    EXPECT_EQ(aotrun::ObjectGetClass(bound), KovraAction::StaticClass());
    EXPECT_EQ(DelegateHelpers::GetMethodInfo(bound), ping);
    EXPECT_EQ(DelegateHelpers::GetMethodInfo(unbound), staticPing);
    Calls().clear();
    static_cast<KovraAction*>(bound)->Invoke();
    static_cast<KovraAction*>(unbound)->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ping 3", "static ping"}));
    // A delegate over a native entry has no script method.
    EXPECT_EQ(DelegateHelpers::GetMethodInfo(aotrun::MakeDelegateStatic<KovraAction, &Host::StaticPing>()), nullptr);
    EXPECT_EQ(CoreTest_RaisedClass([] { DelegateHelpers::GetMethodInfo(nullptr); }), "NullReferenceException");
}

TEST(DelegateHelpers, WhatCannotBeBoundIsRefusedAtCreation)
{
    aotrun::Method* ping = DelegateHelpers_Method("Ping");
    aotrun::Method* staticPing = DelegateHelpers_Method("StaticPing");
    aotrun::Object* host = aotrun::New<Host>();
    aotrun::Object* other = aotrun::New<delegatehelperstests::Other>();
    aotrun::Class* action = KovraAction::StaticClass();
    struct Case
    {
        const char* what;
        aotrun::Method* method;
        aotrun::Class* type;
        aotrun::Object* target;
        bool bound; // CreateDelegate, else CreateStaticDelegate
        const char* raised;
    };
    const Case cases[] = {
        {"instance method without a receiver", ping, action, nullptr, true, "ArgumentException"},
        {"receiver of another class", ping, action, other, true, "ArgumentException"},
        {"static method with a receiver", staticPing, action, host, true, "ArgumentException"},
        {"instance method as static", ping, action, nullptr, false, "ArgumentException"},
        {"not a delegate type", ping, Host::StaticClass(), host, true, "ArgumentException"},
        {"the delegate base itself", staticPing, aotrun::MulticastDelegate::StaticClass(), nullptr, false,
         "ArgumentException"},
        {"no type", ping, nullptr, host, true, "ArgumentNullException"},
        {"no method", nullptr, action, host, true, "ArgumentNullException"},
        {"no method, static", nullptr, action, nullptr, false, "ArgumentNullException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CoreTest_RaisedClass(
                      [&]
                      {
                          if (c.bound)
                              DelegateHelpers::CreateDelegate(c.method, c.type, c.target);
                          else
                              DelegateHelpers::CreateStaticDelegate(c.type, c.method);
                      }),
                  c.raised);
    }
}

TEST(ObjectStack, IsTheClassLibraryStackFoundUnderTheEngineName)
{
    aotrun::Class* klass = aotrun::ClassFromName(
        aotrun::DomainOpenAssembly(aotrun::GetDomain(), kovraengine::kCoreModuleAssembly), "KovraEngineInternal", "ObjectStack");
    ASSERT_EQ(klass, kovraengine::ObjectStack::StaticClass());
    EXPECT_TRUE(aotrun::ClassHasParent(klass, aotrun::Stack::StaticClass()));
    // Made the way the engine makes script objects: an empty stack with room for ten.
    aotrun::Exception* error = nullptr;
    auto* stack = static_cast<kovraengine::ObjectStack*>(aotrun::ObjectNewWithCtor(klass, &error));
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(stack->get_Count(), 0);
    EXPECT_EQ(stack->m_Array->Length(), 10u);
    aotrun::Object* first = aotrun::Str("first");
    stack->Push(first);
    stack->Push(nullptr);
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->Pop(), first);
}
