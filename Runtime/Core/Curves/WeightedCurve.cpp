// ConvertToUnweightedCurve. A weighted segment is the cubic Bezier in (time, value) with control
// points at weight * dt along each key's tangent (weight 1/3 on an unweighted side, which makes it
// the ordinary Hermite segment). Time is a cubic in the Bezier parameter too, so evaluating at a
// time first solves for the parameter. The conversion samples that curve and keys the samples with
// their exact slopes, so the unweighted Hermite segments match value and slope at every sample.
#include "Runtime/Core/Curves/AnimationCurve.h"

#include <cmath>

namespace
{
constexpr int kWeightedCurveMaxSamplesPerSegment = 1024;

double WeightedCurve_Bezier(double p0, double p1, double p2, double p3, double u)
{
    const double v = 1.0 - u;
    return v * v * v * p0 + 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u * p3;
}

double WeightedCurve_BezierDerivative(double p0, double p1, double p2, double p3, double u)
{
    const double v = 1.0 - u;
    return 3.0 * v * v * (p1 - p0) + 6.0 * v * u * (p2 - p1) + 3.0 * u * u * (p3 - p2);
}

double WeightedCurve_ClampWeight(float w)
{
    return w > 0.0f ? (w < 1.0f ? w : 1.0) : 0.0;
}

// Value (and d value / d time) of one component of the weighted segment lhs -> rhs at `time`.
template <class T>
float WeightedCurve_EvaluateComponent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int c, float time,
                                      float* outSlope)
{
    const double t0 = lhs.time, t1 = rhs.time, dt = t1 - t0;
    const double v0 = CurveComponent(lhs.value, c), v1 = CurveComponent(rhs.value, c);
    const double m0 = CurveComponent(lhs.outSlope, c), m1 = CurveComponent(rhs.inSlope, c);
    const double wOut = (lhs.weightedMode & kWeightedModeOut)
                            ? WeightedCurve_ClampWeight(CurveComponent(lhs.outWeight, c))
                            : kDefaultKeyframeWeight;
    const double wIn = (rhs.weightedMode & kWeightedModeIn)
                           ? WeightedCurve_ClampWeight(CurveComponent(rhs.inWeight, c))
                           : kDefaultKeyframeWeight;
    const double x1 = t0 + wOut * dt, x2 = t1 - wIn * dt;
    const double y1 = v0 + wOut * dt * m0, y2 = v1 - wIn * dt * m1;

    // x(u) is non-decreasing for weights in [0, 1]: bisection always converges.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 48; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        if (WeightedCurve_Bezier(t0, x1, x2, t1, mid) < time)
            lo = mid;
        else
            hi = mid;
    }
    const double u = 0.5 * (lo + hi);
    const double dx = WeightedCurve_BezierDerivative(t0, x1, x2, t1, u);
    const double dy = WeightedCurve_BezierDerivative(v0, y1, y2, v1, u);
    // dx vanishes only at an end whose weight is 0: the tangent there is the key's own slope.
    if (std::fabs(dx) > 1e-9 * (dt > 0.0 ? dt : 1.0))
        *outSlope = static_cast<float>(dy / dx);
    else
        *outSlope = static_cast<float>(u < 0.5 ? m0 : m1);
    return static_cast<float>(WeightedCurve_Bezier(v0, y1, y2, v1, u));
}

template <class T>
bool WeightedCurve_SegmentHasFiniteSlopes(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        if (!std::isfinite(CurveComponent(lhs.outSlope, c)) || !std::isfinite(CurveComponent(rhs.inSlope, c)))
            return false;
    return true;
}
} // namespace

template <class T>
void ConvertToUnweightedCurve(const AnimationCurveTpl<T>& in, AnimationCurveTpl<T>* out, float sampleRate)
{
    typedef KeyframeTpl<T> Key;
    ENGINE_ASSERT(out != &in);
    dynamic_array<Key> keys(kMemTempAlloc);
    const int count = in.GetKeyCount();
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Key key = in.GetKey(i);
        key.weightedMode = kWeightedModeNone;
        key.inWeight = CurveValueTraits<T>::Filled(kDefaultKeyframeWeight);
        key.outWeight = CurveValueTraits<T>::Filled(kDefaultKeyframeWeight);
        keys.push_back(key);
        if (i + 1 == count)
            break;

        const Key& lhs = in.GetKey(i);
        const Key& rhs = in.GetKey(i + 1);
        const bool weighted = (lhs.weightedMode & kWeightedModeOut) || (rhs.weightedMode & kWeightedModeIn);
        const float dt = rhs.time - lhs.time;
        // Stepped segments (infinite slopes) have no shape to sample.
        if (!weighted || !(dt > 0.0f) || !(sampleRate > 0.0f) || !std::isfinite(sampleRate) ||
            !WeightedCurve_SegmentHasFiniteSlopes(lhs, rhs))
            continue;
        double samples = std::ceil(static_cast<double>(dt) * sampleRate) - 1.0;
        if (samples > kWeightedCurveMaxSamplesPerSegment)
            samples = kWeightedCurveMaxSamplesPerSegment;
        const int sampleCount = samples > 0.0 ? static_cast<int>(samples) : 0;
        const double step = static_cast<double>(dt) / (sampleCount + 1);
        for (int s = 1; s <= sampleCount; ++s)
        {
            Key sample;
            sample.time = static_cast<float>(lhs.time + step * s);
            if (!(sample.time > lhs.time && sample.time < rhs.time))
                continue;
            for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
            {
                float slope = 0.0f;
                CurveComponent(sample.value, c) =
                    WeightedCurve_EvaluateComponent(lhs, rhs, c, sample.time, &slope);
                CurveComponent(sample.inSlope, c) = slope;
                CurveComponent(sample.outSlope, c) = slope;
            }
            keys.push_back(sample);
        }
    }
    out->Assign(keys.begin(), keys.end());
    out->SetPreInfinity(in.GetPreInfinity());
    out->SetPostInfinity(in.GetPostInfinity());
    out->SetRotationOrder(in.GetRotationOrder());
}

template void ConvertToUnweightedCurve<float>(const AnimationCurveTpl<float>&, AnimationCurveTpl<float>*,
                                              float);
template void ConvertToUnweightedCurve<Vector3f>(const AnimationCurveTpl<Vector3f>&,
                                                 AnimationCurveTpl<Vector3f>*, float);
template void ConvertToUnweightedCurve<Quaternionf>(const AnimationCurveTpl<Quaternionf>&,
                                                    AnimationCurveTpl<Quaternionf>*, float);
