// The math value types of the script API, and the start-up call that registers them all (a static
// library drops the object files nothing refers to, so the player touches every class once).
#pragma once

namespace kovraengine
{
void RegisterScriptMathClasses();
}
