// The script logger's entries as this module's classes reach them: through KovraEngine.Debug, found
// by name (Debug lives in its own group of classes and sits above these). A missing entry raises
// MissingMethodException with its name.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
// Debug.Log(message) and Debug.LogWarning(message, context).
void DebugLog(aotrun::Object* message);
void DebugLogWarning(aotrun::Object* message, aotrun::Object* context);
} // namespace kovraengine
