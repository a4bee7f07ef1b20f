// Native halves of KovraEngine.AnimationCurve: a handle class whose m_NativePtr owns one engine
// float curve. Calls on a handle without a curve raise ArgumentNullException for "_kovra_self".
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/MathInternalCalls.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <algorithm>
#include <cstring>

namespace
{
static_assert(sizeof(KeyframeTpl<float>) == 28, "the script key record has the engine key's layout");

AnimationCurve* CurveBindings_Self(ScriptingObjectPtr self)
{
    return static_cast<AnimationCurve*>(GetHandleNativePtrOrRaise(self));
}

// Keys from script code may come in any order; the engine curve keeps them sorted by time.
void* CurveBindings_Create(ScriptingArrayPtr keys)
{
    AnimationCurve* curve = KOVRA_NEW(AnimationCurve, kMemAnimation)(kMemAnimation);
    if (keys == nullptr)
        return curve;
    const UInt32 count = GetScriptingArrayLength(keys);
    dynamic_array<KeyframeTpl<float>> sorted(kMemTempAlloc);
    sorted.resize_uninitialized(count);
    if (count > 0)
        std::memcpy(sorted.data(), ScriptingArrayElementAddress(keys, sizeof(KeyframeTpl<float>), 0),
                    count * sizeof(KeyframeTpl<float>));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KeyframeTpl<float>& a, const KeyframeTpl<float>& b)
                     { return a.time < b.time; });
    curve->Assign(sorted.begin(), sorted.end());
    return curve;
}

void CurveBindings_Destroy(void* nativePtr)
{
    if (nativePtr != nullptr)
        KOVRA_DELETE(static_cast<AnimationCurve*>(nativePtr), kMemAnimation);
}

float CurveBindings_Evaluate(ScriptingObjectPtr self, float time)
{
    return CurveBindings_Self(self)->Evaluate(time);
}

ScriptingArrayPtr CurveBindings_GetKeys(ScriptingObjectPtr self)
{
    const AnimationCurve* curve = CurveBindings_Self(self);
    ScriptingClassPtr keyClass =
        RequireScriptingClass("KovraEngine.CoreModule.dll", "KovraEngine", "Keyframe");
    const int count = curve->GetKeyCount();
    ScriptingArrayPtr keys = ScriptingArrayNew(keyClass, sizeof(KeyframeTpl<float>), size_t(count));
    if (keys != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementAddress(keys, sizeof(KeyframeTpl<float>), 0),
                    curve->GetKeys().data(), size_t(count) * sizeof(KeyframeTpl<float>));
    return keys;
}

int CurveBindings_AddKey(ScriptingObjectPtr self, const KeyframeTpl<float>* key)
{
    return CurveBindings_Self(self)->AddKey(*key);
}

int CurveBindings_GetLength(ScriptingObjectPtr self)
{
    return CurveBindings_Self(self)->GetKeyCount();
}

// Script wrap modes are the engine curve's (CurveWrapMode); a value outside them is stored as
// given and clamps, as the engine curve treats every unknown mode.
SInt32 CurveBindings_GetPreWrap(ScriptingObjectPtr self)
{
    return CurveBindings_Self(self)->GetPreInfinity();
}
void CurveBindings_SetPreWrap(ScriptingObjectPtr self, SInt32 mode)
{
    CurveBindings_Self(self)->SetPreInfinity(mode);
}
SInt32 CurveBindings_GetPostWrap(ScriptingObjectPtr self)
{
    return CurveBindings_Self(self)->GetPostInfinity();
}
void CurveBindings_SetPostWrap(ScriptingObjectPtr self, SInt32 mode)
{
    CurveBindings_Self(self)->SetPostInfinity(mode);
}

// Equal curves: the same wrap modes and the same keys, field by field.
bool CurveBindings_Equals(ScriptingObjectPtr self, void* otherPtr)
{
    const AnimationCurve* curve = CurveBindings_Self(self);
    const AnimationCurve* other = static_cast<const AnimationCurve*>(otherPtr);
    if (other == nullptr)
        return false;
    if (curve->GetPreInfinity() != other->GetPreInfinity() ||
        curve->GetPostInfinity() != other->GetPostInfinity() || curve->GetKeyCount() != other->GetKeyCount())
        return false;
    for (int i = 0; i < curve->GetKeyCount(); ++i)
    {
        const KeyframeTpl<float>& a = curve->GetKey(i);
        const KeyframeTpl<float>& b = other->GetKey(i);
        if (a.time != b.time || a.value != b.value || a.inSlope != b.inSlope || a.outSlope != b.outSlope ||
            a.weightedMode != b.weightedMode || a.inWeight != b.inWeight || a.outWeight != b.outWeight)
            return false;
    }
    return true;
}
} // namespace

void RegisterAnimationCurveInternalCalls()
{
    static const InternalCallEntry kEntries[] = {
        {"KovraEngine.AnimationCurve::Internal_Create", reinterpret_cast<const void*>(&CurveBindings_Create)},
        {"KovraEngine.AnimationCurve::Internal_Destroy",
         reinterpret_cast<const void*>(&CurveBindings_Destroy)},
        {"KovraEngine.AnimationCurve::Evaluate", reinterpret_cast<const void*>(&CurveBindings_Evaluate)},
        {"KovraEngine.AnimationCurve::GetKeys", reinterpret_cast<const void*>(&CurveBindings_GetKeys)},
        {"KovraEngine.AnimationCurve::AddKey_Internal_Injected",
         reinterpret_cast<const void*>(&CurveBindings_AddKey)},
        {"KovraEngine.AnimationCurve::get_length", reinterpret_cast<const void*>(&CurveBindings_GetLength)},
        {"KovraEngine.AnimationCurve::get_preWrapMode",
         reinterpret_cast<const void*>(&CurveBindings_GetPreWrap)},
        {"KovraEngine.AnimationCurve::set_preWrapMode",
         reinterpret_cast<const void*>(&CurveBindings_SetPreWrap)},
        {"KovraEngine.AnimationCurve::get_postWrapMode",
         reinterpret_cast<const void*>(&CurveBindings_GetPostWrap)},
        {"KovraEngine.AnimationCurve::set_postWrapMode",
         reinterpret_cast<const void*>(&CurveBindings_SetPostWrap)},
        {"KovraEngine.AnimationCurve::Internal_Equals", reinterpret_cast<const void*>(&CurveBindings_Equals)},
    };
    RegisterInternalCallEntries(kEntries);
}
