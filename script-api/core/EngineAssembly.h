// "KovraEngine.dll", the engine's umbrella assembly: the engine names it when it looks up its own
// classes (the script object base, the stack-trace utility, the unhandled-exception handler), and
// the script runtime manager finds them in the module assemblies listed after it. It declares no
// class of its own; like every assembly it has its module type, "<Module>" in the global
// namespace, whose registration makes the runtime load the assembly.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
inline constexpr const char* kEngineAssembly = "KovraEngine.dll";

// The module type of the umbrella assembly (registers it on first call).
aotrun::Class* EngineAssemblyModuleClass();
} // namespace kovraengine
