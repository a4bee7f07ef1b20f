#include "script-api/core/math/Quaternion.h"

namespace kovraengine
{
Quaternion Quaternion::s_Identity;

namespace
{
// Euler angles read back are wrapped once into [0, 360) with a tolerance of 0.0001 radians on
// either side, so that a tiny negative angle does not jump to nearly 360.
constexpr float kQuaternionWrapLow = -0.005729578f;
constexpr float kQuaternionWrapHigh = 359.99426f;

float Quaternion_WrapAngle(float degrees)
{
    if (degrees < kQuaternionWrapLow)
        return degrees + 360.0f;
    if (degrees > kQuaternionWrapHigh)
        return degrees - 360.0f;
    return degrees;
}

// One resolve-once slot per internal call; the function pointer type names the by-address form.
template <class Fn>
Fn Quaternion_Call(std::atomic<const void*>& slot, const char* signature)
{
    return aotrun::ResolveInternalCallCached<Fn>(slot, signature);
}
} // namespace

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    const float dot = Dot(a, b);
    if (IsEqualByDot(dot))
        return 0.0f;
    return Mathf::Acos(Mathf::Min(std::fabs(dot), 1.0f)) * 2.0f * kDegreesPerRadian;
}

Vector3 Quaternion::get_eulerAngles() const
{
    const Vector3 e = Vector3::op_Multiply(Internal_ToEulerRad(*this), kDegreesPerRadian);
    return Vector3(Quaternion_WrapAngle(e.x), Quaternion_WrapAngle(e.y), Quaternion_WrapAngle(e.z));
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees)
{
    return Internal_FromEulerRad(Vector3::op_Multiply(Vector3(xDegrees, yDegrees, zDegrees), kRadiansPerDegree));
}

Quaternion Quaternion::EulerVector(Vector3 degrees)
{
    return Internal_FromEulerRad(Vector3::op_Multiply(degrees, kRadiansPerDegree));
}

void Quaternion::ToAngleAxis(float& outAngleDegrees, Vector3& outAxis) const
{
    Internal_ToAxisAngleRad(*this, outAxis, outAngleDegrees);
    outAngleDegrees *= kDegreesPerRadian;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
{
    const float angle = Angle(from, to);
    if (angle == 0.0f)
        return to;
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(const Vector3*, const Vector3*, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::FromToRotation_Injected(KovraEngine.Vector3&,KovraEngine.Vector3&,"
                "KovraEngine.Quaternion&)")(&fromDirection, &toDirection, &result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(const Quaternion*, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::Inverse_Injected(KovraEngine.Quaternion&,KovraEngine.Quaternion&)")(
        &rotation, &result);
    return result;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(const Quaternion*, const Quaternion*, float, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::Slerp_Injected(KovraEngine.Quaternion&,KovraEngine.Quaternion&,"
                "System.Single,KovraEngine.Quaternion&)")(&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(const Quaternion*, const Quaternion*, float, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::SlerpUnclamped_Injected(KovraEngine.Quaternion&,KovraEngine.Quaternion&,"
                "System.Single,KovraEngine.Quaternion&)")(&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(const Quaternion*, const Quaternion*, float, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::Lerp_Injected(KovraEngine.Quaternion&,KovraEngine.Quaternion&,"
                "System.Single,KovraEngine.Quaternion&)")(&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(const Vector3*, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::Internal_FromEulerRad_Injected(KovraEngine.Vector3&,KovraEngine.Quaternion&)")(
        &euler, &result);
    return result;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    static std::atomic<const void*> s_slot{nullptr};
    Vector3 result;
    Quaternion_Call<void (*)(const Quaternion*, Vector3*)>(
        s_slot, "KovraEngine.Quaternion::Internal_ToEulerRad_Injected(KovraEngine.Quaternion&,KovraEngine.Vector3&)")(
        &rotation, &result);
    return result;
}

void Quaternion::Internal_ToAxisAngleRad(Quaternion rotation, Vector3& outAxis, float& outAngle)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion_Call<void (*)(const Quaternion*, Vector3*, float*)>(
        s_slot, "KovraEngine.Quaternion::Internal_ToAxisAngleRad_Injected(KovraEngine.Quaternion&,"
                "KovraEngine.Vector3&,System.Single&)")(&rotation, &outAxis, &outAngle);
}

Quaternion Quaternion::AngleAxis(float angleDegrees, Vector3 axis)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(float, const Vector3*, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::AngleAxis_Injected(System.Single,KovraEngine.Vector3&,"
                "KovraEngine.Quaternion&)")(angleDegrees, &axis, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    static std::atomic<const void*> s_slot{nullptr};
    Quaternion result;
    Quaternion_Call<void (*)(const Vector3*, const Vector3*, Quaternion*)>(
        s_slot, "KovraEngine.Quaternion::LookRotation_Injected(KovraEngine.Vector3&,KovraEngine.Vector3&,"
                "KovraEngine.Quaternion&)")(&forward, &upwards, &result);
    return result;
}

bool Quaternion::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

aotrun::String* Quaternion::ToString() const
{
    return FormatFloats(&x, 4);
}

void Quaternion::StaticCtor()
{
    s_Identity = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

void Quaternion::Describe(aotrun::ClassBuilder<Quaternion>& builder)
{
    builder.Sealed();
    builder.Field("x", &Quaternion::x);
    builder.Field("y", &Quaternion::y);
    builder.Field("z", &Quaternion::z);
    builder.Field("w", &Quaternion::w);
    builder.StaticConstructor(&Quaternion::StaticCtor);
    builder.Method<&Quaternion::FromToRotation>("FromToRotation");
    builder.Method<&Quaternion::Inverse>("Inverse");
    builder.Method<&Quaternion::Slerp>("Slerp");
    builder.Method<&Quaternion::SlerpUnclamped>("SlerpUnclamped");
    builder.Method<&Quaternion::Lerp>("Lerp");
    builder.Method<&Quaternion::Internal_FromEulerRad>("Internal_FromEulerRad");
    builder.Method<&Quaternion::Internal_ToEulerRad>("Internal_ToEulerRad");
    builder.Method<&Quaternion::Internal_ToAxisAngleRad>("Internal_ToAxisAngleRad");
    builder.Method<&Quaternion::AngleAxis>("AngleAxis");
    builder.Method<&Quaternion::LookRotation>("LookRotation");
    builder.Method<&Quaternion::get_identity>("get_identity");
    builder.Method<&Quaternion::op_Multiply>("op_Multiply");
    builder.Method<&Quaternion::op_MultiplyVector>("op_Multiply");
    builder.Method<&Quaternion::IsEqualByDot>("IsEqualByDot");
    builder.Method<&Quaternion::op_Equality>("op_Equality");
    builder.Method<&Quaternion::op_Inequality>("op_Inequality");
    builder.Method<&Quaternion::Dot>("Dot");
    builder.Method<&Quaternion::Angle>("Angle");
    builder.Method<&Quaternion::get_eulerAngles>("get_eulerAngles");
    builder.Method<&Quaternion::Euler>("Euler");
    builder.Method<&Quaternion::EulerVector>("Euler");
    builder.Method<&Quaternion::ToAngleAxis>("ToAngleAxis");
    builder.Method<&Quaternion::RotateTowards>("RotateTowards");
    builder.Method<&Quaternion::GetHashCode>("GetHashCode");
    builder.Method<&Quaternion::EqualsObject>("Equals");
    builder.Method<&Quaternion::Equals>("Equals");
    builder.Method<&Quaternion::ToString>("ToString");
}
} // namespace kovraengine
