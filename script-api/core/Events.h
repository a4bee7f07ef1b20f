// Serializable events: persistent listeners saved with their component as (target, method name,
// argument mode, stored argument) and resolved by reflection on first use, then runtime listeners
// added by code. Invoking calls the persistent calls, then the runtime ones, in the order they were
// added, over a prepared list that is rebuilt only after a change; a listener whose engine-object
// target is destroyed is skipped. Changes made during an invocation take effect at the next one.
// Argument modes: 0 the event's own signature, 1 no parameters, 2 one engine-object parameter of
// the stored type, 3 int, 4 float, 5 string, 6 bool.
#pragma once
#include "kits/aotrun/ClassLibrary/List.h"
#include "script-api/core/Application.h"

namespace kovraengine
{
class Object;
}

namespace kovraengine::Events
{
class PersistentCallArguments : public aotrun::Object
{
    AOTRUN_CLASS(PersistentCallArguments, aotrun::Object)
    kovraengine::Object* m_ObjectArgument = nullptr;
    aotrun::String* m_ObjectArgumentAssemblyTypeName = nullptr;
    int32_t m_IntArgument = 0;
    float m_FloatArgument = 0.0f;
    aotrun::String* m_StringArgument = nullptr;
    bool m_BoolArgument = false;
    void OnBeforeSerialize() { TidyAssemblyTypeName(); }
    void OnAfterDeserialize() { TidyAssemblyTypeName(); }
    void TidyAssemblyTypeName();
};

class InvokableCallBase : public aotrun::Object
{
    AOTRUN_CLASS(InvokableCallBase, aotrun::Object)
    virtual void Invoke(aotrun::Array<aotrun::Object*>* args) = 0;
    virtual bool Find(aotrun::Object* target, aotrun::Method* method, void* native) = 0;
    // Null target: a static method; an engine-object target only while it is alive.
    static bool AllowInvoke(aotrun::Delegate* action);
    static bool AllowTarget(aotrun::Object* target);
    // Raises ArgumentNullException for a missing target, then for a missing method.
    static void RequireTargetAndMethod(aotrun::Object* target, aotrun::Method* method);
    static bool DelegateMatches(aotrun::Delegate* action, aotrun::Object* target, aotrun::Method* method,
                                void* native);
};

class InvokableCall : public InvokableCallBase
{
    AOTRUN_CLASS(InvokableCall, InvokableCallBase)
    KovraAction* m_Delegate = nullptr;
    InvokableCall() = default;
    explicit InvokableCall(KovraAction* action) : m_Delegate(action) {}
    static InvokableCall* ForMethod(aotrun::Object* target, aotrun::Method* method); // nulls raise
    void InvokeNow();
    void Invoke(aotrun::Array<aotrun::Object*>* args) override;
    bool Find(aotrun::Object* target, aotrun::Method* method, void* native) override;
};

// A one-parameter method called with the stored argument (modes 2 to 6).
class CachedInvokableCall : public InvokableCallBase
{
    AOTRUN_CLASS(CachedInvokableCall, InvokableCallBase)
    aotrun::Object* m_Target = nullptr;
    aotrun::Method* m_Method = nullptr;
    aotrun::Object* m_Argument = nullptr; // boxed for values
    void Invoke(aotrun::Array<aotrun::Object*>* args) override;
    bool Find(aotrun::Object* target, aotrun::Method* method, void* native) override;
};

class KovraEventBase;

class PersistentListener : public aotrun::Object
{
    AOTRUN_CLASS(PersistentListener, aotrun::Object)
    PersistentListener() : m_Arguments(aotrun::New<PersistentCallArguments>()) {}
    kovraengine::Object* m_Target = nullptr;
    aotrun::String* m_MethodName = nullptr;
    int32_t m_Mode = 0;
    PersistentCallArguments* m_Arguments = nullptr;
    int32_t m_CallState = 2;
    bool IsValid();
    InvokableCallBase* BuildRuntimeCall(KovraEventBase* theEvent);
};

class InvokableCallList : public aotrun::Object
{
    AOTRUN_CLASS(InvokableCallList, aotrun::Object)
    using Calls = aotrun::List<InvokableCallBase*>;
    InvokableCallList()
        : m_PersistentCalls(aotrun::New<Calls>()), m_RuntimeCalls(aotrun::New<Calls>()),
          m_ExecutingCalls(aotrun::New<Calls>())
    {
    }
    Calls* m_PersistentCalls;
    Calls* m_RuntimeCalls;
    Calls* m_ExecutingCalls;
    bool m_NeedsUpdate = true;
    void AddPersistentCall(InvokableCallBase* call);
    void AddListener(InvokableCallBase* call);
    void RemoveListener(aotrun::Object* target, aotrun::Method* method, void* native);
    void Clear();
    void ClearPersistent();
    Calls* PrepareInvoke();
};

class KovraEventBase : public aotrun::Object
{
    AOTRUN_CLASS(KovraEventBase, aotrun::Object)
    KovraEventBase()
        : m_Calls(aotrun::New<InvokableCallList>()), m_PersistentCalls(aotrun::New<aotrun::List<PersistentListener*>>())
    {
    }
    InvokableCallList* m_Calls;
    aotrun::List<PersistentListener*>* m_PersistentCalls;
    bool m_CallsDirty = true;

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    void RemoveAllListeners() { m_Calls->Clear(); }
    InvokableCallList::Calls* PrepareInvoke();
    aotrun::Method* ResolveMethod(PersistentListener* listener);
    virtual aotrun::Method* FindEventMethod(aotrun::String* name, aotrun::Object* target) = 0;
    virtual InvokableCallBase* CreateCall(aotrun::Object* target, aotrun::Method* method) = 0;
    static aotrun::Method* FindMatchingMethod(aotrun::Object* target, aotrun::String* name,
                                              aotrun::Class* const* parameterTypes, uint32_t count);
};

class KovraEvent : public KovraEventBase
{
    AOTRUN_CLASS(KovraEvent, KovraEventBase)
    aotrun::Array<aotrun::Object*>* m_InvokeArray = nullptr;
    void AddListener(KovraAction* call);
    void RemoveListener(KovraAction* call);
    void Invoke();
    aotrun::Method* FindEventMethod(aotrun::String* name, aotrun::Object* target) override;
    InvokableCallBase* CreateCall(aotrun::Object* target, aotrun::Method* method) override;
};
} // namespace kovraengine::Events
