// The yield objects' registration and the coroutine handle's release.
#include "script-api/core/Coroutine.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_CLASS(kovraengine::YieldInstruction, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "YieldInstruction")
AOTRUN_REGISTER_CLASS(kovraengine::Coroutine, kovraengine::kCoreModuleAssembly, "KovraEngine", "Coroutine")
AOTRUN_REGISTER_CLASS(kovraengine::WaitConditionInstruction, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "WaitConditionInstruction")

void kovraengine::YieldInstruction::Describe(aotrun::ClassBuilder<YieldInstruction>&) {}

void kovraengine::Coroutine::Describe(aotrun::ClassBuilder<Coroutine>& builder)
{
    builder.Finalizer();
    builder.Field("m_NativePtr", &Coroutine::m_NativePtr, aotrun::kFieldPrivate);
    builder.Method<&Coroutine::ReleaseCoroutine>("ReleaseCoroutine");
}

void kovraengine::Coroutine::ReleaseCoroutine(void* nativePtr)
{
    using Fn = void (*)(void*);
    KOVRA_ICALL(Fn, "KovraEngine.Coroutine::ReleaseCoroutine(System.IntPtr)")(nativePtr);
}

void kovraengine::Coroutine::Finalize()
{
    try
    {
        ReleaseCoroutine(m_NativePtr);
    }
    catch (const aotrun::ScriptException&)
    {
        // A finaliser has nobody to report to; the base finaliser still runs.
    }
    YieldInstruction::Finalize();
}

void kovraengine::WaitConditionInstruction::Describe(aotrun::ClassBuilder<WaitConditionInstruction>& builder)
{
    builder.Implements<aotrun::IEnumerator>();
    builder.Method<&WaitConditionInstruction::get_keepWaiting>("get_keepWaiting");
    builder.Method<&WaitConditionInstruction::MoveNext>("MoveNext");
    builder.Method<&WaitConditionInstruction::get_Current>("get_Current");
    builder.Method<&WaitConditionInstruction::Reset>("Reset");
}
