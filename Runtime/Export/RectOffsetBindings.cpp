// Native halves of KovraEngine.RectOffset: the handle's first field addresses a record of four
// edge offsets. A handle without a record raises ArgumentNullException for "_kovra_self".
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/MathInternalCalls.h"
#include "Runtime/Export/ScriptBindingChecks.h"

namespace
{
// The native record, in this order.
struct RectOffsetRecord
{
    SInt32 left = 0;
    SInt32 right = 0;
    SInt32 top = 0;
    SInt32 bottom = 0;
};
static_assert(sizeof(RectOffsetRecord) == 16);

RectOffsetRecord* RectOffsetBindings_Self(ScriptingObjectPtr self)
{
    return static_cast<RectOffsetRecord*>(GetHandleNativePtrOrRaise(self));
}

void* RectOffsetBindings_Create()
{
    return KOVRA_NEW(RectOffsetRecord, kMemDefault)();
}
void RectOffsetBindings_Destroy(void* record)
{
    if (record != nullptr)
        KOVRA_DELETE(static_cast<RectOffsetRecord*>(record), kMemDefault);
}
SInt32 RectOffsetBindings_GetLeft(ScriptingObjectPtr self)
{
    return RectOffsetBindings_Self(self)->left;
}
void RectOffsetBindings_SetLeft(ScriptingObjectPtr self, SInt32 value)
{
    RectOffsetBindings_Self(self)->left = value;
}
SInt32 RectOffsetBindings_GetRight(ScriptingObjectPtr self)
{
    return RectOffsetBindings_Self(self)->right;
}
SInt32 RectOffsetBindings_GetTop(ScriptingObjectPtr self)
{
    return RectOffsetBindings_Self(self)->top;
}
void RectOffsetBindings_SetTop(ScriptingObjectPtr self, SInt32 value)
{
    RectOffsetBindings_Self(self)->top = value;
}
SInt32 RectOffsetBindings_GetBottom(ScriptingObjectPtr self)
{
    return RectOffsetBindings_Self(self)->bottom;
}
void RectOffsetBindings_SetBottom(ScriptingObjectPtr self, SInt32 value)
{
    RectOffsetBindings_Self(self)->bottom = value;
}
// Sums wrap in 32 bits rather than overflowing.
SInt32 RectOffsetBindings_GetHorizontal(ScriptingObjectPtr self)
{
    const RectOffsetRecord* record = RectOffsetBindings_Self(self);
    return SInt32(UInt32(record->left) + UInt32(record->right));
}
SInt32 RectOffsetBindings_GetVertical(ScriptingObjectPtr self)
{
    const RectOffsetRecord* record = RectOffsetBindings_Self(self);
    return SInt32(UInt32(record->top) + UInt32(record->bottom));
}
} // namespace

void RegisterRectOffsetInternalCalls()
{
    static const InternalCallEntry kEntries[] = {
        {"KovraEngine.RectOffset::InternalCreate", reinterpret_cast<const void*>(&RectOffsetBindings_Create)},
        {"KovraEngine.RectOffset::InternalDestroy",
         reinterpret_cast<const void*>(&RectOffsetBindings_Destroy)},
        {"KovraEngine.RectOffset::get_left", reinterpret_cast<const void*>(&RectOffsetBindings_GetLeft)},
        {"KovraEngine.RectOffset::set_left", reinterpret_cast<const void*>(&RectOffsetBindings_SetLeft)},
        {"KovraEngine.RectOffset::get_right", reinterpret_cast<const void*>(&RectOffsetBindings_GetRight)},
        {"KovraEngine.RectOffset::get_top", reinterpret_cast<const void*>(&RectOffsetBindings_GetTop)},
        {"KovraEngine.RectOffset::set_top", reinterpret_cast<const void*>(&RectOffsetBindings_SetTop)},
        {"KovraEngine.RectOffset::get_bottom", reinterpret_cast<const void*>(&RectOffsetBindings_GetBottom)},
        {"KovraEngine.RectOffset::set_bottom", reinterpret_cast<const void*>(&RectOffsetBindings_SetBottom)},
        {"KovraEngine.RectOffset::get_horizontal",
         reinterpret_cast<const void*>(&RectOffsetBindings_GetHorizontal)},
        {"KovraEngine.RectOffset::get_vertical",
         reinterpret_cast<const void*>(&RectOffsetBindings_GetVertical)},
    };
    RegisterInternalCallEntries(kEntries);
}
