// KovraEngine.Color (four float channels, nominally 0..1), Color32 (four bytes, r lowest) and
// Bounds (an axis-aligned box as centre and half-size): value types computed in script code,
// except the two Bounds queries, which are internal calls.
#pragma once

#include "script-api/core/math/Vector.h"

namespace kovraengine
{
struct Color
{
    AOTRUN_CLASS(Color, void)
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color() = default;
    Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}

    static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color get_blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    // 235/255 and 4/255 as the nearest floats.
    static Color get_yellow() { return Color(1.0f, 0.92156863f, 0.015686275f, 1.0f); }
    static Color get_cyan() { return Color(0.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    static Color op_Multiply(Color x, Color y) { return Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
    static Color op_MultiplyScalar(Color x, float s) { return Color(x.r * s, x.g * s, x.b * s, x.a * s); }
    static Vector4 ToVector4(Color c) { return Vector4(c.r, c.g, c.b, c.a); }
    static Color FromVector4(Vector4 v) { return Color(v.x, v.y, v.z, v.w); }
    static bool op_Equality(Color x, Color y) { return Vector4::op_Equality(ToVector4(x), ToVector4(y)); }
    static bool op_Inequality(Color x, Color y) { return !op_Equality(x, y); }
    static Color Lerp(Color x, Color y, float t)
    {
        t = Mathf::Clamp01(t);
        return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
    }

    bool Equals(Color other) const { return ToVector4(*this).Equals(ToVector4(other)); }
    bool EqualsObject(aotrun::Object* other) const;
    int32_t GetHashCode() const { return ToVector4(*this).GetHashCode(); }
    aotrun::String* ToString() const;
};

struct Color32
{
    AOTRUN_CLASS(Color32, void)
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    Color32() = default;
    Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    static Color32 FromColor(Color c);
    static Color ToColor(Color32 c) { return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }
    aotrun::String* ToString() const;
};

struct Bounds
{
    AOTRUN_CLASS(Bounds, void)
    Vector3 m_Center;
    Vector3 m_Extents;

    Bounds() = default;
    Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(Vector3::op_Multiply(size, 0.5f)) {}

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    Vector3 get_size() const { return Vector3::op_Multiply(m_Extents, 2.0f); }
    void set_size(Vector3 value) { m_Extents = Vector3::op_Multiply(value, 0.5f); }
    Vector3 get_min() const { return Vector3::op_Subtraction(m_Center, m_Extents); }
    Vector3 get_max() const { return Vector3::op_Addition(m_Center, m_Extents); }
    void SetMinMax(Vector3 min, Vector3 max)
    {
        m_Extents = Vector3::op_Multiply(Vector3::op_Subtraction(max, min), 0.5f);
        m_Center = Vector3::op_Addition(min, m_Extents);
    }
    void GrowToInclude(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
    bool Contains(Vector3 point) const;        // internal call
    Vector3 ClosestPoint(Vector3 point) const; // internal call

    static bool op_Equality(Bounds lhs, Bounds rhs)
    {
        return Vector3::op_Equality(lhs.m_Center, rhs.m_Center) && Vector3::op_Equality(lhs.m_Extents, rhs.m_Extents);
    }
    static bool op_Inequality(Bounds lhs, Bounds rhs) { return !op_Equality(lhs, rhs); }
    bool Equals(Bounds other) const { return m_Center.Equals(other.m_Center) && m_Extents.Equals(other.m_Extents); }
    bool EqualsObject(aotrun::Object* other) const;
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ HashShiftLeft(m_Extents.GetHashCode(), 2); }
    aotrun::String* ToString() const;
};
} // namespace kovraengine
