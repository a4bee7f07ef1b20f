// The module registry and its one-time initialisation.
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"

#include "Runtime/Core/Callbacks/LazyStatic.h"
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"

namespace
{
LazyStaticObject<ModuleRegistry> s_ModuleRegistry(kMemDynamicArray, "Modules", "ModuleRegistry");
const ModuleRegistrationFunction* s_StaticModules = nullptr;
size_t s_StaticModuleCount = 0;
} // namespace

ModuleRegistry::ModuleRegistry() : m_Descriptors(kMemDynamicArray), m_Initialized(false) {}

ModuleRegistry& GetModuleRegistry()
{
    return s_ModuleRegistry.Get();
}

void SetStaticModuleList(const ModuleRegistrationFunction* functions, size_t count)
{
    s_StaticModules = functions;
    s_StaticModuleCount = count;
}

void InitializeModules(ModuleRegistry& registry)
{
    if (registry.m_Initialized)
        return;
    for (size_t i = 0; i < s_StaticModuleCount; ++i)
        s_StaticModules[i](registry);
    RunStaticInitCallbacks();
    registry.m_RegistryHooks.Invoke(&registry);
    registry.m_Initialized = true;
}
