// Events whose listeners take one to four arguments. They share the listener machinery of the
// parameterless event (persistent calls first, then runtime calls, over a prepared list rebuilt
// only after a change); what differs is the delegate type, the signature a mode-0 persistent
// listener must have (the event's own) and how the arguments reach each call: a call of the
// event's own kind gets them typed, any other call gets them boxed in one array the event reuses.
#pragma once
#include "script-api/core/DelegateHelpers.h"
#include "script-api/core/Events.h"

namespace kovraengine::Events
{
namespace detail
{
enum class GenericEventKind
{
    Action,
    Call,
    Event
};
// The "Name`N" definition of each generic class (N = number of arguments, 1 to 4).
aotrun::Class* GenericEventDefinition(GenericEventKind kind, size_t arity);
[[noreturn]] void RaiseArgumentCountMismatch();

template <class T>
T GenericEvents_FromObject(aotrun::Object* value)
{
    return aotrun::detail::ResultFromObject<T>(value);
}

template <class T>
aotrun::Object* GenericEvents_ToObject(T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<aotrun::Object*>(value);
    else
        return aotrun::BoxOf(value);
}
} // namespace detail

template <class... T>
class KovraActionOf : public aotrun::DelegateOf<void(T...)>
{
public:
    using Super = aotrun::MulticastDelegate;
    static aotrun::Class* StaticClass() { return s_aotrunSlot.Get(&RegisterSelf); }
    static void Describe(aotrun::ClassBuilder<KovraActionOf>&) {}

private:
    static void RegisterSelf(aotrun::Class* klass)
    {
        aotrun::detail::DefineGenericInstance<KovraActionOf, T...>(
            klass, detail::GenericEventDefinition(detail::GenericEventKind::Action, sizeof...(T)));
    }
    static inline aotrun::detail::ClassSlot s_aotrunSlot;
};

template <class... T>
class InvokableCallOf : public InvokableCallBase
{
public:
    using Super = InvokableCallBase;
    using Action = KovraActionOf<T...>;
    static aotrun::Class* StaticClass() { return s_aotrunSlot.Get(&RegisterSelf); }
    static void Describe(aotrun::ClassBuilder<InvokableCallOf>& builder)
    {
        builder.Field("Delegate", &InvokableCallOf::m_Delegate, aotrun::kFieldPrivate);
    }

    Action* m_Delegate = nullptr;
    InvokableCallOf() = default;
    explicit InvokableCallOf(Action* action) : m_Delegate(action) {}
    static InvokableCallOf* ForMethod(aotrun::Object* target, aotrun::Method* method)
    {
        RequireTargetAndMethod(target, method);
        return aotrun::New<InvokableCallOf>(DelegateHelpers::CreateDelegateOf<Action>(method, target));
    }
    void InvokeTyped(T... args)
    {
        if (AllowInvoke(m_Delegate))
            m_Delegate->Invoke(args...);
    }
    // Untyped entry: exactly one element per argument, each of the argument's type.
    void Invoke(aotrun::Array<aotrun::Object*>* args) override
    {
        if (args == nullptr || args->Length() != sizeof...(T))
            detail::RaiseArgumentCountMismatch();
        InvokeFromArray(args, std::index_sequence_for<T...>());
    }
    bool Find(aotrun::Object* target, aotrun::Method* method, void* native) override
    {
        return DelegateMatches(m_Delegate, target, method, native);
    }

private:
    template <size_t... I>
    void InvokeFromArray(aotrun::Array<aotrun::Object*>* args, std::index_sequence<I...>)
    {
        InvokeTyped(detail::GenericEvents_FromObject<T>((*args)[I])...);
    }
    static void RegisterSelf(aotrun::Class* klass)
    {
        aotrun::detail::DefineGenericInstance<InvokableCallOf, T...>(
            klass, detail::GenericEventDefinition(detail::GenericEventKind::Call, sizeof...(T)));
    }
    static inline aotrun::detail::ClassSlot s_aotrunSlot;
};

template <class... T>
class KovraEventOf : public KovraEventBase
{
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4, "events take one to four arguments");

public:
    using Super = KovraEventBase;
    using Action = KovraActionOf<T...>;
    using Call = InvokableCallOf<T...>;
    static aotrun::Class* StaticClass() { return s_aotrunSlot.Get(&RegisterSelf); }
    static void Describe(aotrun::ClassBuilder<KovraEventOf>& builder)
    {
        builder.Serializable();
        builder.Field("m_InvokeArray", &KovraEventOf::m_InvokeArray, aotrun::kFieldPrivate);
        builder.template Method<&KovraEventOf::AddListener>("AddListener");
        builder.template Method<&KovraEventOf::RemoveListener>("RemoveListener");
        builder.template Method<&KovraEventOf::Invoke>("Invoke");
    }

    aotrun::Array<aotrun::Object*>* m_InvokeArray = nullptr;

    void AddListener(Action* call) { m_Calls->AddListener(aotrun::New<Call>(call)); }
    void RemoveListener(Action* call)
    {
        if (call == nullptr)
            aotrun::detail::RaiseNullReference();
        m_Calls->RemoveListener(call->m_Target, call->m_Method, call->m_Native);
    }
    void Invoke(T... args)
    {
        InvokableCallList::Calls* calls = PrepareInvoke();
        for (int32_t i = 0; i < calls->get_Count(); ++i)
        {
            InvokableCallBase* call = calls->get_Item(i);
            if (Call* typed = aotrun::TryCast<Call>(call))
            {
                typed->InvokeTyped(args...);
                continue;
            }
            if (m_InvokeArray == nullptr)
                m_InvokeArray = aotrun::Array<aotrun::Object*>::New(sizeof...(T));
            FillInvokeArray(std::index_sequence_for<T...>(), args...);
            call->Invoke(m_InvokeArray);
        }
    }
    aotrun::Method* FindEventMethod(aotrun::String* name, aotrun::Object* target) override
    {
        aotrun::Class* const types[] = {aotrun::ClassOf<T>()...};
        return FindMatchingMethod(target, name, types, sizeof...(T));
    }
    InvokableCallBase* CreateCall(aotrun::Object* target, aotrun::Method* method) override
    {
        return Call::ForMethod(target, method);
    }

private:
    template <size_t... I>
    void FillInvokeArray(std::index_sequence<I...>, T&... args)
    {
        ((m_InvokeArray->Data()[I] = detail::GenericEvents_ToObject<T>(args)), ...);
    }
    static void RegisterSelf(aotrun::Class* klass)
    {
        aotrun::detail::DefineGenericInstance<KovraEventOf, T...>(
            klass, detail::GenericEventDefinition(detail::GenericEventKind::Event, sizeof...(T)));
    }
    static inline aotrun::detail::ClassSlot s_aotrunSlot;
};
} // namespace kovraengine::Events
