// KovraEngine.AnimationCurve: a handle class over the engine's keyframed float curve. The curve
// lives in the engine (m_NativePtr); every member but the two curve builders and equality is an
// internal call. A handle whose native curve is gone raises ArgumentNullException from any call.
#pragma once

#include "script-api/core/math/Matrix4x4.h"

namespace kovraengine
{
// How a curve continues before its first and after its last key: the engine curve's own modes.
enum class WrapMode : int32_t
{
    PingPong = 0, // back and forth over the key range
    Repeat = 1,   // the key range repeats
    Clamp = 2,    // the end value holds
    Default = 3,  // no mode of its own: clamps
};

class AnimationCurve : public aotrun::Object
{
    AOTRUN_CLASS(AnimationCurve, aotrun::Object)

    void* m_NativePtr = nullptr; // the engine's curve

    void Ctor(); // no keys
    void CtorWithKeys(aotrun::Array<Keyframe>* keys);
    void Finalize() override;

    float Evaluate(float time);
    aotrun::Array<Keyframe>* get_keys();
    int32_t AddKey(Keyframe key);
    int32_t get_length();
    WrapMode get_preWrapMode();
    void set_preWrapMode(WrapMode mode);
    WrapMode get_postWrapMode();
    void set_postWrapMode(WrapMode mode);

    static AnimationCurve* MakeLinearCurve(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve* MakeFlatTangentCurve(float timeStart, float valueStart, float timeEnd,
                                                float valueEnd);

    bool Equals(aotrun::Object* other) override;
    bool EqualsCurve(AnimationCurve* other);
    int32_t GetHashCode() override;

    // Internal calls.
    static void* Internal_Create(aotrun::Array<Keyframe>* keys);
    static void Internal_Destroy(void* nativePtr);
    bool Internal_Equals(void* other);
};
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::WrapMode)
