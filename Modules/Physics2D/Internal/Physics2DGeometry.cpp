// The shaped colliders' geometry: the convexity check, and the adapters over the GLU tessellator
// and the Clipper library. Both libraries stay inside this file.
#include "Modules/Physics2D/Internal/Physics2DGeometry.h"

#include <GL/glu.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <deque>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"

bool Physics2DConvexPolygonCheck(const Vector2f* points, int count, float squaredWeldDistance)
{
    if (count < 3 || count > 8)
        return false;
    Vector2f kept[8];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool apart = true;
        for (int j = 0; j < keptCount && apart; ++j)
        {
            const Vector2f d = points[i] - kept[j];
            apart = d.x * d.x + d.y * d.y >= squaredWeldDistance;
        }
        if (apart)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    int start = 0;
    for (int i = 1; i < keptCount; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    Vector2f hull[8];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        if (hullCount == 8)
            return false; // does not close within eight points
        hull[hullCount++] = kept[current];
        int choice = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            if (choice == current)
            {
                choice = j;
                continue;
            }
            const Vector2f r = kept[choice] - kept[current];
            const Vector2f v = kept[j] - kept[current];
            const float c = r.x * v.y - r.y * v.x;
            if (c < 0.0f || (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y))
                choice = j;
        }
        current = choice;
        if (choice == start)
            break;
    }
    if (hullCount < 3)
        return false;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f e = hull[(i + 1) % hullCount] - hull[i];
        if (!(e.x * e.x + e.y * e.y > 1.4210855e-14f))
            return false;
    }
    Vector2f mean(0.0f, 0.0f);
    for (int i = 0; i < hullCount; ++i)
        mean = mean + hull[i];
    mean = mean * (1.0f / static_cast<float>(hullCount));
    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f a = hull[i] - mean;
        const Vector2f b = hull[(i + 1) % hullCount] - mean;
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    return std::isfinite(area) && area > 1.1920929e-7f;
}

// A stored size with a non-finite component is replaced whole; tiny components are raised.
Vector2f Physics2DSanitiseSize(const Vector2f& size, const Vector2f& fallback)
{
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        return fallback;
    return Vector2f(size.x > 0.0001f ? size.x : 0.0001f, size.y > 0.0001f ? size.y : 0.0001f);
}

bool Physics2DApplySize(Vector2f& stored, const Vector2f& size)
{
    const Vector2f d = size - stored;
    if (!(d.x * d.x + d.y * d.y > 9.9999994e-11f))
        return false;
    stored = Physics2DSanitiseSize(size, stored);
    return true;
}

float Physics2DSanitiseEdgeRadius(float radius)
{
    if (!std::isfinite(radius) || radius < 0.0f)
        return 0.0f;
    return radius > 1000000.0f ? 1000000.0f : radius;
}

float Physics2DAngleAboutZ(const Quaternionf& rotation)
{
    float z = rotation.z;
    float w = rotation.w;
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

namespace
{
// One run of the GLU tessellator: its vertices (stable addresses: the tessellator keeps pointers)
// and the triangles it emits as vertex indices.
struct Physics2DTessRun
{
    struct Vertex
    {
        GLdouble xyz[3];
        int index;
    };
    std::deque<Vertex> vertices;
    std::vector<int> triangles;
    bool failed = false;

    Vertex& Add(double x, double y)
    {
        vertices.push_back(Vertex{{x, y, 0.0}, static_cast<int>(vertices.size())});
        return vertices.back();
    }
};

void GLAPIENTRY Physics2DTess_Begin(GLenum, void*) {}
void GLAPIENTRY Physics2DTess_End(void*) {}
// Registering an edge-flag callback makes the tessellator emit separate triangles only.
void GLAPIENTRY Physics2DTess_EdgeFlag(GLboolean, void*) {}
void GLAPIENTRY Physics2DTess_Vertex(void* vertex, void* user)
{
    static_cast<Physics2DTessRun*>(user)->triangles.push_back(
        static_cast<Physics2DTessRun::Vertex*>(vertex)->index);
}
void GLAPIENTRY Physics2DTess_Combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user)
{
    *out = &static_cast<Physics2DTessRun*>(user)->Add(coords[0], coords[1]);
}
void GLAPIENTRY Physics2DTess_Error(GLenum, void* user)
{
    static_cast<Physics2DTessRun*>(user)->failed = true;
}

double Physics2DTess_Cross(const Physics2DTessRun& run, int a, int b, int c)
{
    const double* pa = run.vertices[a].xyz;
    const double* pb = run.vertices[b].xyz;
    const double* pc = run.vertices[c].xyz;
    return (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pb[1] - pa[1]) * (pc[0] - pa[0]);
}

bool Physics2DTess_IsConvex(const Physics2DTessRun& run, const std::vector<int>& poly)
{
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
        if (Physics2DTess_Cross(run, poly[i], poly[(i + 1) % n], poly[(i + 2) % n]) < 0.0)
            return false;
    return true;
}

// Merges neighbouring pieces across a shared edge while the result stays convex and within the
// vertex limit, as the named tessellator does after triangulating.
void Physics2DTess_MergeConvex(const Physics2DTessRun& run, std::vector<std::vector<int>>& polys,
                               int maxVertices)
{
    bool merged = true;
    while (merged)
    {
        merged = false;
        std::unordered_map<UInt64, std::pair<size_t, size_t>> edges; // (from, to) -> (poly, position)
        auto key = [](int a, int b)
        { return (static_cast<UInt64>(static_cast<UInt32>(a)) << 32) | static_cast<UInt32>(b); };
        for (size_t p = 0; p < polys.size(); ++p)
            for (size_t k = 0; k < polys[p].size(); ++k)
                edges[key(polys[p][k], polys[p][(k + 1) % polys[p].size()])] = {p, k};
        for (size_t p = 0; p < polys.size() && !merged; ++p)
        {
            const std::vector<int>& P = polys[p];
            if (P.empty())
                continue;
            for (size_t k = 0; k < P.size() && !merged; ++k)
            {
                const int a = P[k];
                const int b = P[(k + 1) % P.size()];
                auto it = edges.find(key(b, a));
                if (it == edges.end() || it->second.first == p || polys[it->second.first].empty())
                    continue;
                const std::vector<int>& Q = polys[it->second.first];
                if (static_cast<int>(P.size() + Q.size()) - 2 > maxVertices)
                    continue;
                std::vector<int> joined;
                for (size_t i = 0; i < P.size(); ++i)
                    joined.push_back(P[(k + 1 + i) % P.size()]); // b ... a
                const size_t m = it->second.second;              // Q[m] = b, Q[m + 1] = a
                for (size_t i = 2; i < Q.size(); ++i)
                    joined.push_back(Q[(m + i) % Q.size()]);
                if (!Physics2DTess_IsConvex(run, joined))
                    continue;
                polys[p] = joined;
                polys[it->second.first].clear();
                merged = true;
            }
        }
    }
}
} // namespace

