#include "script-api/core/math/Vector.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"

#include <limits>

namespace kovraengine
{
Vector2 Vector2::s_Constants[8];
Vector3 Vector3::s_Constants[10];
Vector4 Vector4::s_Constants[4];

namespace
{
constexpr float kVectorInfinity = std::numeric_limits<float>::infinity();
// Below this length MoveTowards takes the target: the smallest subnormal float.
constexpr float kVectorSmallestSubnormal = 1.401298e-45f;
// Below this denominator Angle gives 0 instead of dividing.
constexpr float kVectorAngleDenominatorFloor = 1e-15f;

[[noreturn]] void Vector_RaiseBadIndex(const char* typeName)
{
    std::string message = std::string("Index out of range for a ") + typeName + " component";
    aotrun::Raise(aotrun::New<aotrun::IndexOutOfRangeException>(aotrun::StringNew(message.c_str())));
}

// The component at an index; the indexers raise for any index the type has no component for, and
// write nothing.
template <class V>
float& Vector_Component(V& v, int32_t index, int32_t count, const char* typeName)
{
    if (index < 0 || index >= count)
        Vector_RaiseBadIndex(typeName);
    return (&v.x)[index];
}

float Vector_Angle(float dot, float fromSquared, float toSquared)
{
    const float denominator = Mathf::Sqrt(fromSquared * toSquared);
    if (denominator < kVectorAngleDenominatorFloor)
        return 0.0f;
    const float c = Mathf::Clamp(dot / denominator, -1.0f, 1.0f);
    return Mathf::Acos(c) * kDegreesPerRadian;
}
} // namespace

// --- Vector2 ---------------------------------------------------------------------------------------
float Vector2::get_Item(int32_t index) const
{
    return Vector_Component(const_cast<Vector2&>(*this), index, 2, "Vector2");
}

void Vector2::set_Item(int32_t index, float value)
{
    Vector_Component(*this, index, 2, "Vector2") = value;
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
{
    const Vector2 d = op_Subtraction(target, current);
    const float m = d.get_magnitude();
    if (m <= maxDistanceDelta || m == 0.0f)
        return target;
    return Vector2(current.x + d.x / m * maxDistanceDelta, current.y + d.y / m * maxDistanceDelta);
}

float Vector2::Angle(Vector2 from, Vector2 to)
{
    return Vector_Angle(Dot(from, to), from.get_sqrMagnitude(), to.get_sqrMagnitude());
}

Vector2 Vector2::ClampLength(Vector2 vector, float maxLength)
{
    if (vector.x * vector.x + vector.y * vector.y > maxLength * maxLength)
    {
        vector.Normalize();
        return op_Multiply(vector, maxLength);
    }
    return vector;
}

bool Vector2::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

aotrun::String* Vector2::ToString() const
{
    return FormatFloats(&x, 2);
}

Vector2 Vector2::get_one()
{
    return Constant(1);
}
Vector2 Vector2::get_up()
{
    return Constant(2);
}
Vector2 Vector2::get_down()
{
    return Constant(3);
}
Vector2 Vector2::get_left()
{
    return Constant(4);
}
Vector2 Vector2::get_right()
{
    return Constant(5);
}

void Vector2::StaticCtor()
{
    s_Constants[0] = Vector2(0.0f, 0.0f);
    s_Constants[1] = Vector2(1.0f, 1.0f);
    s_Constants[2] = Vector2(0.0f, 1.0f);
    s_Constants[3] = Vector2(0.0f, -1.0f);
    s_Constants[4] = Vector2(-1.0f, 0.0f);
    s_Constants[5] = Vector2(1.0f, 0.0f);
    s_Constants[6] = Vector2(kVectorInfinity, kVectorInfinity);
    s_Constants[7] = Vector2(-kVectorInfinity, -kVectorInfinity);
}

void Vector2::Describe(aotrun::ClassBuilder<Vector2>& builder)
{
    builder.Sealed();
    builder.Field("x", &Vector2::x);
    builder.Field("y", &Vector2::y);
    builder.StaticConstructor(&Vector2::StaticCtor);
    builder.Method<&Vector2::get_Item>("get_Item");
    builder.Method<&Vector2::set_Item>("set_Item");
    builder.Method<&Vector2::Lerp>("Lerp");
    builder.Method<&Vector2::MoveTowards>("MoveTowards");
    builder.Method<&Vector2::Scale>("Scale");
    builder.Method<&Vector2::GetHashCode>("GetHashCode");
    builder.Method<&Vector2::EqualsObject>("Equals");
    builder.Method<&Vector2::Equals>("Equals");
    builder.Method<&Vector2::Reflect>("Reflect");
    builder.Method<&Vector2::Normalize>("Normalize");
    builder.Method<&Vector2::get_normalized>("get_normalized");
    builder.Method<&Vector2::ToString>("ToString");
    builder.Method<&Vector2::Dot>("Dot");
    builder.Method<&Vector2::get_magnitude>("get_magnitude");
    builder.Method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude");
    builder.Method<&Vector2::SqrMagnitude>("SqrMagnitude");
    builder.Method<&Vector2::Angle>("Angle");
    builder.Method<&Vector2::Distance>("Distance");
    builder.Method<&Vector2::ClampLength>("ClampLength");
    builder.Method<&Vector2::op_Addition>("op_Addition");
    builder.Method<&Vector2::op_Subtraction>("op_Subtraction");
    builder.Method<&Vector2::op_MultiplyVectors>("op_Multiply");
    builder.Method<&Vector2::op_DivideVectors>("op_Division");
    builder.Method<&Vector2::op_UnaryNegation>("op_UnaryNegation");
    builder.Method<&Vector2::op_Multiply>("op_Multiply");
    builder.Method<&Vector2::op_MultiplyScalarFirst>("op_Multiply");
    builder.Method<&Vector2::op_Division>("op_Division");
    builder.Method<&Vector2::op_Equality>("op_Equality");
    builder.Method<&Vector2::op_Inequality>("op_Inequality");
    builder.Method<&Vector2::FromVector3>("op_Implicit");
    builder.Method<&Vector2::ToVector3>("op_Implicit");
    builder.Method<&Vector2::get_zero>("get_zero");
    builder.Method<&Vector2::get_one>("get_one");
    builder.Method<&Vector2::get_up>("get_up");
    builder.Method<&Vector2::get_down>("get_down");
    builder.Method<&Vector2::get_left>("get_left");
    builder.Method<&Vector2::get_right>("get_right");
}

// --- Vector3 ---------------------------------------------------------------------------------------
float Vector3::get_Item(int32_t index) const
{
    return Vector_Component(const_cast<Vector3&>(*this), index, 3, "Vector3");
}

void Vector3::set_Item(int32_t index, float value)
{
    Vector_Component(*this, index, 3, "Vector3") = value;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    const Vector3 d = op_Subtraction(target, current);
    const float m = d.get_magnitude();
    if (m <= maxDistanceDelta || m < kVectorSmallestSubnormal)
        return target;
    return Vector3(current.x + d.x / m * maxDistanceDelta, current.y + d.y / m * maxDistanceDelta,
                   current.z + d.z / m * maxDistanceDelta);
}

Vector3 Vector3::DampTowards(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                             float deltaTime)
{
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (((x + 1.0f) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
    Vector3 change = op_Subtraction(current, target);
    const Vector3 originalTarget = target;
    change = ClampLength(change, maxSpeed * smoothTime);
    target = op_Subtraction(current, change);
    const Vector3 temp = op_Multiply(op_Addition(velocity, op_MultiplyScalarFirst(omega, change)), deltaTime);
    Vector3 newVelocity = op_Multiply(op_Subtraction(velocity, op_MultiplyScalarFirst(omega, temp)), e);
    Vector3 output = op_Addition(target, op_Multiply(op_Addition(change, temp), e));
    if (Dot(op_Subtraction(originalTarget, current), op_Subtraction(output, originalTarget)) > 0.0f)
    {
        // Overshot: stop at the target. The velocity is zero, written as such instead of as
        // (output - target) / deltaTime, which is 0 / 0 for a zero-length step.
        output = originalTarget;
        newVelocity = Vector3(0.0f, 0.0f, 0.0f);
    }
    velocity = newVelocity;
    return output;
}

Vector3 Vector3::DampTowardsThisFrame(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime)
{
    using Fn = float (*)();
    static std::atomic<const void*> s_slot{nullptr};
    const float deltaTime = aotrun::ResolveInternalCallCached<Fn>(s_slot, "KovraEngine.Time::get_deltaTime()")();
    return DampTowards(current, target, velocity, smoothTime, std::numeric_limits<float>::infinity(), deltaTime);
}

Vector3 Vector3::ClampLength(Vector3 vector, float maxLength)
{
    if (SquaredLength(vector) > maxLength * maxLength)
        return op_Multiply(vector.get_normalized(), maxLength);
    return vector;
}

Vector3 Vector3::Project(Vector3 vector, Vector3 onNormal)
{
    const float q = SquaredLength(onNormal);
    if (q < Mathf::GetEpsilon())
        return get_zero();
    const float dot = Dot(vector, onNormal);
    return Vector3(onNormal.x * dot / q, onNormal.y * dot / q, onNormal.z * dot / q);
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    return Vector_Angle(Dot(from, to), SquaredLength(from), SquaredLength(to));
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent)
{
    using Fn = void (*)(Vector3*, Vector3*);
    static std::atomic<const void*> s_slot{nullptr};
    aotrun::ResolveInternalCallCached<Fn>(
        s_slot, "KovraEngine.Vector3::OrthoNormalize2(KovraEngine.Vector3&,KovraEngine.Vector3&)")(&normal, &tangent);
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    using Fn = void (*)(const Vector3*, const Vector3*, float, float, Vector3*);
    static std::atomic<const void*> s_slot{nullptr};
    Vector3 result;
    aotrun::ResolveInternalCallCached<Fn>(s_slot,
                                          "KovraEngine.Vector3::RotateTowards_Injected(KovraEngine.Vector3&,"
                                          "KovraEngine.Vector3&,System.Single,System.Single,KovraEngine.Vector3&)")(
        &current, &target, maxRadiansDelta, maxMagnitudeDelta, &result);
    return result;
}

bool Vector3::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

aotrun::String* Vector3::ToString() const
{
    return FormatFloats(&x, 3);
}

Vector3 Vector3::get_one()
{
    return Constant(1);
}
Vector3 Vector3::get_up()
{
    return Constant(2);
}
Vector3 Vector3::get_down()
{
    return Constant(3);
}
Vector3 Vector3::get_left()
{
    return Constant(4);
}
Vector3 Vector3::get_right()
{
    return Constant(5);
}
Vector3 Vector3::get_forward()
{
    return Constant(6);
}
Vector3 Vector3::get_back()
{
    return Constant(7);
}

void Vector3::StaticCtor()
{
    s_Constants[0] = Vector3(0.0f, 0.0f, 0.0f);
    s_Constants[1] = Vector3(1.0f, 1.0f, 1.0f);
    s_Constants[2] = Vector3(0.0f, 1.0f, 0.0f);
    s_Constants[3] = Vector3(0.0f, -1.0f, 0.0f);
    s_Constants[4] = Vector3(-1.0f, 0.0f, 0.0f);
    s_Constants[5] = Vector3(1.0f, 0.0f, 0.0f);
    s_Constants[6] = Vector3(0.0f, 0.0f, 1.0f);
    s_Constants[7] = Vector3(0.0f, 0.0f, -1.0f);
    s_Constants[8] = Vector3(kVectorInfinity, kVectorInfinity, kVectorInfinity);
    s_Constants[9] = Vector3(-kVectorInfinity, -kVectorInfinity, -kVectorInfinity);
}

void Vector3::Describe(aotrun::ClassBuilder<Vector3>& builder)
{
    builder.Sealed();
    builder.Field("x", &Vector3::x);
    builder.Field("y", &Vector3::y);
    builder.Field("z", &Vector3::z);
    builder.StaticConstructor(&Vector3::StaticCtor);
    builder.Method<&Vector3::Lerp>("Lerp");
    builder.Method<&Vector3::MoveTowards>("MoveTowards");
    builder.Method<&Vector3::DampTowardsThisFrame>("DampTowards");
    builder.Method<&Vector3::DampTowards>("DampTowards");
    builder.Method<&Vector3::get_Item>("get_Item");
    builder.Method<&Vector3::set_Item>("set_Item");
    builder.Method<&Vector3::Scale>("Scale");
    builder.Method<&Vector3::ScaleInPlace>("Scale");
    builder.Method<&Vector3::Cross>("Cross");
    builder.Method<&Vector3::GetHashCode>("GetHashCode");
    builder.Method<&Vector3::EqualsObject>("Equals");
    builder.Method<&Vector3::Equals>("Equals");
    builder.Method<&Vector3::NormalizeVector>("Normalize");
    builder.Method<&Vector3::Normalize>("Normalize");
    builder.Method<&Vector3::get_normalized>("get_normalized");
    builder.Method<&Vector3::Dot>("Dot");
    builder.Method<&Vector3::Project>("Project");
    builder.Method<&Vector3::Angle>("Angle");
    builder.Method<&Vector3::Distance>("Distance");
    builder.Method<&Vector3::ClampLength>("ClampLength");
    builder.Method<&Vector3::Length>("Length");
    builder.Method<&Vector3::get_magnitude>("get_magnitude");
    builder.Method<&Vector3::SquaredLength>("SquaredLength");
    builder.Method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude");
    builder.Method<&Vector3::Min>("Min");
    builder.Method<&Vector3::Max>("Max");
    builder.Method<&Vector3::OrthoNormalize>("OrthoNormalize");
    builder.Method<&Vector3::RotateTowards>("RotateTowards");
    builder.Method<&Vector3::get_zero>("get_zero");
    builder.Method<&Vector3::get_one>("get_one");
    builder.Method<&Vector3::get_forward>("get_forward");
    builder.Method<&Vector3::get_back>("get_back");
    builder.Method<&Vector3::get_up>("get_up");
    builder.Method<&Vector3::get_down>("get_down");
    builder.Method<&Vector3::get_left>("get_left");
    builder.Method<&Vector3::get_right>("get_right");
    builder.Method<&Vector3::op_Addition>("op_Addition");
    builder.Method<&Vector3::op_Subtraction>("op_Subtraction");
    builder.Method<&Vector3::op_UnaryNegation>("op_UnaryNegation");
    builder.Method<&Vector3::op_Multiply>("op_Multiply");
    builder.Method<&Vector3::op_MultiplyScalarFirst>("op_Multiply");
    builder.Method<&Vector3::op_Division>("op_Division");
    builder.Method<&Vector3::op_Equality>("op_Equality");
    builder.Method<&Vector3::op_Inequality>("op_Inequality");
    builder.Method<&Vector3::ToString>("ToString");
}

// --- Vector4 ---------------------------------------------------------------------------------------
float Vector4::get_Item(int32_t index) const
{
    return Vector_Component(const_cast<Vector4&>(*this), index, 4, "Vector4");
}

void Vector4::set_Item(int32_t index, float value)
{
    Vector_Component(*this, index, 4, "Vector4") = value;
}

bool Vector4::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

aotrun::String* Vector4::ToString() const
{
    return FormatFloats(&x, 4);
}

Vector4 Vector4::get_zero()
{
    return Constant(0);
}
Vector4 Vector4::get_one()
{
    return Constant(1);
}

void Vector4::StaticCtor()
{
    s_Constants[0] = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    s_Constants[1] = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    s_Constants[2] = Vector4(kVectorInfinity, kVectorInfinity, kVectorInfinity, kVectorInfinity);
    s_Constants[3] = Vector4(-kVectorInfinity, -kVectorInfinity, -kVectorInfinity, -kVectorInfinity);
}

void Vector4::Describe(aotrun::ClassBuilder<Vector4>& builder)
{
    builder.Sealed();
    builder.Field("x", &Vector4::x);
    builder.Field("y", &Vector4::y);
    builder.Field("z", &Vector4::z);
    builder.Field("w", &Vector4::w);
    builder.StaticConstructor(&Vector4::StaticCtor);
    builder.Method<&Vector4::get_Item>("get_Item");
    builder.Method<&Vector4::set_Item>("set_Item");
    builder.Method<&Vector4::GetHashCode>("GetHashCode");
    builder.Method<&Vector4::EqualsObject>("Equals");
    builder.Method<&Vector4::Equals>("Equals");
    builder.Method<&Vector4::Dot>("Dot");
    builder.Method<&Vector4::SquaredLength>("SqrMagnitude");
    builder.Method<&Vector4::get_sqrMagnitude>("get_sqrMagnitude");
    builder.Method<&Vector4::get_zero>("get_zero");
    builder.Method<&Vector4::get_one>("get_one");
    builder.Method<&Vector4::op_Subtraction>("op_Subtraction");
    builder.Method<&Vector4::op_Multiply>("op_Multiply");
    builder.Method<&Vector4::op_Division>("op_Division");
    builder.Method<&Vector4::op_Equality>("op_Equality");
    builder.Method<&Vector4::op_Inequality>("op_Inequality");
    builder.Method<&Vector4::ToVector3>("op_Implicit");
    builder.Method<&Vector4::ToString>("ToString");
}

aotrun::String* FormatFloats(const float* values, int count)
{
    char text[256];
    int length = 0;
    text[length++] = '(';
    for (int i = 0; i < count && length < int(sizeof text) - 64; ++i)
        length += std::snprintf(text + length, sizeof text - size_t(length), i == 0 ? "%.2f" : ", %.2f",
                                double(values[i]));
    text[length++] = ')';
    return aotrun::StringNewLen(text, size_t(length));
}
} // namespace kovraengine
