// KovraEngine.Quaternion: the rotation value type of the script API, (x, y, z) the vector part
// and w the scalar part. Products, dot, angle, equality, Euler wrapping and rotate-towards are
// computed here; the conversions (Euler angles, axis-angle, look and from-to rotations,
// interpolation, inverse) are internal calls into the engine's math.
#pragma once

#include "script-api/core/math/Vector.h"

namespace kovraengine
{
// Dot product above which two rotations count as the same.
inline constexpr float kQuaternionEqualityDot = 0.999999f;
inline constexpr float kRadiansPerDegree = 0.017453292f;

struct Quaternion
{
    AOTRUN_CLASS(Quaternion, void)
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Quaternion() = default;
    Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static Quaternion get_identity();

    static Quaternion op_Multiply(Quaternion lhs, Quaternion rhs)
    {
        return Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                          lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                          lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                          lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
    }
    // The vector rotated by this rotation; a non-unit quaternion scales and skews it.
    static Vector3 op_MultiplyVector(Quaternion rotation, Vector3 point)
    {
        const float X = rotation.x * 2.0f;
        const float Y = rotation.y * 2.0f;
        const float Z = rotation.z * 2.0f;
        const float xx = rotation.x * X;
        const float yy = rotation.y * Y;
        const float zz = rotation.z * Z;
        const float xy = rotation.x * Y;
        const float xz = rotation.x * Z;
        const float yz = rotation.y * Z;
        const float wx = rotation.w * X;
        const float wy = rotation.w * Y;
        const float wz = rotation.w * Z;
        return Vector3((1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
                       (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z,
                       (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z);
    }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static bool IsEqualByDot(float dot) { return dot > kQuaternionEqualityDot; }
    static bool op_Equality(Quaternion lhs, Quaternion rhs) { return IsEqualByDot(Dot(lhs, rhs)); }
    static bool op_Inequality(Quaternion lhs, Quaternion rhs) { return !op_Equality(lhs, rhs); }
    static float Angle(Quaternion a, Quaternion b);

    Vector3 get_eulerAngles() const;
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion EulerVector(Vector3 degrees);
    void ToAngleAxis(float& outAngleDegrees, Vector3& outAxis) const;
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

    // Internal calls.
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    static Quaternion Inverse(Quaternion rotation);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static void Internal_ToAxisAngleRad(Quaternion rotation, Vector3& outAxis, float& outAngle);
    static Quaternion AngleAxis(float angleDegrees, Vector3 axis);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);

    bool Equals(Quaternion other) const { return EqualsExact4(&x, &other.x); }
    bool EqualsObject(aotrun::Object* other) const;
    int32_t GetHashCode() const { return HashFloats4(x, y, z, w); }
    aotrun::String* ToString() const;

    static void StaticCtor();
    static Quaternion s_Identity;
};

inline Quaternion Quaternion::get_identity()
{
    aotrun::EnsureClassConstructed<Quaternion>();
    return s_Identity;
}
} // namespace kovraengine
