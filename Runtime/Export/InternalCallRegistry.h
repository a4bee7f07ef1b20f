// Internal calls: the native functions that script code calls by name. Every one is registered
// here, by its full name "Namespace.Class::Method" (for example
// "KovraEngine.Transform::get_position_Injected"), before the script runtime is initialised.
// Hooks see each registration first, in the order they were added; then the pair goes to the
// runtime's table, where script-side wrappers resolve the full name with its parameter list first
// and the name cut before "(" second.
// The hook list is written by static start-up registrations, before any internal call is
// registered, and read without a lock.
#pragma once

typedef void (*InternalCallHook)(const char* name, const void* function);

void RegisterInternalCall(const char* name, const void* function);
// Appends a hook (no duplicate check); it does not see registrations made before it.
void RegisterInternalCallHook(InternalCallHook hook);
// The function a script-side wrapper with this signature binds to; null when none is registered.
const void* ResolveInternalCall(const char* signature);
