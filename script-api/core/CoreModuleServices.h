// The core module's service classes (logging, console and stack traces, time, application): the
// function that registers them, called from RegisterCoreModuleScriptClasses.
#pragma once

namespace kovraengine
{
void RegisterCoreModuleServiceClasses();
}
