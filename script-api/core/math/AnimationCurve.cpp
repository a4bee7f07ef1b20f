#include "script-api/core/math/AnimationCurve.h"

namespace kovraengine
{
namespace
{
// One key or two, the curve built by the keys constructor; the slopes are the caller's.
AnimationCurve* AnimationCurve_FromSpan(float timeStart, float valueStart, float timeEnd, float valueEnd,
                                        float slope)
{
    const bool single = timeStart == timeEnd;
    auto* keys = aotrun::Array<Keyframe>::New(single ? 1 : 2);
    // Modes and weights stay 0.
    (*keys)[0] = Keyframe(timeStart, valueStart, 0.0f, single ? 0.0f : slope);
    if (!single)
        (*keys)[1] = Keyframe(timeEnd, valueEnd, slope, 0.0f);
    AnimationCurve* curve = aotrun::New<AnimationCurve>();
    curve->CtorWithKeys(keys);
    return curve;
}
} // namespace

void AnimationCurve::Ctor()
{
    m_NativePtr = Internal_Create(nullptr);
}

void AnimationCurve::CtorWithKeys(aotrun::Array<Keyframe>* keys)
{
    m_NativePtr = Internal_Create(keys);
}

void AnimationCurve::Finalize()
{
    ReleaseInFinalizer([this] { Internal_Destroy(m_NativePtr); });
    m_NativePtr = nullptr;
    aotrun::Object::Finalize();
}

float AnimationCurve::Evaluate(float time)
{
    using Fn = float (*)(AnimationCurve*, float);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::Evaluate(System.Single)")(this, time);
}

aotrun::Array<Keyframe>* AnimationCurve::get_keys()
{
    using Fn = aotrun::Array<Keyframe>* (*)(AnimationCurve*);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::GetKeys()")(this);
}

int32_t AnimationCurve::AddKey(Keyframe key)
{
    using Fn = int32_t (*)(AnimationCurve*, const Keyframe*);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::AddKey_Internal_Injected(KovraEngine.Keyframe&)")(
        this, &key);
}

int32_t AnimationCurve::get_length()
{
    using Fn = int32_t (*)(AnimationCurve*);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::get_length()")(this);
}

WrapMode AnimationCurve::get_preWrapMode()
{
    using Fn = WrapMode (*)(AnimationCurve*);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::get_preWrapMode()")(this);
}

void AnimationCurve::set_preWrapMode(WrapMode mode)
{
    using Fn = void (*)(AnimationCurve*, WrapMode);
    KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::set_preWrapMode(KovraEngine.WrapMode)")(this, mode);
}

WrapMode AnimationCurve::get_postWrapMode()
{
    using Fn = WrapMode (*)(AnimationCurve*);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::get_postWrapMode()")(this);
}

void AnimationCurve::set_postWrapMode(WrapMode mode)
{
    using Fn = void (*)(AnimationCurve*, WrapMode);
    KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::set_postWrapMode(KovraEngine.WrapMode)")(this, mode);
}

void* AnimationCurve::Internal_Create(aotrun::Array<Keyframe>* keys)
{
    using Fn = void* (*)(aotrun::Array<Keyframe>*);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::Internal_Create(KovraEngine.Keyframe[])")(keys);
}

void AnimationCurve::Internal_Destroy(void* nativePtr)
{
    using Fn = void (*)(void*);
    KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::Internal_Destroy(System.IntPtr)")(nativePtr);
}

bool AnimationCurve::Internal_Equals(void* other)
{
    using Fn = bool (*)(AnimationCurve*, void*);
    return KOVRA_ICALL(Fn, "KovraEngine.AnimationCurve::Internal_Equals(System.IntPtr)")(this, other);
}

AnimationCurve* AnimationCurve::MakeLinearCurve(float timeStart, float valueStart, float timeEnd,
                                                float valueEnd)
{
    if (timeStart == timeEnd)
        return AnimationCurve_FromSpan(timeStart, valueStart, timeEnd, valueEnd, 0.0f);
    return AnimationCurve_FromSpan(timeStart, valueStart, timeEnd, valueEnd,
                                   (valueEnd - valueStart) / (timeEnd - timeStart));
}

AnimationCurve* AnimationCurve::MakeFlatTangentCurve(float timeStart, float valueStart, float timeEnd,
                                                     float valueEnd)
{
    return AnimationCurve_FromSpan(timeStart, valueStart, timeEnd, valueEnd, 0.0f);
}

bool AnimationCurve::Equals(aotrun::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (aotrun::ObjectGetClass(other) != aotrun::ObjectGetClass(this))
        return false;
    return EqualsCurve(static_cast<AnimationCurve*>(other));
}

bool AnimationCurve::EqualsCurve(AnimationCurve* other)
{
    if (other == nullptr)
        return false;
    if (other == this || other->m_NativePtr == m_NativePtr)
        return true;
    return Internal_Equals(other->m_NativePtr);
}

int32_t AnimationCurve::GetHashCode()
{
    // The runtime's hash of a native pointer: its low and high words folded together.
    const uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(m_NativePtr));
    return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
}

void AnimationCurve::Describe(aotrun::ClassBuilder<AnimationCurve>& builder)
{
    builder.Sealed().Finalizer();
    builder.Field("m_NativePtr", &AnimationCurve::m_NativePtr, aotrun::kFieldPrivate);
    builder.Method<&AnimationCurve::Internal_Destroy>("Internal_Destroy");
    builder.Method<&AnimationCurve::Internal_Create>("Internal_Create");
    builder.Method<&AnimationCurve::Internal_Equals>("Internal_Equals");
    builder.Method<&AnimationCurve::Finalize>("Finalize");
    builder.Method<&AnimationCurve::Evaluate>("Evaluate");
    builder.Method<&AnimationCurve::get_keys>("get_keys");
    builder.Method<&AnimationCurve::AddKey>("AddKey");
    builder.Method<&AnimationCurve::get_length>("get_length");
    builder.Method<&AnimationCurve::get_preWrapMode>("get_preWrapMode");
    builder.Method<&AnimationCurve::set_preWrapMode>("set_preWrapMode");
    builder.Method<&AnimationCurve::get_postWrapMode>("get_postWrapMode");
    builder.Method<&AnimationCurve::set_postWrapMode>("set_postWrapMode");
    builder.Method<&AnimationCurve::MakeLinearCurve>("MakeLinearCurve");
    builder.Method<&AnimationCurve::MakeFlatTangentCurve>("MakeFlatTangentCurve");
    builder.Method<&AnimationCurve::Equals>("Equals");
    builder.Method<&AnimationCurve::EqualsCurve>("Equals");
    builder.Method<&AnimationCurve::GetHashCode>("GetHashCode");
    builder.Constructor<&AnimationCurve::CtorWithKeys>();
    builder.Constructor<&AnimationCurve::Ctor>();
}
} // namespace kovraengine
