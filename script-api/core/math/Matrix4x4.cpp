#include "script-api/core/math/Matrix4x4.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"

#include <cstdio>

namespace kovraengine
{
Matrix4x4 Matrix4x4::s_Zero;
Matrix4x4 Matrix4x4::s_Identity;

Matrix4x4 Matrix4x4::get_zero()
{
    aotrun::EnsureClassConstructed<Matrix4x4>();
    return s_Zero;
}

Matrix4x4 Matrix4x4::get_identity()
{
    aotrun::EnsureClassConstructed<Matrix4x4>();
    return s_Identity;
}

Matrix4x4 Matrix4x4::TRS(Vector3 translation, Quaternion rotation, Vector3 scale)
{
    using Fn = void (*)(const Vector3*, const Quaternion*, const Vector3*, Matrix4x4*);
    static std::atomic<const void*> s_slot{nullptr};
    Matrix4x4 result;
    aotrun::ResolveInternalCallCached<Fn>(s_slot, "KovraEngine.Matrix4x4::TRS_Injected(KovraEngine.Vector3&,"
                                                  "KovraEngine.Quaternion&,KovraEngine.Vector3&,KovraEngine.Matrix4x4&)")(
        &translation, &rotation, &scale, &result);
    return result;
}

Vector3 Matrix4x4::get_lossyScale() const
{
    using Fn = void (*)(const Matrix4x4*, Vector3*);
    static std::atomic<const void*> s_slot{nullptr};
    const Matrix4x4 copy = *this;
    Vector3 result;
    aotrun::ResolveInternalCallCached<Fn>(
        s_slot, "KovraEngine.Matrix4x4::GetLossyScale_Injected(KovraEngine.Matrix4x4&,KovraEngine.Vector3&)")(&copy,
                                                                                                              &result);
    return result;
}

Vector4 Matrix4x4::GetColumn(int32_t index) const
{
    if (index < 0 || index > 3)
        aotrun::Raise(aotrun::New<aotrun::IndexOutOfRangeException>(aotrun::Str("Matrix column index out of range")));
    return Vector4(Get(0, index), Get(1, index), Get(2, index), Get(3, index));
}

Matrix4x4 Matrix4x4::op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs)
{
    Matrix4x4 result;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result.At(r, c) = ((lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c)) +
                                   lhs.Get(r, 2) * rhs.Get(2, c)) +
                                  lhs.Get(r, 3) * rhs.Get(3, c);
    return result;
}

Vector3 Matrix4x4::TransformPointAffine(Vector3 p) const
{
    return Vector3(((Get(0, 0) * p.x + Get(0, 1) * p.y) + Get(0, 2) * p.z) + Get(0, 3),
                   ((Get(1, 0) * p.x + Get(1, 1) * p.y) + Get(1, 2) * p.z) + Get(1, 3),
                   ((Get(2, 0) * p.x + Get(2, 1) * p.y) + Get(2, 2) * p.z) + Get(2, 3));
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const
{
    const Vector3 v = TransformPointAffine(p);
    const float w = ((Get(3, 0) * p.x + Get(3, 1) * p.y) + Get(3, 2) * p.z) + Get(3, 3);
    const float inverseW = 1.0f / w;
    return Vector3(v.x * inverseW, v.y * inverseW, v.z * inverseW);
}

Matrix4x4 Matrix4x4::Scale(Vector3 vector)
{
    Matrix4x4 result;
    result.At(0, 0) = vector.x;
    result.At(1, 1) = vector.y;
    result.At(2, 2) = vector.z;
    result.At(3, 3) = 1.0f;
    return result;
}

bool Matrix4x4::Equals(Matrix4x4 other) const
{
    for (int c = 0; c < 4; ++c)
        if (!GetColumn(c).Equals(other.GetColumn(c)))
            return false;
    return true;
}

bool Matrix4x4::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ HashShiftLeft(GetColumn(1).GetHashCode(), 2) ^
           HashShiftRight(GetColumn(2).GetHashCode(), 2) ^ HashShiftRight(GetColumn(3).GetHashCode(), 1);
}

aotrun::String* Matrix4x4::ToString() const
{
    // Row by row, one line per row.
    char text[512];
    int length = 0;
    for (int r = 0; r < 4; ++r)
        length += std::snprintf(text + length, sizeof text - size_t(length), "%.5f\t%.5f\t%.5f\t%.5f\n",
                                double(Get(r, 0)), double(Get(r, 1)), double(Get(r, 2)), double(Get(r, 3)));
    return aotrun::StringNewLen(text, size_t(length));
}

void Matrix4x4::StaticCtor()
{
    s_Zero = Matrix4x4();
    s_Identity = Matrix4x4();
    for (int i = 0; i < 4; ++i)
        s_Identity.At(i, i) = 1.0f;
}

