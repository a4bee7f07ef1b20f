// AnimationCurve: a keyframed curve of floats, 3-vectors or quaternions, evaluated as cubic Hermite
// segments between sorted keys. Outside the key range the pre/post-infinity wrap mode applies.
// Evaluation caches the current segment's polynomial: Evaluate(t) without a cache argument writes
// the curve's own cache, so only one thread at a time may evaluate a curve that way; threads that
// share a curve pass their own Cache. Tangent weights are stored but the segment polynomial ignores
// them; ConvertToUnweightedCurve bakes them into plain keys.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Curves/Keyframe.h"
#include "Runtime/Core/Math/TransferFlags.h"
#include "Runtime/Core/Math/Vector2.h"

// Values of m_PreInfinity / m_PostInfinity.
enum CurveWrapMode : SInt32
{
    kCurveWrapPingPong = 0, // back and forth over the key range
    kCurveWrapRepeat = 1,   // the key range repeats
    kCurveWrapClamp = 2,    // hold the first/last key value (the default)
    kCurveWrapDefault = 3,  // no mode of its own: clamps, like every other unknown value
};

template <class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Key;

    // One segment's polynomial value = ((a s + b) s + c) s + d, s = time - segment start.
    // Stale while time is +inf.
    struct Cache
    {
        int index = 0;
        float time = __builtin_inff();
        float timeEnd = __builtin_inff();
        T coeff[4] = {};

        void Invalidate()
        {
            index = 0;
            time = __builtin_inff();
            timeEnd = __builtin_inff();
        }
        bool IsValid() const { return time != __builtin_inff(); }
    };

    explicit AnimationCurveTpl(MemLabelId label = kMemDynamicArray) : m_Curve(label) {}

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    const dynamic_array<Key>& GetKeys() const { return m_Curve; }
    // Replaces all keys (the caller keeps them sorted by time).
    void Assign(const Key* first, const Key* last);

    // Sorted insert; -1 (nothing added) when a key already sits at that time.
    int AddKey(const Key& key);
    // Removes keys [first, last).
    void EraseKeys(int first, int last);
    void Clear();
    // Key times * factor, slopes / factor. The factor must be positive and finite; other values
    // leave the curve unchanged (a zero factor would stack every key at time 0).
    void ScaleTime(float factor);
    // Drops keys whose time or value (any component) is infinite or NaN.
    void RemoveNonFiniteKeys();
    void InvalidateCache();
    // At least two keys and some key's weighted mode non-zero.
    bool HasWeightedKeys() const;
    // Times of the first and last key; (0, 0) without keys.
    Vector2f GetRange() const;

    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int mode)
    {
        m_PreInfinity = mode;
        InvalidateCache();
    }
    void SetPostInfinity(int mode)
    {
        m_PostInfinity = mode;
        InvalidateCache();
    }
    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    // No keys: zero; one key: its value. Writes the curve's own cache (single-threaded use).
    T Evaluate(float time);
    // Thread-safe for the curve as long as each thread owns `cache`.
    T Evaluate(float time, Cache* cache) const;
    // The cubic of the segment from key lhs to key rhs: dt = max(t_rhs - t_lhs, 1e-4), D the value
    // change, m0 = out slope of lhs, m1 = in slope of rhs; a = (dt (m0 + m1) - 2D) / dt^3,
    // b = (3D - dt (2 m0 + m1)) / dt^2, c = m0, d = value of lhs. A component whose m0 or m1 is
    // infinite (or NaN) is held constant (a step), so it never evaluates to NaN.
    void GetSegmentPolynomial(int lhs, int rhs, float timeOffset, Cache* outCache) const;

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", kTransferHideInEditor);
        transfer.Align();
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kTransferHideInEditor);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kTransferHideInEditor);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", kTransferHideInEditor);
        if constexpr (TransferFunction::IsReading())
            InvalidateCache();
    }

private:
    Cache m_Cache;
    // Held for the clamped-evaluation callers; invalidated with m_Cache.
    Cache m_ClampCache;
    dynamic_array<Key> m_Curve;
    SInt32 m_PreInfinity = kCurveWrapClamp;
    SInt32 m_PostInfinity = kCurveWrapClamp;
    SInt32 m_RotationOrder = kOrderZXY;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

template <class T>
bool HasWeightedKeys(const AnimationCurveTpl<T>& curve)
{
    return curve.HasWeightedKeys();
}
template <class T>
Vector2f GetCurveRange(const AnimationCurveTpl<T>& curve)
{
    return curve.GetRange();
}
template <class T>
void InvalidateCurveCache(AnimationCurveTpl<T>& curve)
{
    curve.InvalidateCache();
}

// Writes a curve without weighted tangents that follows the weighted one: every key is kept (its
// weights dropped), and each segment with a weighted side gets extra keys every 1/sampleRate
// seconds (at most 1024 per segment) whose values and slopes are the weighted curve's own, so the
// Hermite segments between them track it. Unweighted segments are copied unchanged. `out` may not
// be `in`.
template <class T>
void ConvertToUnweightedCurve(const AnimationCurveTpl<T>& in, AnimationCurveTpl<T>* out, float sampleRate);
