// Keyframe: one key of an animation curve: time, value, incoming and outgoing slope, and the
// optional tangent weights (weightedMode bit 0: in weight used, bit 1: out weight used). The float
// key is 28 bytes and serialized as "Keyframe" version 3. Keys of 3-vector and quaternion curves
// hold one value, slope and weight per component.
#pragma once
#include "Runtime/Core/Math/Quaternion.h"

enum KeyframeWeightedMode : SInt32
{
    kWeightedModeNone = 0,
    kWeightedModeIn = 1,
    kWeightedModeOut = 2,
    kWeightedModeBoth = 3,
};

inline constexpr float kDefaultKeyframeWeight = 1.0f / 3.0f;

// Per value type: the number of float components and a value with every component set to f.
template <class T>
struct CurveValueTraits;
template <>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static constexpr float Filled(float f) { return f; }
};
template <>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr Vector3f Filled(float f) { return Vector3f(f, f, f); }
};
template <>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr Quaternionf Filled(float f) { return Quaternionf(f, f, f, f); }
};

template <class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value = CurveValueTraits<T>::Filled(0.0f);
    T inSlope = CurveValueTraits<T>::Filled(0.0f);
    T outSlope = CurveValueTraits<T>::Filled(0.0f);
    SInt32 weightedMode = kWeightedModeNone;
    T inWeight = CurveValueTraits<T>::Filled(kDefaultKeyframeWeight);
    T outWeight = CurveValueTraits<T>::Filled(kDefaultKeyframeWeight);

    constexpr KeyframeTpl() = default;
    // Zero slopes, weighted mode 0, both weights 1/3.
    constexpr KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
        transfer.Transfer(weightedMode, "weightedMode");
        transfer.Transfer(inWeight, "inWeight");
        transfer.Transfer(outWeight, "outWeight");
    }
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(Keyframe) == 28);

// Component i of a curve value (all value types are plain float arrays).
template <class T>
inline float& CurveComponent(T& v, int i)
{
    return reinterpret_cast<float*>(&v)[i];
}
template <class T>
inline float CurveComponent(const T& v, int i)
{
    return reinterpret_cast<const float*>(&v)[i];
}
