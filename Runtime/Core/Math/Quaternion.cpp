// Quaternion operations, conversions to and from rotation matrices, look rotations, slerp and the
// Euler-angle conversions. See Quaternion.h for the product and rotation-order conventions.
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"

namespace
{
// Axis application order (first, second, third) for each rotation order; the matrix of the
// rotation is R_third * R_second * R_first.
constexpr int kQuaternion_OrderAxes[kRotationOrderCount][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0},
                                                               {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// Polynomial arctangent for |x| <= 1 (absolute error about 1e-7 rad), the basis of the vectorised
// form: no table, no library call, the same operations in every lane.
float Quaternion_AtanUnit(float x)
{
    const float x2 = x * x;
    return x * (0.9999993329f +
                x2 * (-0.3332985605f +
                      x2 * (0.1994653599f +
                            x2 * (-0.1390853351f +
                                  x2 * (0.0964200441f + x2 * (-0.0559098861f +
                                                              x2 * (0.0218612288f - 0.0040540580f * x2)))))));
}

float Quaternion_PolyAtan2(float y, float x)
{
    constexpr float kPi = 3.14159265358979f;
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    if (ax == 0.0f && ay == 0.0f)
        return 0.0f;
    float a = ay <= ax ? Quaternion_AtanUnit(ay / ax) : kPi * 0.5f - Quaternion_AtanUnit(ax / ay);
    if (x < 0.0f)
        a = kPi - a;
    return y < 0.0f ? -a : a;
}

float Quaternion_LibAtan2(float y, float x)
{
    return std::atan2(y, x);
}

// Angles from the rotation matrix for one order. With the axes applied i, j, k (M = Rk Rj Ri) and
// sign +1 for a cyclic (i, j, k): sin(b) = -sign * M(k, i). Near gimbal lock (cos b ~ 0) the third
// angle is set to 0 and the first takes the whole remaining rotation.
template <float (*Atan2)(float, float)>
Vector3f Quaternion_EulerFromMatrix(const Matrix3x3f& m, int order)
{
    const int i = kQuaternion_OrderAxes[order][0];
    const int j = kQuaternion_OrderAxes[order][1];
    const int k = kQuaternion_OrderAxes[order][2];
    const float sign = ((j - i + 3) % 3 == 1) ? 1.0f : -1.0f;
    const float cosB = std::sqrt(m(k, k) * m(k, k) + m(k, j) * m(k, j));
    Vector3f angles;
    angles[j] = Atan2(-sign * m(k, i), cosB);
    if (cosB > 1e-6f)
    {
        angles[i] = Atan2(sign * m(k, j), m(k, k));
        angles[k] = Atan2(sign * m(j, i), m(i, i));
    }
    else
    {
        angles[i] = Atan2(-sign * m(j, k), m(j, j));
        angles[k] = 0.0f;
    }
    return angles;
}
} // namespace

bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon)
{
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon &&
           std::fabs(a.z - b.z) <= epsilon && std::fabs(a.w - b.w) <= epsilon;
}

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float sqrLength = SqrMagnitude(q);
    if (!(sqrLength > 1e-30f))
        return Quaternionf::Identity();
    return q * (1.0f / std::sqrt(sqrLength));
}

Quaternionf Inverse(const Quaternionf& q)
{
    const float sqrLength = SqrMagnitude(q);
    if (!(sqrLength > 1e-30f))
        return Quaternionf::Identity();
    return Conjugate(q) * (1.0f / sqrLength);
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part: the expanded q v q*.
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& unitAxis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(radians * 0.5f));
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f* outMatrix)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix3x3f& m = *outMatrix;
    m(0, 0) = 1.0f - (yy + zz);
    m(1, 0) = xy + wz;
    m(2, 0) = xz - wy;
    m(0, 1) = xy - wz;
    m(1, 1) = 1.0f - (xx + zz);
    m(2, 1) = yz + wx;
    m(0, 2) = xz + wy;
    m(1, 2) = yz - wx;
    m(2, 2) = 1.0f - (xx + yy);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf* outQuaternion)
{
    // Branch on the largest diagonal term so the square root never sees a small argument.
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    Quaternionf q;
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quaternionf((m(2, 1) - m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s, (m(1, 0) - m(0, 1)) / s, 0.25f * s);
    }
    else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
    {
        const float s = std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2)) * 2.0f;
        q = Quaternionf(0.25f * s, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s, (m(2, 1) - m(1, 2)) / s);
    }
    else if (m(1, 1) > m(2, 2))
    {
        const float s = std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2)) * 2.0f;
        q = Quaternionf((m(0, 1) + m(1, 0)) / s, 0.25f * s, (m(1, 2) + m(2, 1)) / s, (m(0, 2) - m(2, 0)) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1)) * 2.0f;
        q = Quaternionf((m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, 0.25f * s, (m(1, 0) - m(0, 1)) / s);
    }
    *outQuaternion = NormalizeSafe(q);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* outQuaternion)
{
    const float forwardLength = Magnitude(forward);
    if (!(forwardLength >= 1e-5f))
        return false;
    const Vector3f z = forward / forwardLength;
    const Vector3f upCrossForward = Cross(up, z);
    const float crossLength = Magnitude(upCrossForward);
    if (!(crossLength >= 1e-5f))
        return false;
    const Vector3f x = upCrossForward / crossLength;
    const Vector3f y = Cross(z, x);
    if (!(std::fabs(Magnitude(y) - 1.0f) <= 1e-6f))
        return false;
    MatrixToQuaternion(Matrix3x3f(x, y, z), outQuaternion);
    return true;
}

Quaternionf Quaternionf::Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float dot = Dot(a, b);
    Quaternionf target = b;
    if (dot < 0.0f)
    {
        dot = -dot;
        target = -b;
    }
    if (dot >= 0.95f)
        return NormalizeSafe(a + (target - a) * t);
    const float angle = std::acos(dot);
    const float sinAngle = std::sin(angle);
    const float wa = std::sin((1.0f - t) * angle) / sinAngle;
    const float wb = std::sin(t * angle) / sinAngle;
    return a * wa + target * wb;
}

Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Vector3f::kZero;
    Matrix3x3f m;
    QuaternionToMatrix(NormalizeSafe(q), &m);
    return Quaternion_EulerFromMatrix<Quaternion_LibAtan2>(m, order);
}

Vector3f EulerAnglesFromQuaternion(const Quaternionf& q, int order)
{
    return QuaternionToEuler(q, order);
}

Vector4f QuatToEuler(const Quaternionf* q, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Vector4f();
    Matrix3x3f m;
    QuaternionToMatrix(*q, &m);
    return Vector4f(Quaternion_EulerFromMatrix<Quaternion_PolyAtan2>(m, order), 0.0f);
}
