// The line builder: preparation (points, segment lengths, side vectors, corner miters), then one
// pass over the points writing end pairs, miter pairs, corner fans and caps.
#include "Runtime/GfxDevice/LineBuilder.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Curves/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
constexpr float kLinePi = 3.14159265358979f;

struct LineVec2
{
    float x, y;
};

// NaN (a zero side vector divided by zero) lands on the low bound so geometry stays finite.
float LineClamp(float value, float lo, float hi)
{
    return value > hi ? hi : (value >= lo ? value : lo);
}

LineVec2 LineNormalize(LineVec2 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? LineVec2{v.x / length, v.y / length} : LineVec2{0.0f, 0.0f};
}

LineVec2 LineRotate(LineVec2 v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

struct LinePrepared
{
    std::vector<Vector3f> points;
    std::vector<float> lengths, tileLengths;
    std::vector<LineVec2> normals, miters;
    int n = 0;
    float totalLength = 0.0f;
};

void PrepareLine(const LineParameters& parameters, const LineBuildInput& input, LinePrepared& out)
{
    const int used = input.loop ? input.count - 1 : input.count;
    const int n = input.loop ? input.count + 2 : input.count;
    out.n = n;
    out.points.assign(static_cast<size_t>(n), Vector3f(0, 0, 0));
    const int first = input.loop ? 1 : 0;
    for (int i = 0; i < used; ++i)
    {
        const float* p = input.positions + 3 * i;
        out.points[static_cast<size_t>(first + i)] = input.inputMatrix->MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
    }
    if (input.loop)
    {
        out.points[0] = out.points[static_cast<size_t>(used)];
        out.points[static_cast<size_t>(used + 1)] = out.points[1];
        out.points[static_cast<size_t>(used + 2)] = out.points[2];
    }

    out.lengths.assign(static_cast<size_t>(n), 0.0f);
    out.tileLengths.assign(static_cast<size_t>(n), 0.0f);
    out.normals.assign(static_cast<size_t>(n), LineVec2{0, 0});
    Vector3f lastDirection(1.0f, 0.0f, 0.0f);
    out.totalLength = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const int j = i > 1 ? i : 1;
        Vector3f d = out.points[static_cast<size_t>(j - 1)] - out.points[static_cast<size_t>(j)];
        const float length = Magnitude(d);
        const bool counts = input.loop ? (i > 1 && i < n - 1) : i > 0;
        out.lengths[static_cast<size_t>(i)] = counts ? length : 0.0f;
        out.totalLength += out.lengths[static_cast<size_t>(i)];
        out.tileLengths[static_cast<size_t>(i)] =
            std::sqrt(d.x * d.x + d.y * d.y) / (2.0f * parameters.widthMultiplier);

        if (SqrMagnitude(d) < 1e-6f && j < n - 1)
            d = out.points[static_cast<size_t>(j)] - out.points[static_cast<size_t>(j + 1)];
        if (SqrMagnitude(d) < 1e-6f)
            d = lastDirection;
        else
            lastDirection = d;

        Vector3f view = parameters.alignment == 0 ? out.points[static_cast<size_t>(i)] : Vector3f(0, 0, -1);
        for (float* c : {&view.x, &view.y, &view.z})
        {
            if (std::fabs(*c) < 0.01f)
                *c = *c < 0.0f ? -0.01f : 0.01f;
        }
        const Vector3f side = Cross(view, d);
        out.normals[static_cast<size_t>(i)] = LineNormalize({side.x, side.y});
    }

    out.miters.assign(static_cast<size_t>(n > 2 ? n - 2 : 0), LineVec2{0, 0});
    for (int c = 0; c + 2 < n; ++c)
    {
        const LineVec2 a = out.normals[static_cast<size_t>(c + 1)];
        const LineVec2 b = out.normals[static_cast<size_t>(c + 2)];
        const float s0 = LineClamp(-a.x / a.y, -100000.0f, 100000.0f);
        const float s1 = LineClamp(-b.x / b.y, -100000.0f, 100000.0f);
        LineVec2 miter{-a.x, -a.y};
        if (std::fabs(s0 - s1) >= 1e-5f)
        {
            const float k0 = s0 * a.x - a.y;
            const float k1 = s1 * b.x - b.y;
            const float x = (k1 - k0) / (s0 - s1);
            const float y = k0 + s0 * x;
            const float dx = b.x - a.x, dy = b.y - a.y, sx = a.x + b.x, sy = a.y + b.y;
            const float f = std::fmin(LineClamp(50.0f * (dx * dx + dy * dy), 0.0f, 1.0f),
                                      LineClamp(50.0f * (sx * sx + sy * sy), 0.0f, 1.0f));
            miter = {(x + a.x) * f - a.x, (y + a.y) * f - a.y};
        }
        const float limit = std::fmax(3.0f * LineClamp(out.tileLengths[static_cast<size_t>(c)], 0.0f, 1.0f), 1.0f);
        const float length = std::sqrt(miter.x * miter.x + miter.y * miter.y);
        if (length > limit)
            miter = {miter.x * limit / length, miter.y * limit / length};
        out.miters[static_cast<size_t>(c)] = miter;
    }
    out.totalLength = std::fmax(out.totalLength, 1e-6f);
}

