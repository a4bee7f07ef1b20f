// Delegate creation over reflected methods, used by the event machinery to turn a resolved
// listener method into a call of the event's delegate type. The runtime binds a delegate to a
// registered method and an optional receiver; what it cannot bind (a receiver of the wrong class,
// an instance method without one, a static method closed over a receiver) raises the binding
// ArgumentException instead of producing a delegate that would fail later.
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"

namespace kovraengine
{
class DelegateHelpers : public aotrun::Object
{
    AOTRUN_CLASS(DelegateHelpers, aotrun::Object)
    // A delegate of delegateType over method, bound to target.
    static aotrun::MulticastDelegate* CreateDelegate(aotrun::Method* method, aotrun::Class* delegateType,
                                                     aotrun::Object* target);
    // A delegate of delegateType over a static method.
    static aotrun::MulticastDelegate* CreateStaticDelegate(aotrun::Class* delegateType, aotrun::Method* method);
    // The script method a delegate calls (null for one over a native entry); raises on null.
    static aotrun::Method* GetMethodInfo(aotrun::Delegate* action);

    template <class D>
    static D* CreateDelegateOf(aotrun::Method* method, aotrun::Object* target)
    {
        return static_cast<D*>(CreateDelegate(method, D::StaticClass(), target));
    }
};
} // namespace kovraengine
