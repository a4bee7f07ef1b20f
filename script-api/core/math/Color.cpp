#include "script-api/core/math/Color.h"

namespace kovraengine
{
namespace
{
// Clamped to [0, 1] as Lerp clamps (NaN stays NaN), scaled, truncated toward zero with NaN
// giving 0, low eight bits kept.
uint8_t Color_ChannelToByte(float channel)
{
    const float scaled = Mathf::Clamp01(channel) * 255.0f;
    if (scaled != scaled)
        return 0;
    return uint8_t(int32_t(scaled) & 0xFF);
}
} // namespace

bool Color::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

aotrun::String* Color::ToString() const
{
    return FormatFloats(&r, 4);
}

void Color::Describe(aotrun::ClassBuilder<Color>& builder)
{
    builder.Sealed();
    builder.Field("r", &Color::r);
    builder.Field("g", &Color::g);
    builder.Field("b", &Color::b);
    builder.Field("a", &Color::a);
    builder.Method<&Color::ToString>("ToString");
    builder.Method<&Color::GetHashCode>("GetHashCode");
    builder.Method<&Color::EqualsObject>("Equals");
    builder.Method<&Color::Equals>("Equals");
    builder.Method<&Color::op_Multiply>("op_Multiply");
    builder.Method<&Color::op_MultiplyScalar>("op_Multiply");
    builder.Method<&Color::op_Equality>("op_Equality");
    builder.Method<&Color::op_Inequality>("op_Inequality");
    builder.Method<&Color::Lerp>("Lerp");
    builder.Method<&Color::get_red>("get_red");
    builder.Method<&Color::get_green>("get_green");
    builder.Method<&Color::get_blue>("get_blue");
    builder.Method<&Color::get_white>("get_white");
    builder.Method<&Color::get_black>("get_black");
    builder.Method<&Color::get_yellow>("get_yellow");
    builder.Method<&Color::get_cyan>("get_cyan");
    builder.Method<&Color::get_magenta>("get_magenta");
    builder.Method<&Color::get_gray>("get_gray");
    builder.Method<&Color::get_gray>("get_grey");
    builder.Method<&Color::get_clear>("get_clear");
    builder.Method<&Color::ToVector4>("op_Implicit");
    builder.Method<&Color::FromVector4>("op_Implicit");
}

Color32 Color32::FromColor(Color c)
{
    return Color32(Color_ChannelToByte(c.r), Color_ChannelToByte(c.g), Color_ChannelToByte(c.b),
                   Color_ChannelToByte(c.a));
}

aotrun::String* Color32::ToString() const
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "(%u, %u, %u, %u)", unsigned(r), unsigned(g), unsigned(b),
                                     unsigned(a));
    return aotrun::StringNewLen(text, size_t(length));
}

void Color32::Describe(aotrun::ClassBuilder<Color32>& builder)
{
    builder.Sealed();
    builder.Field("r", &Color32::r);
    builder.Field("g", &Color32::g);
    builder.Field("b", &Color32::b);
    builder.Field("a", &Color32::a);
    builder.Method<&Color32::FromColor>("op_Implicit");
    builder.Method<&Color32::ToColor>("op_Implicit");
    builder.Method<&Color32::ToString>("ToString");
}

bool Bounds::Contains(Vector3 point) const
{
    using Fn = bool (*)(const Bounds*, const Vector3*);
    static std::atomic<const void*> s_slot{nullptr};
    const Bounds self = *this;
    return aotrun::ResolveInternalCallCached<Fn>(
        s_slot, "KovraEngine.Bounds::Contains_Injected(KovraEngine.Bounds&,KovraEngine.Vector3&)")(&self, &point);
}

Vector3 Bounds::ClosestPoint(Vector3 point) const
{
    using Fn = void (*)(const Bounds*, const Vector3*, Vector3*);
    static std::atomic<const void*> s_slot{nullptr};
    const Bounds self = *this;
    Vector3 result;
    aotrun::ResolveInternalCallCached<Fn>(
        s_slot, "KovraEngine.Bounds::ClosestPoint_Injected(KovraEngine.Bounds&,KovraEngine.Vector3&,"
                "KovraEngine.Vector3&)")(&self, &point, &result);
    return result;
}

bool Bounds::EqualsObject(aotrun::Object* other) const
{
    return EqualsBoxedValue(*this, other);
}

aotrun::String* Bounds::ToString() const
{
    const float values[6] = {m_Center.x, m_Center.y, m_Center.z, m_Extents.x, m_Extents.y, m_Extents.z};
    return FormatFloats(values, 6);
}

void Bounds::Describe(aotrun::ClassBuilder<Bounds>& builder)
{
    builder.Sealed();
    builder.Field("m_Center", &Bounds::m_Center, aotrun::kFieldPrivate);
    builder.Field("m_Extents", &Bounds::m_Extents, aotrun::kFieldPrivate);
    builder.Method<&Bounds::GetHashCode>("GetHashCode");
    builder.Method<&Bounds::EqualsObject>("Equals");
    builder.Method<&Bounds::Equals>("Equals");
    builder.Method<&Bounds::get_center>("get_center");
    builder.Method<&Bounds::set_center>("set_center");
    builder.Method<&Bounds::get_size>("get_size");
    builder.Method<&Bounds::set_size>("set_size");
    builder.Method<&Bounds::get_extents>("get_extents");
    builder.Method<&Bounds::get_min>("get_min");
    builder.Method<&Bounds::get_max>("get_max");
    builder.Method<&Bounds::op_Equality>("op_Equality");
    builder.Method<&Bounds::op_Inequality>("op_Inequality");
    builder.Method<&Bounds::SetMinMax>("SetMinMax");
    builder.Method<&Bounds::GrowToInclude>("GrowToInclude");
    builder.Method<&Bounds::ToString>("ToString");
    builder.Method<&Bounds::Contains>("Contains");
    builder.Method<&Bounds::ClosestPoint>("ClosestPoint");
}
} // namespace kovraengine
