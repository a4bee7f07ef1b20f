// Projected bounds, spot light corners and frustum corners/slices.
#include "Runtime/Core/Math/Frustum.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
constexpr int kFrustumMaxClipVertices = 32;

// Sutherland-Hodgman against one homogeneous half-space dist(v) >= 0. Returns the new count.
template <typename Vertex, typename DistanceFn>
int Frustum_ClipPolygon(const Vertex* in, int count, Vertex* out, int capacity, DistanceFn distance)
{
    int outCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vertex& a = in[i];
        const Vertex& b = in[(i + 1) % count];
        const float da = distance(a);
        const float db = distance(b);
        if (da >= 0.0f && outCount < capacity)
            out[outCount++] = a;
        if (((da >= 0.0f) != (db >= 0.0f)) && outCount < capacity)
        {
            const float t = da / (da - db);
            out[outCount++] = a + (b - a) * t;
        }
    }
    return outCount;
}

const int kFrustumFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                       {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
} // namespace

void CalculateProjectedConvexBounds(const Vector3f* vertices, const int* faceVertexCounts, int faceCount,
                                    const Matrix4x4f& worldToClip, MinMaxAABB* outBounds)
{
    // Two clip planes add at most two vertices to a convex polygon. A face with more vertices than
    // the buffers hold is cut into a fan of pieces sharing vertex 0: clipping distributes over the
    // pieces, so the union of their bounds is the face's.
    constexpr int kMaxPiece = kFrustumMaxClipVertices - 2;
    MinMaxAABB bounds;
    Vector4f bufferA[kFrustumMaxClipVertices];
    Vector4f bufferB[kFrustumMaxClipVertices];
    // Clips bufferA[0..count) and adds what is left to the bounds.
    auto addPiece = [&](int count)
    {
        int clipped = Frustum_ClipPolygon(bufferA, count, bufferB, kFrustumMaxClipVertices,
                                          [](const Vector4f& v) { return v.w; });
        clipped = Frustum_ClipPolygon(bufferB, clipped, bufferA, kFrustumMaxClipVertices,
                                      [](const Vector4f& v) { return v.z + v.w; });
        for (int i = 0; i < clipped; ++i)
        {
            const Vector4f& v = bufferA[i];
            if (v.w != 0.0f)
                bounds.Encapsulate(Vector3f(v.x / v.w, v.y / v.w, v.z / v.w));
        }
    };
    int first = 0;
    for (int f = 0; f < faceCount; ++f)
    {
        const int n = faceVertexCounts[f] > 0 ? faceVertexCounts[f] : 0;
        const Vector3f* face = vertices + first;
        first += n;
        if (n <= kMaxPiece)
        {
            for (int i = 0; i < n; ++i)
                bufferA[i] = worldToClip.MultiplyVector4(Vector4f(face[i], 1.0f));
            addPiece(n);
            continue;
        }
        // Pieces: vertex 0 plus a run of consecutive vertices; neighbouring runs share one vertex.
        for (int start = 1; start < n - 1; start += kMaxPiece - 2)
        {
            int count = 0;
            bufferA[count++] = worldToClip.MultiplyVector4(Vector4f(face[0], 1.0f));
            for (int i = start; i < n && count < kMaxPiece; ++i)
                bufferA[count++] = worldToClip.MultiplyVector4(Vector4f(face[i], 1.0f));
            addPiece(count);
        }
    }
    *outBounds = bounds;
}

void CalculateSpotLightCorners(const Matrix4x4f& lightToWorld, Vector3f* outCorners, float range,
                               float cotangent)
{
    const Vector3f apex = lightToWorld.GetPosition();
    const float side = range / cotangent;
    const Vector3f x = lightToWorld.GetAxisX() * side;
    const Vector3f y = lightToWorld.GetAxisY() * side;
    const Vector3f far = apex + lightToWorld.GetAxisZ() * range;
    outCorners[0] = apex;
    outCorners[1] = far - x - y;
    outCorners[2] = far + x - y;
    outCorners[3] = far + x + y;
    outCorners[4] = far - x + y;
}

void ExtractFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f* outCorners)
{
    static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int face = 0; face < 2; ++face)
        for (int i = 0; i < 4; ++i)
        {
            const Vector4f clip(kSigns[i][0], kSigns[i][1], face == 0 ? -1.0f : 1.0f, 1.0f);
            const Vector4f world = clipToWorld.MultiplyVector4(clip);
            outCorners[face * 4 + i] =
                std::fabs(world.w) <= 1e-7f
                    ? Vector3f::kZero
                    : Vector3f(world.x / world.w, world.y / world.w, world.z / world.w);
        }
}

void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f* outCorners)
{
    ExtractFrustumCorners(clipToWorld, outCorners);
}

void GetFrustumSliceCorners(const Vector3f* corners, float startFraction, float endFraction,
                            Vector3f* outSliceCorners)
{
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f nearCorner = corners[i];
        const Vector3f farCorner = corners[i + 4];
        outSliceCorners[i] = Lerp(nearCorner, farCorner, startFraction);
        outSliceCorners[i + 4] = Lerp(nearCorner, farCorner, endFraction);
    }
}

Sphere GetFrustumSliceSphere(const Vector3f* sliceCorners)
{
    Vector3f center;
    for (int i = 0; i < 8; ++i)
        center += sliceCorners[i];
    center *= 1.0f / 8.0f;
    float maxSqr = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        const float d = SqrMagnitude(sliceCorners[i] - center);
        maxSqr = d > maxSqr ? d : maxSqr;
    }
    Sphere sphere;
    sphere.center = center;
    sphere.radius = std::sqrt(maxSqr);
    return sphere;
}

int ClipFrustumSliceToBounds(const Vector3f* sliceCorners, const MinMaxAABB& bounds, Vector3f* outPoints)
{
    int outCount = 0;
    // Slice faces clipped by the six box half-spaces.
    for (const auto& face : kFrustumFaceCorners)
    {
        Vector3f bufferA[kFrustumMaxClipVertices];
        Vector3f bufferB[kFrustumMaxClipVertices];
        int count = 4;
        for (int i = 0; i < 4; ++i)
            bufferA[i] = sliceCorners[face[i]];
        for (int axis = 0; axis < 3 && count > 0; ++axis)
        {
            const float lo = bounds.m_Min[axis];
            const float hi = bounds.m_Max[axis];
            count = Frustum_ClipPolygon(bufferA, count, bufferB, kFrustumMaxClipVertices,
                                        [axis, lo](const Vector3f& v) { return v[axis] - lo; });
            count = Frustum_ClipPolygon(bufferB, count, bufferA, kFrustumMaxClipVertices,
                                        [axis, hi](const Vector3f& v) { return hi - v[axis]; });
        }
        for (int i = 0; i < count && outCount < kMaxFrustumSliceClipPoints; ++i)
            outPoints[outCount++] = bufferA[i];
    }

    // Box corners inside the slice: inside every face plane, oriented towards the centroid.
    Vector3f centroid;
    for (int i = 0; i < 8; ++i)
        centroid += sliceCorners[i];
    centroid *= 1.0f / 8.0f;
    Plane planes[6];
    int planeCount = 0;
    for (const auto& face : kFrustumFaceCorners)
    {
        const Vector3f& a = sliceCorners[face[0]];
        // Newell's normal copes with a face whose first three corners are collinear.
        Vector3f normal;
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f& p = sliceCorners[face[i]];
            const Vector3f& q = sliceCorners[face[(i + 1) % 4]];
            normal += Cross(p, q);
        }
        const float length = Magnitude(normal);
        if (!(length > 0.0f))
            continue; // a collapsed face bounds nothing
        Plane plane(normal / length, 0.0f);
        plane.distance = -Dot(plane.normal, a);
        if (plane.GetDistanceToPoint(centroid) < 0.0f)
            plane = Plane(-plane.normal, -plane.distance);
        planes[planeCount++] = plane;
    }
    for (int corner = 0; corner < 8 && outCount < kMaxFrustumSliceClipPoints; ++corner)
    {
        const Vector3f p((corner & 1) ? bounds.m_Max.x : bounds.m_Min.x,
                         (corner & 2) ? bounds.m_Max.y : bounds.m_Min.y,
                         (corner & 4) ? bounds.m_Max.z : bounds.m_Min.z);
        bool inside = true;
        for (int i = 0; i < planeCount && inside; ++i)
            inside = planes[i].GetDistanceToPoint(p) >= -1e-5f * (1.0f + std::fabs(planes[i].distance));
        if (inside)
            outPoints[outCount++] = p;
    }
    return outCount;
}
