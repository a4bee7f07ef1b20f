// The asset-bundle module as the engine sees it: its interface object (what scene loading, the
// unused-asset collection and file-level code ask of loaded bundles) and its registration with the
// module registry, whose initialise hook installs the interface and whose clean-up hook removes it.
#pragma once

class IAssetBundle;
class ModuleRegistry;

// The module's interface object (one per process).
IAssetBundle& GetAssetBundleInterfaceImpl();

// Adds the module's descriptor (it requires no components) and its hooks to the registry.
void RegisterAssetBundleModule(ModuleRegistry& registry);
