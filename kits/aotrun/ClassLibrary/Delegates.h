// Delegates and events. A delegate is a script object holding a target and either a C++ entry
// (bound with MakeDelegate) or a registered script method (MakeDelegateFromMethod); Combine and
// Remove build invocation lists with the script semantics (invoke in order, the last result
// wins, Remove takes out the last occurrence). Event<D> is a delegate field with atomic add/remove.
#pragma once

#include "kits/aotrun/Aotrun.h"

namespace aotrun
{
class Delegate : public Object
{
    AOTRUN_CLASS(Delegate, Object)
    Object* m_Target = nullptr; // receiver of an instance method; null for static
    Method* m_Method = nullptr; // set when created from a registered script method
    void* m_Native = nullptr;   // C++ entry (a thunk of the delegate's signature)
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
};

class MulticastDelegate : public Delegate
{
    AOTRUN_CLASS(MulticastDelegate, Delegate)
    Array<MulticastDelegate*>* m_InvocationList = nullptr; // null: this delegate alone

    static MulticastDelegate* Combine(MulticastDelegate* a, MulticastDelegate* b);
    static MulticastDelegate* Remove(MulticastDelegate* source, MulticastDelegate* value);
    Array<MulticastDelegate*>* GetInvocationList();
    bool Equals(Object* other) override;
    // Invokes through the script method with invoker arguments; the last result wins.
    Object* DynamicInvoke(void** args);
};

// Calls a method's invoker in script context (exceptions propagate as script exceptions).
Object* InvokeMethodDirect(const Method* method, Object* target, void** args);

namespace detail
{
template <class T>
void* PackArg(T& value)
{
    if constexpr (std::is_pointer_v<T> && HasStaticClass<std::remove_cv_t<std::remove_pointer_t<T>>>)
        return ToObject(const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(value));
    else
        return const_cast<void*>(static_cast<const void*>(&value));
}

template <class R>
R ResultFromObject(Object* result)
{
    if constexpr (std::is_pointer_v<R>)
        return ObjectTo<std::remove_pointer_t<R>>(result);
    else
        return Unbox<R>(result);
}
} // namespace detail

template <class Sig>
class DelegateOf;

// Typed invocation over MulticastDelegate. Script delegate types derive from DelegateOf<Sig>
// without adding fields: class OnHit : public DelegateOf<void(int)> { AOTRUN_CLASS(OnHit, MulticastDelegate)
// };
template <class R, class... A>
class DelegateOf<R(A...)> : public MulticastDelegate
{
public:
    using Thunk = R (*)(Object* target, A...);

    R Invoke(A... args)
    {
        if (!m_InvocationList)
            return InvokeSingle(args...);
        uint32_t count = m_InvocationList->Length();
        for (uint32_t i = 0; i + 1 < count; ++i)
            static_cast<DelegateOf*>((*m_InvocationList)[i])->InvokeSingle(args...);
        return static_cast<DelegateOf*>((*m_InvocationList)[count - 1])->InvokeSingle(args...);
    }

    template <auto MemFn, class T>
    static R MemberThunk(Object* target, A... args)
    {
        return (detail::ObjectTo<T>(target)->*MemFn)(args...);
    }
    template <auto Fn>
    static R StaticThunk(Object*, A... args)
    {
        return Fn(args...);
    }

private:
    R InvokeSingle(A&... args)
    {
        if (m_Native)
            return reinterpret_cast<Thunk>(m_Native)(m_Target, args...);
        if (!m_Method)
            detail::RaiseNullReference();
        void* packed[sizeof...(A) + 1] = {detail::PackArg(args)...};
        Object* result = InvokeMethodDirect(m_Method, m_Target, packed);
        if constexpr (!std::is_void_v<R>)
            return detail::ResultFromObject<R>(result);
    }
};

template <class D, auto MemFn, class T>
D* MakeDelegate(T* target)
{
    D* d = New<D>();
    d->m_Target = detail::ToObject(target);
    d->m_Native = reinterpret_cast<void*>(&D::template MemberThunk<MemFn, T>);
    return d;
}

template <class D, auto Fn>
D* MakeDelegateStatic()
{
    D* d = New<D>();
    d->m_Native = reinterpret_cast<void*>(&D::template StaticThunk<Fn>);
    return d;
}

template <class D>
D* MakeDelegateFromMethod(Method* method, Object* target)
{
    D* d = New<D>();
    d->m_Target = target;
    d->m_Method = method;
    return d;
}

// A delegate-typed event field: add and remove are atomic compare-exchange loops, so handlers
// may subscribe from any thread.
template <class D>
class Event
{
public:
    static Class* StaticClass() { return D::StaticClass(); } // reflection sees a field of type D

    void Add(D* handler)
    {
        D* current = __atomic_load_n(&m_Delegate, __ATOMIC_ACQUIRE);
        for (;;)
        {
            D* combined = static_cast<D*>(MulticastDelegate::Combine(current, handler));
            if (__atomic_compare_exchange_n(&m_Delegate, &current, combined, false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE))
                return;
        }
    }
    void Remove(D* handler)
    {
        D* current = __atomic_load_n(&m_Delegate, __ATOMIC_ACQUIRE);
        for (;;)
        {
            D* remaining = static_cast<D*>(MulticastDelegate::Remove(current, handler));
            if (__atomic_compare_exchange_n(&m_Delegate, &current, remaining, false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE))
                return;
        }
    }
    D* Get() const { return __atomic_load_n(&m_Delegate, __ATOMIC_ACQUIRE); }

private:
    D* m_Delegate = nullptr;
};
} // namespace aotrun
