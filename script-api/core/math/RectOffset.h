// KovraEngine.RectOffset: four edge offsets (left, right, top, bottom) in a native record. A
// RectOffset made by its parameterless constructor owns its record and frees it when destroyed or
// finalised; one made over another object's record (sourceStyle) never frees it.
#pragma once

#include "script-api/core/math/ScriptMathCommon.h"

namespace kovraengine
{
class RectOffset : public aotrun::Object
{
    AOTRUN_CLASS(RectOffset, aotrun::Object)

    void* m_NativePointer = nullptr;         // "nativePointer": the native record
    aotrun::Object* m_SourceStyle = nullptr; // the record's owner, null when this object owns it

    void Ctor();
    void CtorOver(aotrun::Object* sourceStyle, void* source);
    void Finalize() override;
    void Destroy();

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    aotrun::String* ToString() override;

    // Internal calls.
    static void* InternalCreate();
    static void InternalDestroy(void* record);
};
} // namespace kovraengine
