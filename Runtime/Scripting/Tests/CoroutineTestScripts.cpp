// Registrations and bodies of the coroutine tests' script classes.
#include "Runtime/Scripting/Tests/CoroutineTestScripts.h"

#include "Runtime/Export/InternalCallRegistry.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"

namespace coroutinetests
{
namespace
{
constexpr const char* kCoroutineCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kCoroutineTestAssembly = "TestScripts.dll";
constexpr const char* kCoroutineTestNamespace = "CoroutineTests";

std::string s_coroutinePhase = "none";
int s_coroutineFrame = 0;
} // namespace

std::vector<std::string>& CoroutineEvents()
{
    static std::vector<std::string> s_events;
    return s_events;
}

void SetCoroutinePhase(const char* phase, int frame)
{
    s_coroutinePhase = phase;
    s_coroutineFrame = frame;
}

// --- engine stand-ins ---------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(YieldInstruction, kCoroutineCoreModule, "KovraEngine", "YieldInstruction")
void YieldInstruction::Describe(aotrun::ClassBuilder<YieldInstruction>&) {}
AOTRUN_REGISTER_CLASS(WaitForSeconds, kCoroutineCoreModule, "KovraEngine", "WaitForSeconds")
void WaitForSeconds::Describe(aotrun::ClassBuilder<WaitForSeconds>& builder)
{
    builder.Field("m_Seconds", &WaitForSeconds::m_Seconds);
}
AOTRUN_REGISTER_CLASS(WaitForFixedUpdate, kCoroutineCoreModule, "KovraEngine", "WaitForFixedUpdate")
void WaitForFixedUpdate::Describe(aotrun::ClassBuilder<WaitForFixedUpdate>&) {}
AOTRUN_REGISTER_CLASS(WaitForEndOfFrame, kCoroutineCoreModule, "KovraEngine", "WaitForEndOfFrame")
void WaitForEndOfFrame::Describe(aotrun::ClassBuilder<WaitForEndOfFrame>&) {}
AOTRUN_REGISTER_CLASS(EngineCoroutine, kCoroutineCoreModule, "KovraEngine", "Coroutine")
void EngineCoroutine::Describe(aotrun::ClassBuilder<EngineCoroutine>& builder)
{
    builder.Field("m_Ptr", &EngineCoroutine::m_Ptr);
}
AOTRUN_REGISTER_CLASS(EngineAsyncOperation, kCoroutineCoreModule, "KovraEngine", "AsyncOperation")
void EngineAsyncOperation::Describe(aotrun::ClassBuilder<EngineAsyncOperation>& builder)
{
    builder.Field("m_Ptr", &EngineAsyncOperation::m_Ptr);
}
AOTRUN_REGISTER_CLASS(SetupCoroutine, kCoroutineCoreModule, "KovraEngine", "SetupCoroutine")
void SetupCoroutine::Describe(aotrun::ClassBuilder<SetupCoroutine>& builder)
{
    builder.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
    builder.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
}
aotrun::Object* SetupCoroutine::InvokeMember(aotrun::Object* behaviour, aotrun::String* name, aotrun::Object* argument)
{
    const std::string methodName = aotrun::StringToUtf8(name);
    CoroutineEvents().push_back("InvokeMember " + methodName);
    aotrun::Method* method = aotrun::FindMethodInHierarchy(aotrun::ObjectGetClass(behaviour), methodName.c_str(), 1);
    if (method == nullptr || aotrun::MethodGetParamCount(method) != 1)
        aotrun::RaiseByName("System", "MissingMethodException", methodName.c_str());
    const aotrun::TypeRef* parameter = aotrun::MethodGetParam(method, 0);
    if (aotrun::TypeGetKind(parameter) == aotrun::TypeKind::String && argument != nullptr)
        argument = argument->ToString();
    if (aotrun::TypeGetKind(parameter) == aotrun::TypeKind::Class && argument != nullptr &&
        !aotrun::ClassHasParent(aotrun::ObjectGetClass(argument), aotrun::TypeGetClass(parameter)))
        aotrun::RaiseByName("System", "InvalidCastException", methodName.c_str());
    aotrun::Exception* exception = nullptr;
    aotrun::Object* result = aotrun::InvokeConvert(method, behaviour, &argument, 1, &exception);
    if (exception != nullptr)
        aotrun::RaiseByName("System", "InvalidCastException", methodName.c_str());
    return result;
}
void SetupCoroutine::InvokeMoveNext(aotrun::Object* enumerator, void* returnValueAddress)
{
    auto* iterator = dynamic_cast<aotrun::IEnumerator*>(enumerator);
    if (iterator == nullptr)
        aotrun::RaiseByName("System", "ArgumentException", "not an enumerator");
    *static_cast<bool*>(returnValueAddress) = iterator->MoveNext();
}

// --- test scripts --------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(SelfYielder, kCoroutineTestAssembly, kCoroutineTestNamespace, "SelfYielder")
void SelfYielder::Describe(aotrun::ClassBuilder<SelfYielder>& builder)
{
    builder.Implements<aotrun::IEnumerator>();
    builder.Method<&SelfYielder::MoveNext>("MoveNext");
    builder.Method<&SelfYielder::get_Current>("get_Current");
    builder.Method<&SelfYielder::Reset>("Reset");
}
bool SelfYielder::MoveNext()
{
    return ++m_Steps < 1000;
}

AOTRUN_REGISTER_CLASS(CoroutineRunner, kCoroutineTestAssembly, kCoroutineTestNamespace, "CoroutineRunner")
void CoroutineRunner::Describe(aotrun::ClassBuilder<CoroutineRunner>& builder)
{
    builder.Field("m_Other", &CoroutineRunner::m_Other);
    builder.Field("m_Self", &CoroutineRunner::m_Self);
    builder.Field("m_Operation", &CoroutineRunner::m_Operation);
    builder.Method<&CoroutineRunner::YieldNull>("YieldNull");
    builder.Method<&CoroutineRunner::WaitSeconds>("WaitSeconds");
    builder.Method<&CoroutineRunner::WaitFixed>("WaitFixed");
    builder.Method<&CoroutineRunner::WaitEndOfFrame>("WaitEndOfFrame");
    builder.Method<&CoroutineRunner::Outer>("Outer");
    builder.Method<&CoroutineRunner::Inner>("Inner");
    builder.Method<&CoroutineRunner::WaitOther>("WaitOther");
    builder.Method<&CoroutineRunner::YieldOwnCoroutine>("YieldOwnCoroutine");
    builder.Method<&CoroutineRunner::WaitOperation>("WaitOperation");
    builder.Method<&CoroutineRunner::Throws>("Throws");
    builder.Method<&CoroutineRunner::StopsItself>("StopsItself");
    builder.Method<&CoroutineRunner::Finishes>("Finishes");
    builder.Method<&CoroutineRunner::WithArgument>("WithArgument");
    builder.Method<&CoroutineRunner::NotACoroutine>("NotACoroutine");
}

void CoroutineRunner::Record(const char* what)
{
    CoroutineEvents().push_back(std::string(what) + "@" + s_coroutinePhase + "#" + std::to_string(s_coroutineFrame));
}

aotrun::Generator CoroutineRunner::YieldNull()
{
    Record("a");
    co_yield nullptr;
    Record("b");
    co_yield nullptr;
    Record("c");
}

aotrun::Generator CoroutineRunner::WaitSeconds(float seconds)
{
    Record("wait");
    WaitForSeconds* wait = aotrun::New<WaitForSeconds>();
    wait->m_Seconds = seconds;
    co_yield wait;
    Record("waited");
}

aotrun::Generator CoroutineRunner::WaitFixed()
{
    Record("fixed");
    co_yield aotrun::New<WaitForFixedUpdate>();
    Record("fixed done");
}

aotrun::Generator CoroutineRunner::WaitEndOfFrame()
{
    Record("eof");
    co_yield aotrun::New<WaitForEndOfFrame>();
    Record("eof done");
}

aotrun::Generator CoroutineRunner::Outer()
{
    Record("outer");
    co_yield Inner();
    Record("outer done");
}

aotrun::Generator CoroutineRunner::Inner()
{
    Record("inner");
    co_yield nullptr;
    Record("inner done");
}

aotrun::Generator CoroutineRunner::WaitOther()
{
    Record("waiter");
    co_yield m_Other;
    Record("waiter done");
}

aotrun::Generator CoroutineRunner::YieldOwnCoroutine()
{
    Record("self");
    co_yield nullptr;
    co_yield m_Self;
    Record("self done");
}

aotrun::Generator CoroutineRunner::WaitOperation()
{
    Record("op");
    co_yield m_Operation;
    Record("op done");
}

aotrun::Generator CoroutineRunner::Throws()
{
    Record("throws");
    co_yield nullptr;
    aotrun::RaiseByName("System", "InvalidOperationException", "coroutine failure");
    Record("after throw");
}

aotrun::Generator CoroutineRunner::StopsItself()
{
    Record("stopper");
    typedef void (*StopByName)(aotrun::Object*, aotrun::String*);
    auto stop = reinterpret_cast<StopByName>(ResolveInternalCall("KovraEngine.ScriptBehaviour::StopCoroutine"));
    if (stop != nullptr)
        stop(this, aotrun::StringNew("StopsItself"));
    co_yield nullptr;
    Record("stopper resumed");
}

aotrun::Generator CoroutineRunner::Finishes()
{
    Record("finishes");
    co_return;
}

aotrun::Generator CoroutineRunner::WithArgument(aotrun::Object* argument)
{
    Record(argument != nullptr ? "arg set" : "arg null");
    co_yield nullptr;
    Record("arg done");
}

int32_t CoroutineRunner::NotACoroutine()
{
    Record("plain");
    return 7;
}

aotrun::Object* CallStartCoroutineManaged2(aotrun::Object* self, aotrun::Object* enumerator)
{
    typedef aotrun::Object* (*Start)(aotrun::Object*, aotrun::Object*);
    auto start = reinterpret_cast<Start>(ResolveInternalCall("KovraEngine.ScriptBehaviour::StartCoroutineManaged2"));
    return start != nullptr ? start(self, enumerator) : nullptr;
}
} // namespace coroutinetests
