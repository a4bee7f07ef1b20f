// Turns a polyline (positions, a width curve, a colour gradient and a few options) into the
// vertices of one triangle strip of constant width, facing the viewer or lying flat in local x/y,
// with optional rounded corners and end caps, texture coordinates by one of four modes, per-vertex
// colours and optionally normals and tangents. The caller sizes the output with
// ComputeLineVertexCount and the builder fills exactly that many vertices. A build is a pure
// function of its inputs, safe on job threads.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

template <class T>
class AnimationCurveTpl;
typedef AnimationCurveTpl<float> AnimationCurve;
class Gradient;
class Matrix4x4f;

enum LineTextureMode : int
{
    kLineTextureStretch = 0,
    kLineTextureTile = 1,
    kLineTextureDistributePerSegment = 2,
    kLineTextureRepeatPerSegment = 3,
};

struct LineParameters
{
    float widthMultiplier = 1.0f;
    const AnimationCurve* widthCurve = nullptr; // over [0, 1]; null reads 1
    const Gradient* colorGradient = nullptr;    // over [0, 1]; null reads opaque white
    int numCornerVertices = 0;                  // negative counts as 0
    int numCapVertices = 0;
    int alignment = 0;                          // 0 faces the viewer, otherwise flat in local x/y
    int textureMode = kLineTextureStretch;
    float shadowBias = 0.0f;
    bool generateLightingData = false;
};

// position, colour (r, g, b, a bytes), u, v
inline constexpr size_t kLineVertexSize = 24;
// position, normal, tangent (w = 1), colour, u, v
inline constexpr size_t kLineLightingVertexSize = 52;

// Vertices a build writes for `count` points (with `loop`, count = positions + 1). 0 for lines the
// builder does not build (fewer than 2 positions).
int ComputeLineVertexCount(int count, int numCornerVertices, int numCapVertices, bool loop);

struct LineBuildInput
{
    const Matrix4x4f* inputMatrix;  // positions to builder space (the viewer at the origin)
    const Matrix4x4f* outputMatrix; // builder space to the output space
    const float* positions;         // 3 floats per position
    const float* widths;            // one multiplier per position, or null for 1
    int count;                      // positions, + 1 with `loop`
    bool loop;                      // closes the line through the first position
    float depthOffset;              // z offset per unit of width
};

// Writes the strip at *cursor and advances it; returns the vertices written (0 when the line is
// rejected: fewer than 2 positions).
int BuildLine(UInt8** cursor, const LineParameters& parameters, const LineBuildInput& input);
