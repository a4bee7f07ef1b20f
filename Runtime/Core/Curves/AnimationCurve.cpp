// AnimationCurveTpl bodies, instantiated here for float, Vector3f and Quaternionf curves.
#include "Runtime/Core/Curves/AnimationCurve.h"

#include <cmath>

namespace
{
template <class T>
void AnimationCurve_FinishValue(T&)
{
}
// Quaternion curves interpolate components; the blend is put back on the unit sphere.
template <>
void AnimationCurve_FinishValue<Quaternionf>(Quaternionf& q)
{
    q = NormalizeSafe(q);
}

float AnimationCurve_Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}

float AnimationCurve_WrapTime(float t, float begin, float end, int mode)
{
    const float length = end - begin;
    if (!(length > 0.0f))
        return t < begin ? begin : end;
    switch (mode)
    {
    case kCurveWrapRepeat:
        return begin + AnimationCurve_Repeat(t - begin, length);
    case kCurveWrapPingPong:
    {
        const float u = AnimationCurve_Repeat(t - begin, 2.0f * length);
        return begin + (length - std::fabs(u - length));
    }
    default:
        return t < begin ? begin : end;
    }
}

template <class T>
T AnimationCurve_EvaluateCache(const typename AnimationCurveTpl<T>::Cache& cache, float time)
{
    const float s = time - cache.time;
    T result;
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
    {
        const float a = CurveComponent(cache.coeff[0], c);
        const float b = CurveComponent(cache.coeff[1], c);
        const float cc = CurveComponent(cache.coeff[2], c);
        const float d = CurveComponent(cache.coeff[3], c);
        CurveComponent(result, c) = ((a * s + b) * s + cc) * s + d;
    }
    AnimationCurve_FinishValue(result);
    return result;
}
} // namespace

template <class T>
void AnimationCurveTpl<T>::Assign(const Key* first, const Key* last)
{
    m_Curve.assign(first, last);
    InvalidateCache();
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    // First key later than the new one; the one before it may sit at the same time.
    int lo = 0;
    int hi = GetKeyCount();
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (m_Curve[mid].time <= key.time)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0 && m_Curve[lo - 1].time == key.time)
        return -1;
    m_Curve.insert(m_Curve.begin() + lo, key);
    InvalidateCache();
    return lo;
}

template <class T>
void AnimationCurveTpl<T>::EraseKeys(int first, int last)
{
    ENGINE_ASSERT(first >= 0 && first <= last && last <= GetKeyCount());
    if (first < 0 || first > last || last > GetKeyCount())
        return;
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::Clear()
{
    m_Curve.clear();
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    ENGINE_ASSERT(factor > 0.0f && std::isfinite(factor));
    if (!(factor > 0.0f && std::isfinite(factor)))
        return;
    const float inverse = 1.0f / factor;
    for (Key& key : m_Curve)
    {
        key.time *= factor;
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        {
            CurveComponent(key.inSlope, c) *= inverse;
            CurveComponent(key.outSlope, c) *= inverse;
        }
    }
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::RemoveNonFiniteKeys()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Curve.size(); ++i)
    {
        const Key& key = m_Curve[i];
        bool finite = std::isfinite(key.time);
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
            finite = finite && std::isfinite(CurveComponent(key.value, c));
        if (finite)
            m_Curve[kept++] = key;
    }
    m_Curve.resize(kept);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template <class T>
bool AnimationCurveTpl<T>::HasWeightedKeys() const
{
    if (m_Curve.size() < 2)
        return false;
    for (const Key& key : m_Curve)
        if (key.weightedMode != kWeightedModeNone)
            return true;
    return false;
}

template <class T>
Vector2f AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return Vector2f(0.0f, 0.0f);
    return Vector2f(m_Curve.front().time, m_Curve.back().time);
}

template <class T>
void AnimationCurveTpl<T>::GetSegmentPolynomial(int lhs, int rhs, float timeOffset, Cache* outCache) const
{
    const Key& k0 = m_Curve[lhs];
    const Key& k1 = m_Curve[rhs];
    float dt = k1.time - k0.time;
    if (!(dt >= 1e-4f))
        dt = 1e-4f;
    outCache->index = lhs;
    outCache->time = k0.time + timeOffset;
    outCache->timeEnd = k1.time + timeOffset;
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
    {
        const float v0 = CurveComponent(k0.value, c);
        const float m0 = CurveComponent(k0.outSlope, c);
        const float m1 = CurveComponent(k1.inSlope, c);
        const float d = CurveComponent(k1.value, c) - v0;
        float a = 0.0f, b = 0.0f, slope = 0.0f;
        if (std::isfinite(m0) && std::isfinite(m1))
        {
            a = (dt * (m0 + m1) - 2.0f * d) / (dt * dt * dt);
            b = (3.0f * d - dt * (2.0f * m0 + m1)) / (dt * dt);
            slope = m0;
        }
        CurveComponent(outCache->coeff[0], c) = a;
        CurveComponent(outCache->coeff[1], c) = b;
        CurveComponent(outCache->coeff[2], c) = slope;
        CurveComponent(outCache->coeff[3], c) = v0;
    }
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float time)
{
    return Evaluate(time, &m_Cache);
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float time, Cache* cache) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return CurveValueTraits<T>::Filled(0.0f);
    if (count == 1)
        return m_Curve[0].value;

    const float begin = m_Curve[0].time;
    const float end = m_Curve[count - 1].time;
    if (time < begin)
        time = AnimationCurve_WrapTime(time, begin, end, m_PreInfinity);
    else if (time > end)
        time = AnimationCurve_WrapTime(time, begin, end, m_PostInfinity);

    if (cache->IsValid() && time >= cache->time && time < cache->timeEnd)
        return AnimationCurve_EvaluateCache<T>(*cache, time);
    // The last key's own value at and after its time (a stepped last segment would otherwise hold
    // the previous value); NaN times land here too.
    if (!(time < end))
        return m_Curve[count - 1].value;
    if (!(time > begin))
        return m_Curve[0].value;

    int lo = 0;
    int hi = count - 1; // keys[lo].time <= time < keys[hi].time
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (m_Curve[mid].time <= time)
            lo = mid;
        else
            hi = mid;
    }
    GetSegmentPolynomial(lo, lo + 1, 0.0f, cache);
    return AnimationCurve_EvaluateCache<T>(*cache, time);
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
