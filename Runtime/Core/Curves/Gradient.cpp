// Gradient keys, evaluation and the particle colour table.
#include "Runtime/Core/Curves/Gradient.h"

namespace
{
constexpr float kGradientMinSpan = 0.000001f;

int Gradient_ClampKeyCount(int count, int maxKeys)
{
    return count < 0 ? 0 : (count > maxKeys ? maxKeys : count);
}

// Insertion sort of a handful of keys: stable, so keys at equal times keep their order.
template <class Key>
void Gradient_SortKeysByTime(const Key* keys, int count, Key* sorted)
{
    for (int i = 0; i < count; ++i)
    {
        int j = i;
        while (j > 0 && sorted[j - 1].time > keys[i].time)
        {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = keys[i];
    }
}

UInt16 Gradient_TimeToUInt16(float t)
{
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // NaN becomes 0
    return static_cast<UInt16>(t * 65535.0f + 0.5f);
}

// One key group (colour or alpha): channels [firstChannel, lastChannel) of the keys.
void Gradient_EvaluateGroup(const ColorRGBAf* keys, const UInt16* times, int count, bool fixed, float t,
                            int firstChannel, int lastChannel, ColorRGBAf* inOutColor)
{
    if (count < 2)
        return;
    float time = t * 65535.0f;
    const float first = times[0];
    const float last = times[count - 1];
    if (!(time >= first))
        time = first;
    if (time > last)
        time = last;
    if (fixed)
    {
        int k = count - 1;
        for (int i = 0; i < count; ++i)
            if (times[i] >= time)
            {
                k = i;
                break;
            }
        for (int ch = firstChannel; ch < lastChannel; ++ch)
            (*inOutColor)[ch] = keys[k][ch];
        return;
    }
    int j = count - 1;
    for (int i = 1; i < count; ++i)
        if (times[i] >= time)
        {
            j = i;
            break;
        }
    float span = static_cast<float>(times[j]) - static_cast<float>(times[j - 1]);
    if (span < kGradientMinSpan)
        span = kGradientMinSpan;
    float f = (time - times[j - 1]) / span;
    if (f > 1.0f)
        f = 1.0f;
    for (int ch = firstChannel; ch < lastChannel; ++ch)
        (*inOutColor)[ch] = keys[j - 1][ch] + f * (keys[j][ch] - keys[j - 1][ch]);
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_Mode = kGradientModeBlend;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    count = Gradient_ClampKeyCount(count, kMaxKeys);
    GradientColorKey sorted[kMaxKeys];
    Gradient_SortKeysByTime(keys, count, sorted);
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].r = sorted[i].color.r;
        m_Keys[i].g = sorted[i].color.g;
        m_Keys[i].b = sorted[i].color.b;
        m_ColorTimes[i] = Gradient_TimeToUInt16(sorted[i].time);
    }
    m_NumColorKeys = static_cast<UInt8>(count);
    EnforceMinimumColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    count = Gradient_ClampKeyCount(count, kMaxKeys);
    GradientAlphaKey sorted[kMaxKeys];
    Gradient_SortKeysByTime(keys, count, sorted);
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].a = sorted[i].alpha;
        m_AlphaTimes[i] = Gradient_TimeToUInt16(sorted[i].time);
    }
    m_NumAlphaKeys = static_cast<UInt8>(count);
    EnforceMinimumAlphaKeys();
}

void Gradient::EnforceMinimumColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::EnforceMinimumAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

void Gradient::ValidateKeys()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    EnforceMinimumColorKeys();
    EnforceMinimumAlphaKeys();
}

ColorRGBAf Gradient::Evaluate(float t) const
{
    ColorRGBAf color(1.0f, 1.0f, 1.0f, 1.0f);
    const bool fixed = m_Mode != kGradientModeBlend;
    const int colorCount = m_NumColorKeys < kMaxKeys ? m_NumColorKeys : kMaxKeys;
    const int alphaCount = m_NumAlphaKeys < kMaxKeys ? m_NumAlphaKeys : kMaxKeys;
    Gradient_EvaluateGroup(m_Keys, m_ColorTimes, colorCount, fixed, t, 0, 3, &color);
    Gradient_EvaluateGroup(m_Keys, m_AlphaTimes, alphaCount, fixed, t, 3, 4, &color);
    return color;
}

ColorRGBA32 Gradient::EvaluatePacked(float t) const
{
    return ColorRGBA32::FromColorRGBAf(Evaluate(t));
}

void Gradient::BuildColorTable(GradientColorTable* outTable) const
{
    GradientColorTable& table = *outTable;
    UInt16 keyTimes[2 * kMaxKeys];
    int count = 0;
    auto addTime = [&](UInt16 t)
    {
        for (int i = 0; i < count; ++i)
            if (keyTimes[i] == t)
                return;
        keyTimes[count++] = t;
    };
    const int colorCount = m_NumColorKeys < kMaxKeys ? m_NumColorKeys : kMaxKeys;
    const int alphaCount = m_NumAlphaKeys < kMaxKeys ? m_NumAlphaKeys : kMaxKeys;
    for (int i = 0; i < colorCount; ++i)
        addTime(m_ColorTimes[i]);
    for (int i = 0; i < alphaCount; ++i)
        addTime(m_AlphaTimes[i]);
    if (count == 0)
        keyTimes[count++] = 0; // keeps at least two entries once one is appended

    const float lowering = m_Mode != kGradientModeBlend ? 1.0f / 65535.0f : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float t = keyTimes[i] / 65535.0f - lowering;
        int j = i;
        while (j > 0 && table.times[j - 1] > t)
        {
            table.times[j] = table.times[j - 1];
            --j;
        }
        table.times[j] = t;
    }
    if (count < 2 || count <= 15)
        ++count;
    table.times[count - 1] = 1.0f;
    for (int i = count; i < 16; ++i)
        table.times[i] = 1.0f;
    table.count = static_cast<UInt32>(count);
    for (int i = 0; i < 16; ++i)
    {
        table.colors[i] = EvaluatePacked(table.times[i]);
        if (i == 0)
            table.inverseSpans[i] = 0.0f;
        else
        {
            const float span = table.times[i] - table.times[i - 1];
            table.inverseSpans[i] = 1.0f / (span > kGradientMinSpan ? span : kGradientMinSpan);
        }
    }
}
