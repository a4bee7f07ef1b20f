// Registrations and bodies of the test assembly.
#include "Runtime/Scripting/Tests/TestScripts.h"

#include <cstdio>

#include "kits/aotrun/ClassLibrary/Exceptions.h"

namespace scriptingtests
{
constexpr const char* kTestAssembly = "TestScripts.dll";

AOTRUN_REGISTER_CLASS(EngineObject, "KovraEngine.CoreModule.dll", "KovraEngine", "Object")
void EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}

String* StackTraceUtility::s_CurrentTrace = nullptr;
bool StackTraceUtility::s_ExtractTraceThrows = false;
bool StackTraceUtility::s_ExtractStringThrows = false;
int StackTraceUtility::s_ExtractStringCalls = 0;

AOTRUN_REGISTER_CLASS(StackTraceUtility, "KovraEngine.dll", "KovraEngine", "StackTraceUtility")
void StackTraceUtility::Describe(aotrun::ClassBuilder<StackTraceUtility>& builder)
{
    builder.StaticField("s_CurrentTrace", &StackTraceUtility::s_CurrentTrace);
    builder.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    builder.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>(
        "ExtractStringFromExceptionInternal");
}

String* StackTraceUtility::ExtractStackTrace()
{
    if (s_ExtractTraceThrows)
        aotrun::RaiseByName("System", "InvalidOperationException", "no trace");
    return s_CurrentTrace;
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Object* exception, aotrun::Out<String*> message,
                                                           aotrun::Out<String*> stackTrace)
{
    ++s_ExtractStringCalls;
    if (s_ExtractStringThrows)
        aotrun::RaiseByName("System", "NotSupportedException", "cannot format");
    auto* e = static_cast<aotrun::Exception*>(exception);
    *message = e != nullptr ? aotrun::ExceptionGetMessage(e) : nullptr;
    *stackTrace = e != nullptr ? aotrun::ExceptionGetStackTrace(e) : nullptr;
}

AOTRUN_REGISTER_CLASS(Creature, kTestAssembly, "TestScripts", "Creature")
void Creature::Describe(aotrun::ClassBuilder<Creature>& builder)
{
    builder.Method<static_cast<int32_t (Creature::*)()>(&Creature::Speak)>("Speak");
    builder.Method<static_cast<int32_t (*)(int32_t)>(&Creature::Speak)>("Speak");
    builder.Method<&Creature::Walk>("Walk");
    builder.Method<&Creature::Count>("Count");
}

AOTRUN_REGISTER_CLASS(Dragon, kTestAssembly, "TestScripts", "Dragon")
void Dragon::Describe(aotrun::ClassBuilder<Dragon>& builder)
{
    builder.Method<static_cast<int32_t (*)(int32_t)>(&Dragon::Speak)>("Speak");
    builder.Method<static_cast<int32_t (Dragon::*)()>(&Dragon::Speak)>("Speak");
    builder.Method<static_cast<int32_t (Dragon::*)(int32_t)>(&Dragon::Fly)>("Fly");
    builder.Method<static_cast<int32_t (Dragon::*)()>(&Dragon::Fly)>("Fly");
    // A generic method definition listed before the plain method of the same name.
    builder.Method<&Dragon::Breathe>("Roar").GenericDefinition();
    builder.Method<&Dragon::Breathe>("Roar");
}

AOTRUN_REGISTER_CLASS(Outer, kTestAssembly, "TestScripts", "Outer")
void Outer::Describe(aotrun::ClassBuilder<Outer>&) {}
AOTRUN_REGISTER_CLASS(Outer::Inner, kTestAssembly, "", "Inner")
void Outer::Inner::Describe(aotrun::ClassBuilder<Outer::Inner>& builder)
{
    builder.NestedIn<Outer>();
}
AOTRUN_REGISTER_CLASS(Outer::Inner::Core, kTestAssembly, "", "Core")
void Outer::Inner::Core::Describe(aotrun::ClassBuilder<Outer::Inner::Core>& builder)
{
    builder.NestedIn<Outer::Inner>();
}

AOTRUN_REGISTER_GENERIC_DEFINITION(BoxDefinition, kTestAssembly, "TestScripts", "Box`1")

