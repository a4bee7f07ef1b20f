// Yield objects that scripts' coroutines return: the base YieldInstruction, Coroutine (the handle of
// a running coroutine, a handle class owning the engine's coroutine record) and the base of yield
// objects that wait while a condition holds.
#pragma once
#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/Enumerator.h"

namespace kovraengine
{
class YieldInstruction : public aotrun::Object
{
    AOTRUN_CLASS(YieldInstruction, aotrun::Object)
};

class Coroutine : public YieldInstruction
{
    AOTRUN_CLASS(Coroutine, YieldInstruction)

    void* m_NativePtr = nullptr; // the engine's coroutine record

    // Releases the engine's record first; the base finaliser runs even when that raised.
    void Finalize() override;
    static void ReleaseCoroutine(void* nativePtr);
};

// Waits while keepWaiting holds: as an enumerator its current item is always null and moving next
// answers keepWaiting.
class WaitConditionInstruction : public aotrun::Object, public aotrun::IEnumerator
{
    AOTRUN_CLASS(WaitConditionInstruction, aotrun::Object)

    virtual bool get_keepWaiting() = 0;
    bool MoveNext() override { return get_keepWaiting(); }
    aotrun::Object* get_Current() override { return nullptr; }
    void Reset() override {}
};
} // namespace kovraengine
