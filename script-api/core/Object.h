// KovraEngine.Object: the script-side handle of every engine object. It owns nothing but the
// address of its native counterpart (m_CachedPtr, right after the object header, where native code
// reads it); the engine clears it when the native object is destroyed, so a destroyed object
// behaves as null: it compares equal to null, tests false and has instance ID 0.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class Object : public aotrun::Object
{
    AOTRUN_CLASS(Object, aotrun::Object)

    void* m_CachedPtr = nullptr;

    aotrun::String* get_name();
    void set_name(aotrun::String* value);
};
} // namespace kovraengine
