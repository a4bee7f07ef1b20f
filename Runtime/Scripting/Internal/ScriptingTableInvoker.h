// Shared body of every class-table invoker (core-module and module tables): the exception-slot rule,
// the never-call-a-null-entry rule and the argument kinds, in one place.
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ManagedInvocation.h"

// Argument kinds that a plain C++ type does not tell apart.
struct ScriptingTableEnumArgument
{
    SInt32 value;
};
struct ScriptingTableIntPtrArgument // an address the script writes through (a by-reference result)
{
    void* value;
};

inline void AddScriptingTableArgument(ManagedInvocation& invocation, bool value)
{
    invocation.AddBool(value);
}
inline void AddScriptingTableArgument(ManagedInvocation& invocation, SInt32 value)
{
    invocation.AddInt(value);
}
inline void AddScriptingTableArgument(ManagedInvocation& invocation, SInt64 value)
{
    invocation.AddInt64(value);
}
inline void AddScriptingTableArgument(ManagedInvocation& invocation, float value)
{
    invocation.AddFloat(value);
}
inline void AddScriptingTableArgument(ManagedInvocation& invocation, ScriptingObjectPtr value)
{
    invocation.AddObject(value);
}
inline void AddScriptingTableArgument(ManagedInvocation& invocation, const char* utf8)
{
    invocation.AddString(utf8);
}
inline void AddScriptingTableArgument(ManagedInvocation& invocation, ScriptingTableEnumArgument value)
{
    invocation.AddEnum(value.value);
}
inline void AddScriptingTableArgument(ManagedInvocation& invocation, ScriptingTableIntPtrArgument value)
{
    invocation.AddIntPtr(value.value);
}

// Calls method (on receiver, or static when receiver is null) with the arguments in order and
// converts the result to Result (void, bool, SInt32 or ScriptingObjectPtr). With a slot, exception
// logging is off and the slot receives a raised exception (null otherwise); without one the
// invocation logs it. A null method calls nothing and gives Result's neutral value (false, 0, null).
template <class Result, class... Args>
Result CallScriptingTableMethod(ScriptingObjectPtr receiver, ScriptingMethodPtr method,
                                ScriptingExceptionPtr* outException, Args... args)
{
    if (outException != nullptr)
        *outException = nullptr;
    if (method == nullptr)
        return Result();
    ManagedInvocation invocation = receiver != nullptr ? ManagedInvocation(receiver, method) : ManagedInvocation(method);
    invocation.m_LogException = outException == nullptr;
    (AddScriptingTableArgument(invocation, args), ...);
    if constexpr (std::is_same_v<Result, bool>)
        return invocation.InvokeBool(outException);
    else if constexpr (std::is_same_v<Result, SInt32>)
        return invocation.InvokeInt(outException);
    else if constexpr (std::is_same_v<Result, ScriptingObjectPtr>)
        return invocation.InvokeObject(outException);
    else
        invocation.Invoke(outException);
}

// The static form.
template <class Result, class... Args>
Result CallScriptingTableStatic(ScriptingMethodPtr method, ScriptingExceptionPtr* outException, Args... args)
{
    return CallScriptingTableMethod<Result>(nullptr, method, outException, args...);
}
