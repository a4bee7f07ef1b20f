// The core module of the script API: the assembly its classes are registered in, and the one
// function that makes sure they are. A static library drops object files nothing refers to, so a
// program that needs the classes found by name (the player, whose class tables look them up at
// start-up) calls RegisterCoreModuleScriptClasses before the script runtime manager builds them.
#pragma once
#include "script-api/core/math/ScriptMathCommon.h" // kCoreModuleAssembly, shared with the value types

namespace kovraengine
{
void RegisterCoreModuleScriptClasses();
} // namespace kovraengine
