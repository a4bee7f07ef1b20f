// ModuleRegistry: the process-wide record of the engine's statically linked modules. Each module's
// registration function adds its descriptor and its hooks; InitializeModules runs every
// registration once, then the static initialisation list, then the hooks that want the registry.
// Start-up invokes the initialise hooks after InitializeModules, shutdown the clean-up hooks.
// Used from the main thread only, like the callback arrays it holds.
#pragma once
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/dynamic_array.h"

// One required-component pair of a module: a game object carrying a component of the first class
// must also carry one of the second. Classes are named as the native class registry names them, so a
// module can list classes that this build does not register: such a pair has no effect.
struct ModuleRequiredComponentPair
{
    const char* componentClassName;
    const char* requiredClassName;
};

// A module's descriptor (static, owned by the module): its required-component pairs, read in order
// by the object model the first time it needs the required components of a class.
struct ModuleDescriptor
{
    const ModuleRequiredComponentPair* requiredComponents; // null when the module has none
    UInt64 requiredComponentCount;
};

class ModuleRegistry;
typedef void (*ModuleRegistrationFunction)(ModuleRegistry& registry);

class ModuleRegistry
{
public:
    ModuleRegistry();

    CallbackArray& GetInitializeHooks() { return m_InitializeHooks; }
    // Every module registers a function here that does nothing; nothing runs this list.
    CallbackArray& GetSecondaryHooks() { return m_SecondaryHooks; }
    CallbackArray& GetCleanupHooks() { return m_CleanupHooks; }
    CallbackArray1<ModuleRegistry*>& GetRegistryHooks() { return m_RegistryHooks; }

    void AddModuleDescriptor(const ModuleDescriptor* descriptor) { m_Descriptors.push_back(descriptor); }
    const dynamic_array<const ModuleDescriptor*>& GetModuleDescriptors() const { return m_Descriptors; }
    bool IsInitialized() const { return m_Initialized; }

private:
    friend void InitializeModules(ModuleRegistry& registry);

    CallbackArray m_InitializeHooks;
    CallbackArray m_SecondaryHooks;
    CallbackArray m_CleanupHooks;
    CallbackArray1<ModuleRegistry*> m_RegistryHooks;
    dynamic_array<const ModuleDescriptor*> m_Descriptors;
    bool m_Initialized;
};

// Created on first use; freed by the static clean-up pass at exit.
ModuleRegistry& GetModuleRegistry();

// The generated list of the build's module registration functions, installed by player start-up
// before InitializeModules runs. The list must stay valid for the life of the process.
void SetStaticModuleList(const ModuleRegistrationFunction* functions, size_t count);

// Registers the listed modules, runs the static initialisation list and invokes the registry
// hooks, once; later calls do nothing.
void InitializeModules(ModuleRegistry& registry);
