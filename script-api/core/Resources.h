// KovraEngine.Resources: assets shipped in the player's resource table, loaded by path.
#pragma once
#include "script-api/core/Object.h"

namespace kovraengine
{
class Resources : public aotrun::Object
{
    AOTRUN_CLASS(Resources, aotrun::Object)
    // The first resource at the path whose type is the requested one or derives from it; null when none.
    static kovraengine::Object* Load(aotrun::String* path, aotrun::TypeObject* systemTypeInstance);
    static kovraengine::Object* Load(aotrun::String* path);
    // Every engine object of the type, assets and inactive objects included.
    static aotrun::ArrayBase* FindObjectsOfTypeAll(aotrun::TypeObject* type);
    static kovraengine::Object* GetBuiltinResource(aotrun::TypeObject* type, aotrun::String* path);
};
} // namespace kovraengine
