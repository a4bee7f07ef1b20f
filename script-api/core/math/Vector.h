// KovraEngine.Vector2, Vector3 and Vector4: the script API's small float vectors. Game code
// compares results with == and feeds them back into physics and animation, so the arithmetic is
// fixed: the same operations in the same order on 32-bit floats, the same thresholds, the same
// comparison senses. Everything but two Vector3 operations (internal calls) is computed here.
#pragma once

#include "script-api/core/math/Mathf.h"

namespace kovraengine
{
struct Vector3;

// Squared distance below which the vector == operators call two vectors equal.
inline constexpr float kVectorEqualityTolerance = 9.9999994e-11f;
// Magnitude at or below which Normalize gives the zero vector.
inline constexpr float kVectorNormalizeThreshold = 1e-5f;
inline constexpr float kDegreesPerRadian = 57.29578f;

struct Vector2
{
    AOTRUN_CLASS(Vector2, void)
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    Vector2(float inX, float inY) : x(inX), y(inY) {}

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
    static Vector2 op_UnaryNegation(Vector2 a) { return Vector2(-a.x, -a.y); }
    static Vector2 op_Multiply(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
    static Vector2 op_MultiplyScalarFirst(float d, Vector2 a) { return Vector2(a.x * d, a.y * d); }
    static Vector2 op_Division(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
    static Vector2 op_MultiplyVectors(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    static Vector2 op_DivideVectors(Vector2 a, Vector2 b) { return Vector2(a.x / b.x, a.y / b.y); }
    static bool op_Equality(Vector2 a, Vector2 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        return dx * dx + dy * dy < kVectorEqualityTolerance;
    }
    static bool op_Inequality(Vector2 a, Vector2 b) { return !op_Equality(a, b); }

    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_magnitude() const { return Mathf::Sqrt(x * x + y * y); }
    float get_sqrMagnitude() const { return x * x + y * y; }
    float SqrMagnitude() const { return x * x + y * y; }
    static float Distance(Vector2 a, Vector2 b) { return op_Subtraction(a, b).get_magnitude(); }
    void Normalize()
    {
        const float magnitude = get_magnitude();
        if (magnitude > kVectorNormalizeThreshold)
            *this = op_Division(*this, magnitude);
        else
            *this = get_zero();
    }
    Vector2 get_normalized() const
    {
        Vector2 copy = *this;
        copy.Normalize();
        return copy;
    }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t)
    {
        t = Mathf::Clamp01(t);
        return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    static Vector2 Reflect(Vector2 direction, Vector2 normal)
    {
        const float f = -2.0f * (direction.x * normal.x + direction.y * normal.y);
        return Vector2(direction.x + normal.x * f, direction.y + normal.y * f);
    }
    static float Angle(Vector2 from, Vector2 to);
    static Vector2 ClampLength(Vector2 vector, float maxLength);
    static Vector2 FromVector3(Vector3 v);
    static Vector3 ToVector3(Vector2 v);

    bool Equals(Vector2 other) const { return FloatEqualsExact(x, other.x) && FloatEqualsExact(y, other.y); }
    bool EqualsObject(aotrun::Object* other) const;
    int32_t GetHashCode() const { return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2); }
    aotrun::String* ToString() const;

    static Vector2 get_zero();
    static Vector2 get_one();
    static Vector2 get_up();
    static Vector2 get_down();
    static Vector2 get_left();
    static Vector2 get_right();

    static void StaticCtor();
    // A static constant, after the type's static constructor has run (as every static access does).
    static Vector2 Constant(int index)
    {
        aotrun::EnsureClassConstructed<Vector2>();
        return s_Constants[index];
    }
    static Vector2 s_Constants[8]; // zero, one, up, down, left, right, +infinity, -infinity
};

struct Vector3
{
    AOTRUN_CLASS(Vector3, void)
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {}

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
    static Vector3 op_UnaryNegation(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
    static Vector3 op_Multiply(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
    static Vector3 op_MultiplyScalarFirst(float d, Vector3 a) { return Vector3(a.x * d, a.y * d, a.z * d); }
    static Vector3 op_Division(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
    static bool op_Equality(Vector3 a, Vector3 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        return (dx * dx + dy * dy) + dz * dz < kVectorEqualityTolerance;
    }
    static bool op_Inequality(Vector3 a, Vector3 b) { return !op_Equality(a, b); }

    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    void ScaleInPlace(Vector3 scale)
    {
        x *= scale.x;
        y *= scale.y;
        z *= scale.z;
    }
    static float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float Length(Vector3 v) { return Mathf::Sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }
    static float SquaredLength(Vector3 v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }
    float get_magnitude() const { return Length(*this); }
    float get_sqrMagnitude() const { return SquaredLength(*this); }
    static float Distance(Vector3 a, Vector3 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        return Mathf::Sqrt((dx * dx + dy * dy) + dz * dz);
    }
    static Vector3 NormalizeVector(Vector3 v)
    {
        const float magnitude = Length(v);
        if (magnitude > kVectorNormalizeThreshold)
            return op_Division(v, magnitude);
        return get_zero();
    }
    void Normalize() { *this = NormalizeVector(*this); }
    Vector3 get_normalized() const { return NormalizeVector(*this); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        t = Mathf::Clamp01(t);
        return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static Vector3 DampTowards(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                               float deltaTime);
    // With no speed limit and the frame's scaled delta time.
    static Vector3 DampTowardsThisFrame(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime);
    static Vector3 ClampLength(Vector3 vector, float maxLength);
    static Vector3 Project(Vector3 vector, Vector3 onNormal);
    static float Angle(Vector3 from, Vector3 to);
    static Vector3 Min(Vector3 a, Vector3 b)
    {
        return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
    }
    static Vector3 Max(Vector3 a, Vector3 b)
    {
        return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
    }
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);                              // internal call
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta); // internal call

    bool Equals(Vector3 other) const
    {
        return FloatEqualsExact(x, other.x) && FloatEqualsExact(y, other.y) && FloatEqualsExact(z, other.z);
    }
    bool EqualsObject(aotrun::Object* other) const;
    int32_t GetHashCode() const
    {
        return FloatHash(x) ^ HashShiftLeft(FloatHash(y), 2) ^ HashShiftRight(FloatHash(z), 2);
    }
    aotrun::String* ToString() const;

    static Vector3 get_zero();
    static Vector3 get_one();
    static Vector3 get_up();
    static Vector3 get_down();
    static Vector3 get_left();
    static Vector3 get_right();
    static Vector3 get_forward();
    static Vector3 get_back();

    static void StaticCtor();
    // A static constant, after the type's static constructor has run (as every static access does).
    static Vector3 Constant(int index)
    {
        aotrun::EnsureClassConstructed<Vector3>();
        return s_Constants[index];
    }
    static Vector3 s_Constants[10]; // zero, one, up, down, left, right, forward, back, +infinity, -infinity
};

struct Vector4
{
    AOTRUN_CLASS(Vector4, void)
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Vector4() = default;
    Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    static Vector4 op_Multiply(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
    static Vector4 op_Division(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
    static float Dot(Vector4 a, Vector4 b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
    static float SquaredLength(Vector4 v) { return Dot(v, v); }
    float get_sqrMagnitude() const { return Dot(*this, *this); }
    static bool op_Equality(Vector4 a, Vector4 b) { return SquaredLength(op_Subtraction(a, b)) < kVectorEqualityTolerance; }
    static bool op_Inequality(Vector4 a, Vector4 b) { return !op_Equality(a, b); }
    static Vector3 ToVector3(Vector4 v) { return Vector3(v.x, v.y, v.z); }

    bool Equals(Vector4 other) const { return EqualsExact4(&x, &other.x); }
    bool EqualsObject(aotrun::Object* other) const;
    int32_t GetHashCode() const { return HashFloats4(x, y, z, w); }
    aotrun::String* ToString() const;

    static Vector4 get_zero();
    static Vector4 get_one();

    static void StaticCtor();
    // A static constant, after the type's static constructor has run (as every static access does).
    static Vector4 Constant(int index)
    {
        aotrun::EnsureClassConstructed<Vector4>();
        return s_Constants[index];
    }
    static Vector4 s_Constants[4]; // zero, one, +infinity, -infinity
};

inline Vector2 Vector2::FromVector3(Vector3 v)
{
    return Vector2(v.x, v.y);
}
inline Vector3 Vector2::ToVector3(Vector2 v)
{
    return Vector3(v.x, v.y, 0.0f);
}

inline Vector2 Vector2::get_zero()
{
    return Constant(0);
}
inline Vector3 Vector3::get_zero()
{
    return Constant(0);
}
} // namespace kovraengine