bool Physics2DTessellateContours(const Physics2DPathList& contours, int maxVertices,
                                 Physics2DPathList& outPolygons)
{
    Physics2DTessRun run;
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&Physics2DTess_Begin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&Physics2DTess_End));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&Physics2DTess_EdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Physics2DTess_Vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Physics2DTess_Combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&Physics2DTess_Error));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &run);
    for (const Physics2DPath& contour : contours)
    {
        gluTessBeginContour(tess);
        for (const Vector2f& p : contour)
        {
            Physics2DTessRun::Vertex& v = run.Add(p.x, p.y);
            gluTessVertex(tess, v.xyz, &v);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (run.failed || run.triangles.size() < 3)
        return false;

    std::vector<std::vector<int>> polys;
    for (size_t i = 0; i + 2 < run.triangles.size(); i += 3)
    {
        std::vector<int> tri = {run.triangles[i], run.triangles[i + 1], run.triangles[i + 2]};
        const double area = Physics2DTess_Cross(run, tri[0], tri[1], tri[2]);
        if (area == 0.0)
            continue;
        if (area < 0.0)
            std::swap(tri[1], tri[2]);
        polys.push_back(tri);
    }
    Physics2DTess_MergeConvex(run, polys, maxVertices);
    for (const std::vector<int>& poly : polys)
    {
        if (poly.empty())
            continue;
        Physics2DPath out(kMemTempAlloc);
        for (int index : poly)
            out.push_back(Vector2f(static_cast<float>(run.vertices[index].xyz[0]),
                                   static_cast<float>(run.vertices[index].xyz[1])));
        outPolygons.push_back(out);
    }
    return !outPolygons.empty();
}

bool Physics2DUnitePaths(const Physics2DPathList& paths, double cleanDistance, Physics2DPathList& outPaths)
{
    const double scale = 1.0e7;
    // Beyond this the scaled coordinates leave the range the library computes in exactly (and the
    // float-to-integer conversion would be undefined for non-finite values).
    const double limit = 1.0e11;
    ClipperLib::Paths subject;
    for (const Physics2DPath& path : paths)
    {
        ClipperLib::Path integerPath;
        for (const Vector2f& p : path)
        {
            if (!(std::fabs(p.x) <= limit && std::fabs(p.y) <= limit))
                return false;
            integerPath.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(p.x * scale),
                                                       static_cast<ClipperLib::cInt>(p.y * scale)));
        }
        subject.push_back(integerPath);
    }
    ClipperLib::Paths united;
    // The library reports range errors by exception; none may leave this adapter.
    try
    {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        if (!clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return false;
        ClipperLib::CleanPolygons(united, cleanDistance);
    }
    catch (...)
    {
        return false;
    }
    for (const ClipperLib::Path& path : united)
    {
        if (path.empty())
            continue;
        Physics2DPath out(kMemTempAlloc);
        for (const ClipperLib::IntPoint& p : path)
            out.push_back(Vector2f(static_cast<float>(p.X / scale), static_cast<float>(p.Y / scale)));
        outPaths.push_back(out);
    }
    return !outPaths.empty();
}
