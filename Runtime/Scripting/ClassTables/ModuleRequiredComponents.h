// The module descriptors of the statically linked engine modules: each module's required-component
// pairs (a component class and a class that every game object carrying it must also carry), which
// the module's registration hands to the ModuleRegistry and the object model reads the first time it
// needs the required components of a class. Pairs whose classes this build does not register have
// no effect; those the modules list for classes that no build of this engine has are left out.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class ModuleRegistry;
struct ModuleDescriptor;

// The modules that supply a descriptor, in the order in which they register.
enum class EngineModule : UInt8
{
    Core,
    Animation,
    AssetBundle,
    Audio,
    Director,
    ParticleSystem,
    Physics,
    Physics2D,
    SpriteMask,
    TextRendering,
    UI,
    WebRequest,
    Video,
    IMGUI,
    ImageConversion,
    JSONSerialize,
    Analytics,
    GameCenter,
    TextCore,
    Grid,
    ConnectServices,
    CrashReporting,
    TLS,
    Count
};

// The module's static descriptor, (re)stating its pair array (null when it has none) and pair count;
// every call returns the same address with the same contents.
const ModuleDescriptor* GetModuleRequirements(EngineModule module);
const ModuleDescriptor* GetCoreModuleRequirements();
const ModuleDescriptor* GetAnimationModuleRequirements();
const ModuleDescriptor* GetAudioModuleRequirements();
const ModuleDescriptor* GetParticleSystemModuleRequirements();
const ModuleDescriptor* GetPhysicsModuleRequirements();

// The module's part of its registration: appends its descriptor to the registry's descriptor list
// and its own do-nothing function to the registry's secondary hook list (which nothing invokes).
void RegisterModuleRequirements(ModuleRegistry& registry, EngineModule module);
