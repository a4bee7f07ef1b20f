// The internal-call registry: hooks first, in the order they were added, then the runtime's table.
// The one hook of the engine belongs to the job compiler, which records every internal call by name
// in its own table; it is added by a static start-up registration before the first internal call
// is registered, which is why the list is read without a lock.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
// Created on first use (by the first static registration, before any internal call is registered)
// and freed at process exit.
dynamic_array<InternalCallHook>& InternalCallRegistry_Hooks()
{
    static dynamic_array<InternalCallHook> s_hooks(kMemDynamicArray);
    return s_hooks;
}
} // namespace

void RegisterInternalCall(const char* name, const void* function)
{
    if (name == nullptr)
        return;
    for (InternalCallHook hook : InternalCallRegistry_Hooks())
        hook(name, function);
    ScriptingInternalCallTableAdd(name, function);
}

void RegisterInternalCallHook(InternalCallHook hook)
{
    if (hook != nullptr)
        InternalCallRegistry_Hooks().push_back(hook);
}

const void* ResolveInternalCall(const char* signature)
{
    return ScriptingInternalCallTableFind(signature);
}
