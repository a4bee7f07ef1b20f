#include "script-api/core/Events.h"

#include <string>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/DelegateHelpers.h"
#include "script-api/core/Object.h"

namespace kovraengine::Events
{
namespace
{
[[noreturn]] void Events_RaiseNull()
{
    aotrun::RaiseByName("System", "NullReferenceException", "Object reference not set to an instance of an object.");
}

bool Events_IsPrimitive(aotrun::Class* klass)
{
    return klass == aotrun::ClassOf<int32_t>() || klass == aotrun::ClassOf<float>() || klass == aotrun::ClassOf<bool>();
}

aotrun::Class* Events_EngineObjectClass()
{
    return kovraengine::Object::StaticClass();
}
} // namespace

// --- PersistentCallArguments ---------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(PersistentCallArguments, kCoreModuleAssembly, "KovraEngine.Events", "ArgumentCache")
void PersistentCallArguments::Describe(aotrun::ClassBuilder<PersistentCallArguments>& builder)
{
    builder.Serializable();
    builder.Field("m_ObjectArgument", &PersistentCallArguments::m_ObjectArgument, aotrun::kFieldPrivate);
    builder.Field("m_ObjectArgumentAssemblyTypeName", &PersistentCallArguments::m_ObjectArgumentAssemblyTypeName,
                  aotrun::kFieldPrivate);
    builder.Field("m_IntArgument", &PersistentCallArguments::m_IntArgument, aotrun::kFieldPrivate);
    builder.Field("m_FloatArgument", &PersistentCallArguments::m_FloatArgument, aotrun::kFieldPrivate);
    builder.Field("m_StringArgument", &PersistentCallArguments::m_StringArgument, aotrun::kFieldPrivate);
    builder.Field("m_BoolArgument", &PersistentCallArguments::m_BoolArgument, aotrun::kFieldPrivate);
    builder.Method<&PersistentCallArguments::OnBeforeSerialize>("OnBeforeSerialize");
    builder.Method<&PersistentCallArguments::OnAfterDeserialize>("OnAfterDeserialize");
}

void PersistentCallArguments::TidyAssemblyTypeName()
{
    if (m_ObjectArgumentAssemblyTypeName == nullptr || aotrun::StringGetLength(m_ObjectArgumentAssemblyTypeName) == 0)
        return;
    std::string name = aotrun::StringToUtf8(m_ObjectArgumentAssemblyTypeName);
    // Version, culture and key token change between builds: the name keeps only type and assembly.
    size_t cut = std::string::npos;
    for (const char* marker : {", Version=", ", Culture=", ", PublicKeyToken="})
        cut = std::min(cut, name.find(marker));
    if (cut != std::string::npos)
        name.erase(cut);
    // A type of an engine module assembly is named with the engine's main script assembly.
    const char kModuleMarker[] = ", KovraEngine.";
    const char kModuleSuffix[] = "Module";
    const size_t module = name.find(kModuleMarker);
    if (module != std::string::npos && name.size() >= sizeof(kModuleSuffix) - 1 &&
        name.compare(name.size() - (sizeof(kModuleSuffix) - 1), sizeof(kModuleSuffix) - 1, kModuleSuffix) == 0)
        name.replace(module, std::string::npos, ", KovraEngine");
    m_ObjectArgumentAssemblyTypeName = aotrun::StringNew(name.c_str());
}

// --- calls -----------------------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(InvokableCallBase, kCoreModuleAssembly, "KovraEngine.Events", "BaseInvokableCall")
void InvokableCallBase::Describe(aotrun::ClassBuilder<InvokableCallBase>&) {}

bool InvokableCallBase::AllowTarget(aotrun::Object* target)
{
    if (target == nullptr)
        return true;
    if (aotrun::IsInstanceOf(target, kovraengine::Object::StaticClass()))
        return kovraengine::Object::IsAlive(static_cast<kovraengine::Object*>(target));
    return true;
}

bool InvokableCallBase::AllowInvoke(aotrun::Delegate* action)
{
    if (action == nullptr)
        Events_RaiseNull();
    return AllowTarget(action->m_Target);
}

AOTRUN_REGISTER_CLASS(InvokableCall, kCoreModuleAssembly, "KovraEngine.Events", "InvokableCall")
void InvokableCall::Describe(aotrun::ClassBuilder<InvokableCall>& builder)
{
    builder.Field("Delegate", &InvokableCall::m_Delegate, aotrun::kFieldPrivate);
}

void InvokableCallBase::RequireTargetAndMethod(aotrun::Object* target, aotrun::Method* method)
{
    if (target == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("target"));
    if (method == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("function"));
}

bool InvokableCallBase::DelegateMatches(aotrun::Delegate* action, aotrun::Object* target, aotrun::Method* method,
                                        void* native)
{
    return action != nullptr && action->m_Target == target && action->m_Method == method &&
           action->m_Native == native;
}

InvokableCall* InvokableCall::ForMethod(aotrun::Object* target, aotrun::Method* method)
{
    RequireTargetAndMethod(target, method);
    return aotrun::New<InvokableCall>(DelegateHelpers::CreateDelegateOf<KovraAction>(method, target));
}

void InvokableCall::InvokeNow()
{
    if (AllowInvoke(m_Delegate))
        m_Delegate->Invoke();
}

void InvokableCall::Invoke(aotrun::Array<aotrun::Object*>*)
{
    InvokeNow();
}

bool InvokableCall::Find(aotrun::Object* target, aotrun::Method* method, void* native)
{
    return DelegateMatches(m_Delegate, target, method, native);
}

AOTRUN_REGISTER_CLASS(CachedInvokableCall, kCoreModuleAssembly, "KovraEngine.Events", "CachedInvokableCall")
void CachedInvokableCall::Describe(aotrun::ClassBuilder<CachedInvokableCall>& builder)
{
    builder.Field("m_Target", &CachedInvokableCall::m_Target, aotrun::kFieldPrivate);
    builder.Field("m_Arg1", &CachedInvokableCall::m_Argument, aotrun::kFieldPrivate);
}

void CachedInvokableCall::Invoke(aotrun::Array<aotrun::Object*>*)
{
    if (!AllowTarget(m_Target))
        return;
    aotrun::Class* parameter = aotrun::TypeGetClass(aotrun::MethodGetParam(m_Method, 0));
    void* args[1];
    args[0] = Events_IsPrimitive(parameter) ? aotrun::ObjectUnbox(m_Argument) : static_cast<void*>(m_Argument);
    aotrun::Exception* exception = nullptr;
    aotrun::Invoke(m_Method, m_Target, args, &exception);
    if (exception != nullptr)
        aotrun::Raise(exception);
}

bool CachedInvokableCall::Find(aotrun::Object* target, aotrun::Method* method, void*)
{
    return m_Target == target && m_Method == method;
}

// --- PersistentListener --------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(PersistentListener, kCoreModuleAssembly, "KovraEngine.Events", "PersistentCall")
void PersistentListener::Describe(aotrun::ClassBuilder<PersistentListener>& builder)
{
    builder.Serializable();
    builder.Field("m_Target", &PersistentListener::m_Target, aotrun::kFieldPrivate);
    builder.Field("m_MethodName", &PersistentListener::m_MethodName, aotrun::kFieldPrivate);
    builder.Field("m_Mode", &PersistentListener::m_Mode, aotrun::kFieldPrivate);
    builder.Field("m_Arguments", &PersistentListener::m_Arguments, aotrun::kFieldPrivate);
    builder.Field("m_CallState", &PersistentListener::m_CallState, aotrun::kFieldPrivate);
}

bool PersistentListener::IsValid()
{
    return kovraengine::Object::IsAlive(m_Target) && m_MethodName != nullptr &&
           aotrun::StringGetLength(m_MethodName) > 0;
}

InvokableCallBase* PersistentListener::BuildRuntimeCall(KovraEventBase* theEvent)
{
    if (m_CallState == 0 || theEvent == nullptr)
        return nullptr;
    aotrun::Method* method = theEvent->ResolveMethod(this);
    if (method == nullptr)
        return nullptr;
    if (m_Mode == 0)
        return theEvent->CreateCall(m_Target, method);
    if (m_Mode == 1)
        return InvokableCall::ForMethod(m_Target, method);
    CachedInvokableCall* call = aotrun::New<CachedInvokableCall>();
    call->m_Target = m_Target;
    call->m_Method = method;
    switch (m_Mode)
    {
    case 2:
    {
        aotrun::Object* argument = m_Arguments->m_ObjectArgument;
        aotrun::Class* wanted = aotrun::TypeGetClass(aotrun::MethodGetParam(method, 0));
        // A live object of the wrong class is not passed; a null or destroyed one is, as stored.
        if (kovraengine::Object::IsAlive(m_Arguments->m_ObjectArgument) &&
            !aotrun::IsInstanceOf(argument, wanted))
            argument = nullptr;
        call->m_Argument = argument;
        break;
    }
    case 3:
        call->m_Argument = aotrun::BoxOf(m_Arguments->m_IntArgument);
        break;
    case 4:
        call->m_Argument = aotrun::BoxOf(m_Arguments->m_FloatArgument);
        break;
    case 5:
        call->m_Argument = m_Arguments->m_StringArgument;
        break;
    case 6:
        call->m_Argument = aotrun::BoxOf(m_Arguments->m_BoolArgument);
        break;
    default:
        return nullptr;
    }
    return call;
}

// --- InvokableCallList ----------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(InvokableCallList, kCoreModuleAssembly, "KovraEngine.Events", "InvokableCallList")
void InvokableCallList::Describe(aotrun::ClassBuilder<InvokableCallList>& builder)
{
    builder.Field("m_PersistentCalls", &InvokableCallList::m_PersistentCalls, aotrun::kFieldPrivate);
    builder.Field("m_RuntimeCalls", &InvokableCallList::m_RuntimeCalls, aotrun::kFieldPrivate);
    builder.Field("m_ExecutingCalls", &InvokableCallList::m_ExecutingCalls, aotrun::kFieldPrivate);
    builder.Field("m_NeedsUpdate", &InvokableCallList::m_NeedsUpdate, aotrun::kFieldPrivate);
}

void InvokableCallList::AddPersistentCall(InvokableCallBase* call)
{
    m_PersistentCalls->Add(call);
    m_NeedsUpdate = true;
}

void InvokableCallList::AddListener(InvokableCallBase* call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = true;
}

void InvokableCallList::RemoveListener(aotrun::Object* target, aotrun::Method* method, void* native)
{
    Calls* matches = aotrun::New<Calls>();
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        if (m_RuntimeCalls->get_Item(i)->Find(target, method, native))
            matches->Add(m_RuntimeCalls->get_Item(i));
    for (int32_t i = m_RuntimeCalls->get_Count() - 1; i >= 0; --i)
        for (int32_t j = 0; j < matches->get_Count(); ++j)
            if (m_RuntimeCalls->get_Item(i) == matches->get_Item(j))
            {
                m_RuntimeCalls->RemoveAt(i);
                break;
            }
    m_NeedsUpdate = true;
}

void InvokableCallList::Clear()
{
    m_RuntimeCalls->Clear();
    m_NeedsUpdate = true;
}

void InvokableCallList::ClearPersistent()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

InvokableCallList::Calls* InvokableCallList::PrepareInvoke()
{
    if (m_NeedsUpdate)
    {
        // A new list each time: a walk over the previous one (an invocation in progress) keeps it.
        m_ExecutingCalls = aotrun::New<Calls>();
        for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
            m_ExecutingCalls->Add(m_PersistentCalls->get_Item(i));
        for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
            m_ExecutingCalls->Add(m_RuntimeCalls->get_Item(i));
        m_NeedsUpdate = false;
    }
    return m_ExecutingCalls;
}

// --- KovraEventBase, KovraEvent ---------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(KovraEventBase, kCoreModuleAssembly, "KovraEngine.Events", "KovraEventBase")
void KovraEventBase::Describe(aotrun::ClassBuilder<KovraEventBase>& builder)
{
    builder.Serializable();
    builder.Field("m_Calls", &KovraEventBase::m_Calls, aotrun::kFieldPrivate);
    builder.Field("m_PersistentCalls", &KovraEventBase::m_PersistentCalls, aotrun::kFieldPrivate);
    builder.Field("m_CallsDirty", &KovraEventBase::m_CallsDirty, aotrun::kFieldPrivate);
    builder.Method<&KovraEventBase::OnBeforeSerialize>("OnBeforeSerialize");
    builder.Method<&KovraEventBase::OnAfterDeserialize>("OnAfterDeserialize");
    builder.Method<&KovraEventBase::RemoveAllListeners>("RemoveAllListeners");
}

void KovraEventBase::OnAfterDeserialize()
{
    m_Calls->ClearPersistent();
    m_CallsDirty = true;
}

InvokableCallList::Calls* KovraEventBase::PrepareInvoke()
{
    if (m_CallsDirty)
    {
        for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
        {
            PersistentListener* listener = m_PersistentCalls->get_Item(i);
            if (listener == nullptr || !listener->IsValid())
                continue;
            if (InvokableCallBase* call = listener->BuildRuntimeCall(this))
                m_Calls->AddPersistentCall(call);
        }
        m_CallsDirty = false;
    }
    return m_Calls->PrepareInvoke();
}

aotrun::Method* KovraEventBase::ResolveMethod(PersistentListener* listener)
{
    aotrun::Class* argumentType = Events_EngineObjectClass();
    aotrun::String* typeName = listener->m_Arguments->m_ObjectArgumentAssemblyTypeName;
    if (typeName != nullptr && aotrun::StringGetLength(typeName) > 0)
    {
        // "Namespace.Name, Assembly": the type by its name in the registered images.
        std::string name = aotrun::StringToUtf8(typeName);
        const size_t comma = name.find(',');
        std::string assembly = comma != std::string::npos ? name.substr(comma + 1) : std::string();
        name = name.substr(0, comma);
        while (!assembly.empty() && assembly.front() == ' ')
            assembly.erase(0, 1);
        const size_t dot = name.rfind('.');
        const std::string nameSpace = dot != std::string::npos ? name.substr(0, dot) : std::string();
        const std::string className = dot != std::string::npos ? name.substr(dot + 1) : name;
        aotrun::Class* found = nullptr;
        for (const std::string& image : {std::string(kCoreModuleAssembly), assembly + ".dll", assembly})
        {
            aotrun::Image* opened = image.empty() ? nullptr : aotrun::DomainOpenAssembly(aotrun::GetDomain(), image.c_str());
            found = opened ? aotrun::ClassFromName(opened, nameSpace.c_str(), className.c_str()) : nullptr;
            if (found != nullptr)
                break;
        }
        if (found != nullptr)
            argumentType = found;
    }
    aotrun::String* name = listener->m_MethodName;
    aotrun::Object* target = listener->m_Target;
    switch (listener->m_Mode)
    {
    case 0:
        return FindEventMethod(name, target);
    case 1:
        return FindMatchingMethod(target, name, nullptr, 0);
    case 2:
        return FindMatchingMethod(target, name, &argumentType, 1);
    case 3:
    case 4:
    case 5:
    case 6:
    {
        aotrun::Class* const types[] = {aotrun::ClassOf<int32_t>(), aotrun::ClassOf<float>(),
                                        aotrun::String::StaticClass(), aotrun::ClassOf<bool>()};
        return FindMatchingMethod(target, name, &types[listener->m_Mode - 3], 1);
    }
    default:
        return nullptr;
    }
}

aotrun::Method* KovraEventBase::FindMatchingMethod(aotrun::Object* target, aotrun::String* name,
                                                  aotrun::Class* const* parameterTypes, uint32_t count)
{
    if (target == nullptr || name == nullptr)
        return nullptr;
    const std::string methodName = aotrun::StringToUtf8(name);
    for (aotrun::Class* klass = aotrun::ObjectGetClass(target);
         klass != nullptr && klass != aotrun::Object::StaticClass(); klass = aotrun::ClassGetParent(klass))
    {
        uint32_t methodCount = 0;
        aotrun::Method* const* methods = aotrun::ClassGetMethods(klass, &methodCount);
        for (uint32_t m = 0; m < methodCount; ++m)
        {
            aotrun::Method* method = methods[m];
            if (!aotrun::MethodIsInstance(method) || methodName != aotrun::MethodGetName(method) ||
                aotrun::MethodGetParamCount(method) != count)
                continue;
            bool matches = true;
            for (uint32_t p = 0; p < count && matches; ++p)
            {
                aotrun::Class* actual = aotrun::TypeGetClass(aotrun::MethodGetParam(method, p));
                matches = actual == parameterTypes[p] &&
                          Events_IsPrimitive(actual) == Events_IsPrimitive(parameterTypes[p]);
            }
            if (matches)
                return method;
        }
    }
    return nullptr;
}

AOTRUN_REGISTER_CLASS(KovraEvent, kCoreModuleAssembly, "KovraEngine.Events", "KovraEvent")
void KovraEvent::Describe(aotrun::ClassBuilder<KovraEvent>& builder)
{
    builder.Serializable();
    builder.Field("m_InvokeArray", &KovraEvent::m_InvokeArray, aotrun::kFieldPrivate);
    builder.Method<&KovraEvent::AddListener>("AddListener");
    builder.Method<&KovraEvent::RemoveListener>("RemoveListener");
    builder.Method<&KovraEvent::Invoke>("Invoke");
}

void KovraEvent::AddListener(KovraAction* call)
{
    m_Calls->AddListener(aotrun::New<InvokableCall>(call));
}

void KovraEvent::RemoveListener(KovraAction* call)
{
    if (call == nullptr)
        Events_RaiseNull();
    m_Calls->RemoveListener(call->m_Target, call->m_Method, call->m_Native);
}

void KovraEvent::Invoke()
{
    InvokableCallList::Calls* calls = PrepareInvoke();
    for (int32_t i = 0; i < calls->get_Count(); ++i)
    {
        InvokableCallBase* call = calls->get_Item(i);
        if (InvokableCall* plain = aotrun::TryCast<InvokableCall>(call))
        {
            plain->InvokeNow();
            continue;
        }
        if (m_InvokeArray == nullptr)
            m_InvokeArray = aotrun::Array<aotrun::Object*>::New(0);
        call->Invoke(m_InvokeArray);
    }
}

aotrun::Method* KovraEvent::FindEventMethod(aotrun::String* name, aotrun::Object* target)
{
    return FindMatchingMethod(target, name, nullptr, 0);
}

InvokableCallBase* KovraEvent::CreateCall(aotrun::Object* target, aotrun::Method* method)
{
    return InvokableCall::ForMethod(target, method);
}
} // namespace kovraengine::Events