void Matrix4x4::Describe(aotrun::ClassBuilder<Matrix4x4>& builder)
{
    builder.Sealed();
    builder.Field("m00", &Matrix4x4::m00);
    builder.Field("m10", &Matrix4x4::m10);
    builder.Field("m20", &Matrix4x4::m20);
    builder.Field("m30", &Matrix4x4::m30);
    builder.Field("m01", &Matrix4x4::m01);
    builder.Field("m11", &Matrix4x4::m11);
    builder.Field("m21", &Matrix4x4::m21);
    builder.Field("m31", &Matrix4x4::m31);
    builder.Field("m02", &Matrix4x4::m02);
    builder.Field("m12", &Matrix4x4::m12);
    builder.Field("m22", &Matrix4x4::m22);
    builder.Field("m32", &Matrix4x4::m32);
    builder.Field("m03", &Matrix4x4::m03);
    builder.Field("m13", &Matrix4x4::m13);
    builder.Field("m23", &Matrix4x4::m23);
    builder.Field("m33", &Matrix4x4::m33);
    builder.StaticConstructor(&Matrix4x4::StaticCtor);
    builder.Method<&Matrix4x4::TRS>("TRS");
    builder.Method<&Matrix4x4::get_lossyScale>("get_lossyScale");
    builder.Method<&Matrix4x4::get_lossyScale>("GetLossyScale");
    builder.Method<&Matrix4x4::GetHashCode>("GetHashCode");
    builder.Method<&Matrix4x4::EqualsObject>("Equals");
    builder.Method<&Matrix4x4::Equals>("Equals");
    builder.Method<&Matrix4x4::op_Multiply>("op_Multiply");
    builder.Method<&Matrix4x4::GetColumn>("GetColumn");
    builder.Method<&Matrix4x4::MultiplyPoint>("MultiplyPoint");
    builder.Method<&Matrix4x4::TransformPointAffine>("TransformPointAffine");
    builder.Method<&Matrix4x4::Scale>("Scale");
    builder.Method<&Matrix4x4::get_zero>("get_zero");
    builder.Method<&Matrix4x4::get_identity>("get_identity");
    builder.Method<&Matrix4x4::ToString>("ToString");
}

// --- Ray -------------------------------------------------------------------------------------------
aotrun::String* Ray::ToString() const
{
    const float values[6] = {m_Origin.x, m_Origin.y, m_Origin.z, m_Direction.x, m_Direction.y, m_Direction.z};
    return FormatFloats(values, 6);
}

void Ray::Describe(aotrun::ClassBuilder<Ray>& builder)
{
    builder.Sealed();
    builder.Field("m_Origin", &Ray::m_Origin, aotrun::kFieldPrivate);
    builder.Field("m_Direction", &Ray::m_Direction, aotrun::kFieldPrivate);
    builder.Method<&Ray::get_origin>("get_origin");
    builder.Method<&Ray::get_direction>("get_direction");
    builder.Method<&Ray::GetPoint>("GetPoint");
    builder.Method<&Ray::ToString>("ToString");
}

// --- Plane -----------------------------------------------------------------------------------------
Plane Plane::FromNormalAndPoint(Vector3 normal, Vector3 point)
{
    Plane plane;
    plane.m_Normal = normal.get_normalized();
    plane.m_Distance = -Vector3::Dot(plane.m_Normal, point);
    return plane;
}

Plane Plane::FromNormalAndDistance(Vector3 normal, float distance)
{
    Plane plane;
    plane.m_Normal = normal.get_normalized();
    plane.m_Distance = distance;
    return plane;
}

bool Plane::Raycast(Ray ray, float& outEnter) const
{
    const float a = Vector3::Dot(ray.get_direction(), m_Normal);
    const float v = -Vector3::Dot(ray.get_origin(), m_Normal) - m_Distance;
    if (Mathf::Approximately(a, 0.0f))
    {
        outEnter = 0.0f;
        return false;
    }
    outEnter = v / a;
    return outEnter > 0.0f;
}

aotrun::String* Plane::ToString() const
{
    const float values[4] = {m_Normal.x, m_Normal.y, m_Normal.z, m_Distance};
    return FormatFloats(values, 4);
}

void Plane::Describe(aotrun::ClassBuilder<Plane>& builder)
{
    builder.Sealed();
    builder.Field("m_Normal", &Plane::m_Normal, aotrun::kFieldPrivate);
    builder.Field("m_Distance", &Plane::m_Distance, aotrun::kFieldPrivate);
    builder.Method<&Plane::FromNormalAndPoint>("FromNormalAndPoint");
    builder.Method<&Plane::FromNormalAndDistance>("FromNormalAndDistance");
    builder.Method<&Plane::Raycast>("Raycast");
    builder.Method<&Plane::ToString>("ToString");
}

// --- Keyframe --------------------------------------------------------------------------------------
void Keyframe::Describe(aotrun::ClassBuilder<Keyframe>& builder)
{
    builder.Sealed();
    builder.Field("m_Time", &Keyframe::m_Time, aotrun::kFieldPrivate);
    builder.Field("m_Value", &Keyframe::m_Value, aotrun::kFieldPrivate);
    builder.Field("m_InTangent", &Keyframe::m_InTangent, aotrun::kFieldPrivate);
    builder.Field("m_OutTangent", &Keyframe::m_OutTangent, aotrun::kFieldPrivate);
    builder.Field("m_WeightedMode", &Keyframe::m_WeightedMode, aotrun::kFieldPrivate);
    builder.Field("m_InWeight", &Keyframe::m_InWeight, aotrun::kFieldPrivate);
    builder.Field("m_OutWeight", &Keyframe::m_OutWeight, aotrun::kFieldPrivate);
    builder.Method<&Keyframe::get_time>("get_time");
    builder.Method<&Keyframe::set_time>("set_time");
    builder.Method<&Keyframe::get_value>("get_value");
    builder.Method<&Keyframe::set_value>("set_value");
    builder.Method<&Keyframe::get_inTangent>("get_inTangent");
    builder.Method<&Keyframe::set_inTangent>("set_inTangent");
    builder.Method<&Keyframe::get_outTangent>("get_outTangent");
    builder.Method<&Keyframe::set_outTangent>("set_outTangent");
    builder.Method<&Keyframe::get_tangentMode>("get_tangentMode");
    builder.Method<&Keyframe::set_tangentMode>("set_tangentMode");
}
} // namespace kovraengine