struct LineVertexWriter
{
    UInt8* cursor;
    const Matrix4x4f* output;
    bool lighting;
    ColorRGBA32 color;
    float u;
    int written = 0;

    void Write(float x, float y, float z, LineVec2 side, float v)
    {
        const Vector3f position = output->MultiplyPoint3(Vector3f(x, y, z));
        std::memcpy(cursor, &position, 12);
        cursor += 12;
        if (lighting)
        {
            const Vector3f normal(output->Get(0, 2), output->Get(1, 2), output->Get(2, 2));
            const Vector3f tangent = output->MultiplyVector3(Vector3f(side.y, -side.x, 0.0f));
            const float tangent4[4] = {tangent.x, tangent.y, tangent.z, 1.0f};
            std::memcpy(cursor, &normal, 12);
            std::memcpy(cursor + 12, tangent4, 16);
            cursor += 28;
        }
        std::memcpy(cursor, &color, 4);
        std::memcpy(cursor + 4, &u, 4);
        std::memcpy(cursor + 8, &v, 4);
        cursor += 12;
        ++written;
    }
};

void WriteLineCap(LineVertexWriter& w, const Vector3f& p, LineVec2 s, float h, int k, bool isEnd)
{
    const bool positive = isEnd == (p.z > 0.0f);
    const float step = (positive ? 1.0f : -1.0f) * kLinePi / static_cast<float>(k + 1);
    for (int m = 0; m <= k + 1; ++m)
    {
        const LineVec2 r = LineRotate(s, static_cast<float>(m) * step);
        const float rimV = static_cast<float>(m) / static_cast<float>(k + 1);
        if (positive)
        {
            w.Write(p.x + h * r.x, p.y + h * r.y, p.z, s, rimV);
            w.Write(p.x, p.y, p.z, s, 0.5f);
        }
        else
        {
            w.Write(p.x, p.y, p.z, s, 0.5f);
            w.Write(p.x + h * r.x, p.y + h * r.y, p.z, s, rimV);
        }
    }
}

void WriteLineCorner(LineVertexWriter& w, const LinePrepared& line, int i, float h, int k, bool onlyLastStep)
{
    const Vector3f& p = line.points[static_cast<size_t>(i)];
    const LineVec2 a = line.normals[static_cast<size_t>(i)];
    const LineVec2 b = line.normals[static_cast<size_t>(i + 1)];
    float delta = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
    if (delta > kLinePi)
        delta -= 2.0f * kLinePi;
    else if (delta < -kLinePi)
        delta += 2.0f * kLinePi;
    float sigma = delta > 0.0f ? -1.0f : 1.0f;
    if (p.z > 0.0f)
        sigma = -sigma;
    const LineVec2 m = line.miters[static_cast<size_t>(i - 1)];
    const float qx = p.x + h * sigma * m.x, qy = p.y + h * sigma * m.y;
    for (int step = onlyLastStep ? k : 0; step <= k; ++step)
    {
        const LineVec2 r = LineRotate(a, delta * static_cast<float>(step) / static_cast<float>(k));
        const float rx = qx + 2.0f * h * sigma * r.x, ry = qy + 2.0f * h * sigma * r.y;
        if (sigma < 0.0f)
        {
            w.Write(rx, ry, p.z, a, 1.0f);
            w.Write(qx, qy, p.z, a, 0.0f);
        }
        else
        {
            w.Write(qx, qy, p.z, a, 1.0f);
            w.Write(rx, ry, p.z, a, 0.0f);
        }
    }
}
} // namespace

