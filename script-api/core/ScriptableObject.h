// KovraEngine.ScriptableObject: an engine object defined by script code and not attached to a game
// object. One made with new gets its native counterpart from its constructor.
#pragma once
#include "script-api/core/Object.h"

namespace kovraengine
{
class ScriptableObject : public Object
{
    AOTRUN_CLASS(ScriptableObject, Object)
    void Ctor();
    static ScriptableObject* CreateInstance(aotrun::TypeObject* type);
    static ScriptableObject* CreateInstanceByName(aotrun::String* className);
};
} // namespace kovraengine
