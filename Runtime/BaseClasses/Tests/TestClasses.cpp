// Registration of the test classes, their required-component pair and message handlers.
#include "Runtime/BaseClasses/Tests/TestClasses.h"

KOVRA_IMPLEMENT_OBJECT(TestComponent, -1);
KOVRA_IMPLEMENT_OBJECT(DerivedTestComponent, -1);
KOVRA_IMPLEMENT_OBJECT(NeedsTestComponent, -1);
KOVRA_IMPLEMENT_OBJECT(TestBehaviour, -1);
KOVRA_IMPLEMENT_OBJECT(ReferencingTestComponent, -1);

EngineMessage kTestMessage("OnTestMessage", kSendToScripts);
EngineMessage kTestMaskedMessage("OnTestMaskedMessage", kHasSupportedMessageBit);
EngineMessage kTestEnabledOnlyMessage("OnTestEnabledOnly", kDontSendToDisabled);

std::vector<std::string>& TestMessageLog()
{
    static std::vector<std::string> s_log;
    return s_log;
}

namespace
{
void TestClasses_LogHandler(void* receiver, const EngineMessage&, MessageData&)
{
    Object* o = static_cast<Object*>(receiver);
    TestMessageLog().push_back(std::string(o->GetRuntimeType()->className) + ":" +
                               std::to_string(o->GetInstanceID()));
}

struct TestClassesRegistrar
{
    TestClassesRegistrar()
    {
        RegisterNativeType(TestComponent::s_Type);
        RegisterNativeType(DerivedTestComponent::s_Type);
        RegisterNativeType(NeedsTestComponent::s_Type);
        RegisterNativeType(TestBehaviour::s_Type);
        RegisterNativeType(ReferencingTestComponent::s_Type);
        static const RequiredComponentPair pairs[] = {{&NeedsTestComponent::s_Type, &TestComponent::s_Type},
                                                      {&NeedsTestComponent::s_Type, &TestComponent::s_Type}};
        AddRequiredComponentPairs(pairs, 2);
        MessageHandlerTable& table = GetMessageHandlerTable();
        // Registered on the base: serves DerivedTestComponent too.
        table.RegisterHandler(&TestComponent::s_Type, kTestMessage, TestClasses_LogHandler);
        table.RegisterHandler(&TestComponent::s_Type, kTestMaskedMessage, TestClasses_LogHandler);
        table.RegisterHandler(&TestBehaviour::s_Type, kTestMessage, TestClasses_LogHandler);
        table.RegisterHandler(&TestBehaviour::s_Type, kTestEnabledOnlyMessage, TestClasses_LogHandler);
    }
};
TestClassesRegistrar s_testClassesRegistrar;
} // namespace
