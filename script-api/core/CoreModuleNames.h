// The assembly that holds the script-facing core classes.
#pragma once

namespace KovraEngine
{
inline constexpr const char kCoreModuleAssembly[] = "KovraEngine.CoreModule.dll";
}