AOTRUN_REGISTER_CLASS(Point, kTestAssembly, "TestScripts", "Point")
void Point::Describe(aotrun::ClassBuilder<Point>& builder)
{
    builder.Field("x", &Point::x);
    builder.Field("y", &Point::y);
    builder.Method<&Point::Sum>("Sum");
}

AOTRUN_REGISTER_CLASS(Calculator, kTestAssembly, "TestScripts", "Calculator")
void Calculator::Describe(aotrun::ClassBuilder<Calculator>& builder)
{
    builder.Field("m_Calls", &Calculator::m_Calls);
    builder.Method<&Calculator::Zero>("Zero");
    builder.Method<&Calculator::Sum4>("Sum4");
    builder.Method<&Calculator::IsEven>("IsEven");
    builder.Method<&Calculator::DescribeAll>("Describe");
    builder.Method<&Calculator::MakeCalculator>("MakeCalculator");
    builder.Method<&Calculator::Fail>("Fail");
    builder.Method<&Calculator::Greet>("Greet");
    builder.Method<&Calculator::Twice>("Twice");
    builder.Method<&Calculator::HealthOf>("HealthOf");
}

int32_t Calculator::HealthOf(Object* target)
{
    static std::atomic<const void*> s_getHealth{nullptr};
    auto getHealth = aotrun::ResolveInternalCallCached<int32_t (*)(Object*)>(
        s_getHealth, "TestScripts.Calculator::GetHealth(Object)");
    return getHealth(target) + 1;
}

String* Calculator::DescribeAll(bool b, int32_t i, float f, double d, String* s, Object* o, Point p,
                                Array<int32_t>* a, int32_t e, int64_t l, void* ptr, uint64_t u)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%d %d %g %g %s %s (%d,%d) %u %d %lld %p %llu", b ? 1 : 0, i, double(f),
                  d, aotrun::StringToUtf8(s).c_str(), o ? aotrun::ClassGetName(o->GetClass()) : "null", p.x,
                  p.y, a ? a->Length() : 0u, e, static_cast<long long>(l), ptr,
                  static_cast<unsigned long long>(u));
    return aotrun::StringNew(text);
}

void Calculator::MakeCalculator(aotrun::Out<Object*> result)
{
    *result = aotrun::New<Calculator>();
}

int32_t Calculator::Fail(int32_t code)
{
    char text[64];
    std::snprintf(text, sizeof(text), "failure %d", code);
    aotrun::RaiseByName("System", "InvalidOperationException", text);
}

String* Calculator::Greet(String* name)
{
    return aotrun::StringNew(("Hello " + aotrun::StringToUtf8(name)).c_str());
}

AOTRUN_REGISTER_CLASS(ThingWrapper, kTestAssembly, "TestScripts", "ThingWrapper")
void ThingWrapper::Describe(aotrun::ClassBuilder<ThingWrapper>&) {}

AOTRUN_REGISTER_CLASS(TrackedState, kTestAssembly, "TestScripts", "TrackedState")
void TrackedState::Describe(aotrun::ClassBuilder<TrackedState>& builder)
{
    builder.Field("m_Handle", &TrackedState::m_Handle);
}

AOTRUN_REGISTER_CLASS(Empty, kTestAssembly, "TestScripts", "Empty")
void Empty::Describe(aotrun::ClassBuilder<Empty>&) {}
} // namespace scriptingtests

KOVRA_IMPLEMENT_OBJECT(ScriptingTestThing, -1);
KOVRA_IMPLEMENT_OBJECT(ScriptingTestChildThing, -1);
KOVRA_IMPLEMENT_OBJECT(ScriptingTestUnwrapped, -1);
KOVRA_IMPLEMENT_OBJECT(ScriptingTestSelfCreated, -1);

namespace
{
struct ScriptingTestTypesRegistrar
{
    ScriptingTestTypesRegistrar()
    {
        RegisterNativeType(ScriptingTestThing::s_Type);
        RegisterNativeType(ScriptingTestChildThing::s_Type);
        RegisterNativeType(ScriptingTestUnwrapped::s_Type);
        RegisterNativeType(ScriptingTestSelfCreated::s_Type);
    }
};
ScriptingTestTypesRegistrar s_scriptingTestTypesRegistrar;
} // namespace
