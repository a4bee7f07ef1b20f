// KovraEngine.Matrix4x4: sixteen floats stored column by column (element (r, c) at float index
// 4c + r); points are column vectors, so the translation is column 3. The product and the point
// transforms are computed here in a fixed order without fused operations; TRS and the lossy
// scale are internal calls.
#pragma once

#include "script-api/core/math/Quaternion.h"

namespace kovraengine
{
struct Matrix4x4
{
    AOTRUN_CLASS(Matrix4x4, void)
    // Column-major: mRC is row R, column C; the fields lie at float index 4C + R.
    float m00 = 0.0f;
    float m10 = 0.0f;
    float m20 = 0.0f;
    float m30 = 0.0f;
    float m01 = 0.0f;
    float m11 = 0.0f;
    float m21 = 0.0f;
    float m31 = 0.0f;
    float m02 = 0.0f;
    float m12 = 0.0f;
    float m22 = 0.0f;
    float m32 = 0.0f;
    float m03 = 0.0f;
    float m13 = 0.0f;
    float m23 = 0.0f;
    float m33 = 0.0f;

    float Get(int row, int column) const { return (&m00)[4 * column + row]; }
    float& At(int row, int column) { return (&m00)[4 * column + row]; }

    static Matrix4x4 get_zero();
    static Matrix4x4 get_identity();

    static Matrix4x4 TRS(Vector3 translation, Quaternion rotation, Vector3 scale); // internal call
    Vector3 get_lossyScale() const;                                                 // internal call
    Vector4 GetColumn(int32_t index) const;
    static Matrix4x4 op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs);
    Vector3 MultiplyPoint(Vector3 point) const;
    Vector3 TransformPointAffine(Vector3 point) const;
    static Matrix4x4 Scale(Vector3 vector);

    bool Equals(Matrix4x4 other) const;
    bool EqualsObject(aotrun::Object* other) const;
    int32_t GetHashCode() const;
    aotrun::String* ToString() const;

    static void StaticCtor();
    static Matrix4x4 s_Zero;
    static Matrix4x4 s_Identity;
};

// KovraEngine.Ray: an origin and a direction, normalised by the constructor.
struct Ray
{
    AOTRUN_CLASS(Ray, void)
    Vector3 m_Origin;
    Vector3 m_Direction;

    Ray() = default;
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(direction.get_normalized()) {}
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const
    {
        return Vector3::op_Addition(m_Origin, Vector3::op_Multiply(m_Direction, distance));
    }
    aotrun::String* ToString() const;
};

// KovraEngine.Plane: the points p with Dot(normal, p) + distance = 0.
struct Plane
{
    AOTRUN_CLASS(Plane, void)
    Vector3 m_Normal;
    float m_Distance = 0.0f;

    Plane() = default;
    // Through a point; the normal is normalised.
    static Plane FromNormalAndPoint(Vector3 normal, Vector3 point);
    static Plane FromNormalAndDistance(Vector3 normal, float distance);
    // Where the ray meets the plane: false and enter 0 for a ray parallel to it, false with a
    // negative enter for a plane behind the origin.
    bool Raycast(Ray ray, float& outEnter) const;
    aotrun::String* ToString() const;
};

// KovraEngine.Keyframe: the key record of an animation curve, the engine key's layout.
struct Keyframe
{
    AOTRUN_CLASS(Keyframe, void)
    float m_Time = 0.0f;
    float m_Value = 0.0f;
    float m_InTangent = 0.0f;
    float m_OutTangent = 0.0f;
    int32_t m_WeightedMode = 0;
    float m_InWeight = 0.0f;
    float m_OutWeight = 0.0f;

    Keyframe() = default;
    Keyframe(float time, float value, float inSlope, float outSlope)
        : m_Time(time), m_Value(value), m_InTangent(inSlope), m_OutTangent(outSlope)
    {
    }
    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float value) { m_InTangent = value; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float value) { m_OutTangent = value; }
    // Kept for scripts that set it: the player has no tangent modes, so it reads 0 and stores nothing.
    int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(int32_t) {}
};
static_assert(sizeof(Keyframe) == 28);
} // namespace kovraengine
