// Quaternionf: a rotation as (x, y, z, w). Products are Hamilton products: rotating by a * b rotates
// by b first, then by a. Rotations read from data may be slightly off unit length, so the normalise
// used everywhere falls back to identity for a (near) zero quaternion instead of dividing by zero.
// Euler conversions: rotation orders 0..5 name the order in which the axis rotations are applied
// (0 XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX); order 0 composes q = Rz * Ry * Rx.
#pragma once
#include "Runtime/Core/Math/Vector4.h"

class Matrix3x3f;

struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    static constexpr Quaternionf Identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    // Shortest-arc interpolation; a normalised linear blend once the two are within dot 0.95,
    // where the slerp denominator loses precision.
    static Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferFlowStyle);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
static_assert(sizeof(Quaternionf) == 16);

enum RotationOrder : int
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
};

constexpr bool operator==(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
constexpr Quaternionf operator-(const Quaternionf& a)
{
    return Quaternionf(-a.x, -a.y, -a.z, -a.w);
}
constexpr Quaternionf operator*(const Quaternionf& a, float s)
{
    return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s);
}
// Hamilton product.
constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
constexpr float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
constexpr float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
constexpr Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
inline bool IsFinite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon);

// Unit quaternion; identity when the squared length is at most 1e-30.
Quaternionf NormalizeSafe(const Quaternionf& q);
// Inverse of any non-zero quaternion (the conjugate for a unit one); identity for zero.
Quaternionf Inverse(const Quaternionf& q);
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
Quaternionf AxisAngleToQuaternion(const Vector3f& unitAxis, float radians);

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f* outMatrix);
// The rotation of an orthonormal matrix (determinant +1); the result is normalised.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf* outQuaternion);

// The frame with z = forward, x = up x forward, y = z x x. Fails, leaving the output unchanged,
// when |forward| < 1e-5, |up x forward| < 1e-5 or the y axis is not unit length within 1e-6.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* outQuaternion);

// Euler angles in radians: component i is the rotation about axis i. Exact trigonometry. The two
// names are the same conversion; orders outside 0..5 give zero.
Vector3f QuaternionToEuler(const Quaternionf& q, int order);
Vector3f EulerAnglesFromQuaternion(const Quaternionf& q, int order);
// The same conversion in the vectorised animation math form: a polynomial arctangent (about 1e-7
// rad on its own) instead of the library, four lanes of which the fourth is 0; the angles agree with
// QuaternionToEuler to about 1e-5 rad away from gimbal lock (there only their sum is well defined).
// `q` must be unit length. Order 6 or above gives zero.
Vector4f QuatToEuler(const Quaternionf* q, int order);