int ComputeLineVertexCount(int count, int numCornerVertices, int numCapVertices, bool loop)
{
    if (count < (loop ? 3 : 2))
        return 0;
    const int k = numCornerVertices > 0 ? numCornerVertices : 0;
    int vertices = 2 * count + 2 * k * (count + (loop ? 1 : 0) - 2);
    if (numCapVertices > 0 && !loop)
        vertices += 4 * numCapVertices + 8;
    return vertices;
}

int BuildLine(UInt8** cursor, const LineParameters& parameters, const LineBuildInput& input)
{
    if (cursor == nullptr || *cursor == nullptr || input.positions == nullptr ||
        ComputeLineVertexCount(input.count, parameters.numCornerVertices, parameters.numCapVertices, input.loop) == 0)
        return 0;
    LinePrepared line;
    PrepareLine(parameters, input, line);
    const int n = line.n;
    const int corners = parameters.numCornerVertices > 0 ? parameters.numCornerVertices : 0;
    const int caps = input.loop ? 0 : parameters.numCapVertices;
    const bool perSegment = parameters.textureMode == kLineTextureDistributePerSegment ||
                            parameters.textureMode == kLineTextureRepeatPerSegment;
    const float total = perSegment ? static_cast<float>(n - 1) : line.totalLength;
    const bool uIsDistance =
        parameters.textureMode == kLineTextureTile || parameters.textureMode == kLineTextureRepeatPerSegment;

    LineVertexWriter writer{*cursor, input.outputMatrix, parameters.generateLightingData, ColorRGBA32(), 0.0f};
    AnimationCurve::Cache curveCache;
    float runningLength = 0.0f;
    const int firstUsed = input.loop ? 1 : 0;
    const int lastUsed = input.loop ? n - 2 : input.count - 1;
    for (int i = 0; i <= lastUsed; ++i)
    {
        runningLength += line.lengths[static_cast<size_t>(i)];
        if (i < firstUsed)
            continue;
        const float parameter = perSegment ? static_cast<float>(i) / total : runningLength / total;
        const float t = LineClamp(parameter, 0.0f, 1.0f);
        writer.u = uIsDistance ? parameter * total : parameter;
        writer.color = parameters.colorGradient != nullptr ? parameters.colorGradient->EvaluatePacked(t)
                                                           : ColorRGBA32(255, 255, 255, 255);
        const int position = input.loop ? (i - 1) % (input.count - 1) : i;
        const float curve = parameters.widthCurve != nullptr ? parameters.widthCurve->Evaluate(t, &curveCache) : 1.0f;
        const float width = curve * parameters.widthMultiplier * (input.widths != nullptr ? input.widths[position] : 1.0f);
        Vector3f& p = line.points[static_cast<size_t>(i)];
        p.z += width * input.depthOffset;
        const float h = width * 0.5f;

        if (i > 0 && i < n - 1)
        {
            if (corners > 0)
            {
                WriteLineCorner(writer, line, i, h, corners, input.loop && i == 1);
            }
            else
            {
                const LineVec2 m = line.miters[static_cast<size_t>(i - 1)];
                const LineVec2 side = line.normals[static_cast<size_t>(i)];
                writer.Write(p.x + h * m.x, p.y + h * m.y, p.z, side, 1.0f);
                writer.Write(p.x - h * m.x, p.y - h * m.y, p.z, side, 0.0f);
            }
            continue;
        }
        const LineVec2 s = line.normals[static_cast<size_t>(i + 1 < n - 1 ? i + 1 : n - 1)];
        if (caps > 0 && i == 0)
            WriteLineCap(writer, p, s, h, caps, false);
        writer.Write(p.x - h * s.x, p.y - h * s.y, p.z, s, 1.0f);
        writer.Write(p.x + h * s.x, p.y + h * s.y, p.z, s, 0.0f);
        if (caps > 0 && i == n - 1)
            WriteLineCap(writer, p, s, h, caps, true);
    }
    *cursor = writer.cursor;
    return writer.written;
}
