// Script-side wrappers of internal calls. A wrapper names its native function by the full name with
// the parameter list ("KovraEngine.Transform::get_position_Injected(KovraEngine.Vector3&)") and
// keeps the resolved function in a static slot of its own: the name is looked up on the first call
// only, after that a call costs one load and one indirect call. A failed look-up raises
// System.MissingMethodException with the full name and leaves the slot empty, so a function
// registered later is found by the next call. The slot is read and written without a lock: two
// threads resolving the same fresh wrapper store the same function.
// The wrapper checks nothing: receiver and argument checks are the native half's.
#pragma once
#include <atomic>

#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
template <class Fn>
class InternalCall
{
public:
    explicit constexpr InternalCall(const char* signature) : m_Signature(signature) {}
    InternalCall(const InternalCall&) = delete;
    InternalCall& operator=(const InternalCall&) = delete;

    Fn Get() { return aotrun::ResolveInternalCallCached<Fn>(m_Slot, m_Signature); }
    const char* GetSignature() const { return m_Signature; }
    bool IsResolved() const { return m_Slot.load(std::memory_order_relaxed) != nullptr; }

private:
    const char* m_Signature;
    std::atomic<const void*> m_Slot{nullptr};
};
} // namespace kovraengine

// The native function of one wrapper, resolved through a slot private to the expression's
// enclosing function: KOVRA_ICALL(void (*)(aotrun::Object*, Vector3*), "KovraEngine.X::Y(...)")(args).
// The slot is constant-initialised, so reading it needs no guard.
#define KOVRA_ICALL(FunctionType, signature)                                                                 \
    ([]() -> FunctionType {                                                                                  \
        static constinit ::kovraengine::InternalCall<FunctionType> s_kovraInternalCall(signature);           \
        return s_kovraInternalCall.Get();                                                                    \
    }())
