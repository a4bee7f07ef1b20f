// KovraEngine.Rect (x, y, width, height; negative sizes are kept as given) and
// KovraEngine.RangeInt (start and length). Plain script-side value types.
#pragma once

#include "script-api/core/math/Vector.h"

namespace kovraengine
{
struct Rect
{
    AOTRUN_CLASS(Rect, void)
    float m_XMin = 0.0f;
    float m_YMin = 0.0f;
    float m_Width = 0.0f;
    float m_Height = 0.0f;

    Rect() = default;
    Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}
    Rect(Vector2 position, Vector2 size) : m_XMin(position.x), m_YMin(position.y), m_Width(size.x), m_Height(size.y) {}

    static Rect get_zero() { return Rect(0.0f, 0.0f, 0.0f, 0.0f); }
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
    }
    float get_x() const { return m_XMin; }
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_center() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    Vector2 get_min() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_max() const { return Vector2(m_XMin + m_Width, m_YMin + m_Height); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    float get_xMax() const { return m_XMin + m_Width; }
    float get_yMax() const { return m_YMin + m_Height; }
    // The opposite edge stays where it was.
    void set_xMin(float value)
    {
        const float xMax = get_xMax();
        m_Width = xMax - value;
        m_XMin = value;
    }
    void set_yMin(float value)
    {
        const float yMax = get_yMax();
        m_Height = yMax - value;
        m_YMin = value;
    }
    void set_xMax(float value) { m_Width = value - m_XMin; }
    void set_yMax(float value) { m_Height = value - m_YMin; }

    // Half-open: the min edges are inside, the max edges outside.
    bool Contains(Vector2 point) const
    {
        return point.x >= m_XMin && point.x < m_XMin + m_Width && point.y >= m_YMin && point.y < m_YMin + m_Height;
    }
    bool Contains3(Vector3 point) const { return Contains(Vector2(point.x, point.y)); }
    static Rect SortEdges(Rect rect);
    bool Overlaps(Rect other, bool allowInverse) const;

    static bool op_Equality(Rect lhs, Rect rhs)
    {
        return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width &&
               lhs.m_Height == rhs.m_Height;
    }
    static bool op_Inequality(Rect lhs, Rect rhs) { return !op_Equality(lhs, rhs); }
    bool Equals(Rect other) const { return EqualsExact4(&m_XMin, &other.m_XMin); }
    bool EqualsObject(aotrun::Object* other) const;
    // Width before y: the fields are mixed in this order on purpose.
    int32_t GetHashCode() const { return HashFloats4(m_XMin, m_Width, m_YMin, m_Height); }
    aotrun::String* ToString() const;
};

struct RangeInt
{
    AOTRUN_CLASS(RangeInt, void)
    int32_t start = 0;
    int32_t length = 0;

    RangeInt() = default;
    RangeInt(int32_t inStart, int32_t inLength) : start(inStart), length(inLength) {}
    // Wraps in 32 bits, as the script arithmetic does.
    int32_t get_end() const { return int32_t(uint32_t(start) + uint32_t(length)); }
};
} // namespace kovraengine
