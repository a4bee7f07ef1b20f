// Native halves of KovraEngine.RectTransform: the layout values by address (the script Vector2 and
// Rect have the layouts of the engine's Vector2f and Rectf). A null or destroyed receiver, or one
// whose native object is not a rect transform, raises NullReferenceException.
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
RectTransform& RectTransformBindings_Self(ScriptingObjectPtr self)
{
    return *GetEngineObjectOrRaise<RectTransform>(self);
}

void RectTransformBindings_GetRect(ScriptingObjectPtr self, Rectf* out)
{
    *out = RectTransformBindings_Self(self).GetRect();
}

// One getter and one setter per Vector2f layout value of the engine's rect transform.
template <auto Get>
void RectTransformBindings_GetVector(ScriptingObjectPtr self, Vector2f* out)
{
    *out = (RectTransformBindings_Self(self).*Get)();
}
template <auto Set>
void RectTransformBindings_SetVector(ScriptingObjectPtr self, const Vector2f* value)
{
    (RectTransformBindings_Self(self).*Set)(*value);
}

// The engine asks scripts to apply their driven values again: the script side's static
// SendReapplyDrivenProperties, found by name when the class tables were built. A script exception
// is logged by the invocation.
void RectTransformBindings_ReapplyDrivenProperties(RectTransform& rectTransform)
{
    ScriptingMethodPtr send = GetCoreModuleScriptingClasses().rectTransform_SendReapplyDrivenProperties;
    if (send == nullptr)
        return;
    ManagedInvocation invocation(send);
    invocation.AddObject(GetOrCreateScriptingWrapper(&rectTransform));
    invocation.Invoke();
}
} // namespace

void RegisterRectTransformBindings()
{
    static const InternalCallEntry kEntries[] = {
        {"KovraEngine.RectTransform::get_rect_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_GetRect)},
        {"KovraEngine.RectTransform::get_anchorMin_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_GetVector<&RectTransform::GetAnchorMin>)},
        {"KovraEngine.RectTransform::set_anchorMin_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_SetVector<&RectTransform::SetAnchorMin>)},
        {"KovraEngine.RectTransform::get_anchorMax_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_GetVector<&RectTransform::GetAnchorMax>)},
        {"KovraEngine.RectTransform::set_anchorMax_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_SetVector<&RectTransform::SetAnchorMax>)},
        {"KovraEngine.RectTransform::get_anchoredPosition_Injected",
         reinterpret_cast<const void*>(
             &RectTransformBindings_GetVector<&RectTransform::GetAnchoredPosition>)},
        {"KovraEngine.RectTransform::set_anchoredPosition_Injected",
         reinterpret_cast<const void*>(
             &RectTransformBindings_SetVector<&RectTransform::SetAnchoredPosition>)},
        {"KovraEngine.RectTransform::get_sizeDelta_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_GetVector<&RectTransform::GetSizeDelta>)},
        {"KovraEngine.RectTransform::set_sizeDelta_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_SetVector<&RectTransform::SetSizeDelta>)},
        {"KovraEngine.RectTransform::get_pivot_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_GetVector<&RectTransform::GetPivot>)},
        {"KovraEngine.RectTransform::set_pivot_Injected",
         reinterpret_cast<const void*>(&RectTransformBindings_SetVector<&RectTransform::SetPivot>)},
    };
    RegisterInternalCallEntries(kEntries);
    RectTransform::SetReapplyDrivenPropertiesHook(&RectTransformBindings_ReapplyDrivenProperties);
}
