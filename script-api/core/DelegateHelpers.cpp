#include "script-api/core/DelegateHelpers.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"

namespace kovraengine
{
namespace
{
[[noreturn]] void DelegateHelpers_RaiseBinding()
{
    aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
        aotrun::Str("Cannot bind to the target method because its signature is not compatible with that of the "
                    "delegate type."),
        static_cast<aotrun::String*>(nullptr)));
}

void DelegateHelpers_CheckArguments(aotrun::Class* delegateType, aotrun::Method* method)
{
    if (delegateType == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("type"));
    if (method == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("method"));
    if (delegateType == aotrun::MulticastDelegate::StaticClass() ||
        !aotrun::ClassHasParent(delegateType, aotrun::MulticastDelegate::StaticClass()))
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("Type must derive from Delegate."),
                                                              aotrun::Str("type")));
}

aotrun::MulticastDelegate* DelegateHelpers_New(aotrun::Class* delegateType, aotrun::Method* method,
                                               aotrun::Object* target)
{
    auto* created = static_cast<aotrun::MulticastDelegate*>(aotrun::ObjectNew(delegateType));
    created->m_Target = target;
    created->m_Method = method;
    return created;
}
} // namespace

AOTRUN_REGISTER_CLASS(DelegateHelpers, kCoreModuleAssembly, "KovraEngineInternal", "DelegateHelpers")
void DelegateHelpers::Describe(aotrun::ClassBuilder<DelegateHelpers>&) {}

aotrun::MulticastDelegate* DelegateHelpers::CreateDelegate(aotrun::Method* method, aotrun::Class* delegateType,
                                                           aotrun::Object* target)
{
    DelegateHelpers_CheckArguments(delegateType, method);
    // The runtime has no delegates closed over a static method's first argument: a static method
    // binds only without a receiver, an instance method only with one of its class.
    if (!aotrun::MethodIsInstance(method))
    {
        if (target != nullptr)
            DelegateHelpers_RaiseBinding();
    }
    else if (target == nullptr || !aotrun::IsInstanceOf(target, aotrun::MethodGetClass(method)))
        DelegateHelpers_RaiseBinding();
    return DelegateHelpers_New(delegateType, method, target);
}

aotrun::MulticastDelegate* DelegateHelpers::CreateStaticDelegate(aotrun::Class* delegateType, aotrun::Method* method)
{
    DelegateHelpers_CheckArguments(delegateType, method);
    if (aotrun::MethodIsInstance(method))
        DelegateHelpers_RaiseBinding();
    return DelegateHelpers_New(delegateType, method, nullptr);
}

aotrun::Method* DelegateHelpers::GetMethodInfo(aotrun::Delegate* action)
{
    if (action == nullptr)
        aotrun::detail::RaiseNullReference();
    return action->m_Method;
}
} // namespace kovraengine
