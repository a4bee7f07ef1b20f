#include "script-api/core/math/Rect.h"

namespace kovraengine
{
Rect Rect::SortEdges(Rect rect)
{
    if (rect.m_XMin > rect.m_XMin + rect.m_Width)
    {
        rect.m_XMin += rect.m_Width;
        rect.m_Width = -rect.m_Width;
    }
    if (rect.m_YMin > rect.m_YMin + rect.m_Height)
    {
        rect.m_YMin += rect.m_Height;
        rect.m_Height = -rect.m_Height;
    }
    return rect;
}

bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    Rect self = *this;
    if (allowInverse)
    {
        self = SortEdges(self);
        other = SortEdges(other);
    }
    return other.get_xMax() > self.get_xMin() && other.get_xMin() < self.get_xMax() &&
           other.get_yMax() > self.get_yMin() && other.get_yMin() < self.get_yMax();
}

bool Rect::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

aotrun::String* Rect::ToString() const
{
    return FormatFloats(&m_XMin, 4);
}

void Rect::Describe(aotrun::ClassBuilder<Rect>& builder)
{
    builder.Sealed();
    builder.Field("m_XMin", &Rect::m_XMin, aotrun::kFieldPrivate);
    builder.Field("m_YMin", &Rect::m_YMin, aotrun::kFieldPrivate);
    builder.Field("m_Width", &Rect::m_Width, aotrun::kFieldPrivate);
    builder.Field("m_Height", &Rect::m_Height, aotrun::kFieldPrivate);
    builder.Method<&Rect::get_zero>("get_zero");
    builder.Method<&Rect::MinMaxRect>("MinMaxRect");
    builder.Method<&Rect::get_x>("get_x");
    builder.Method<&Rect::set_x>("set_x");
    builder.Method<&Rect::get_y>("get_y");
    builder.Method<&Rect::set_y>("set_y");
    builder.Method<&Rect::get_position>("get_position");
    builder.Method<&Rect::get_center>("get_center");
    builder.Method<&Rect::get_min>("get_min");
    builder.Method<&Rect::get_max>("get_max");
    builder.Method<&Rect::get_width>("get_width");
    builder.Method<&Rect::set_width>("set_width");
    builder.Method<&Rect::get_height>("get_height");
    builder.Method<&Rect::set_height>("set_height");
    builder.Method<&Rect::get_size>("get_size");
    builder.Method<&Rect::get_xMin>("get_xMin");
    builder.Method<&Rect::set_xMin>("set_xMin");
    builder.Method<&Rect::get_yMin>("get_yMin");
    builder.Method<&Rect::set_yMin>("set_yMin");
    builder.Method<&Rect::get_xMax>("get_xMax");
    builder.Method<&Rect::set_xMax>("set_xMax");
    builder.Method<&Rect::get_yMax>("get_yMax");
    builder.Method<&Rect::set_yMax>("set_yMax");
    builder.Method<&Rect::Contains>("Contains");
    builder.Method<&Rect::Contains3>("Contains");
    builder.Method<&Rect::SortEdges>("SortEdges");
    builder.Method<&Rect::Overlaps>("Overlaps");
    builder.Method<&Rect::op_Inequality>("op_Inequality");
    builder.Method<&Rect::op_Equality>("op_Equality");
    builder.Method<&Rect::GetHashCode>("GetHashCode");
    builder.Method<&Rect::EqualsObject>("Equals");
    builder.Method<&Rect::Equals>("Equals");
    builder.Method<&Rect::ToString>("ToString");
}

void RangeInt::Describe(aotrun::ClassBuilder<RangeInt>& builder)
{
    builder.Sealed();
    builder.Field("start", &RangeInt::start);
    builder.Field("length", &RangeInt::length);
    builder.Method<&RangeInt::get_end>("get_end");
}
} // namespace kovraengine
