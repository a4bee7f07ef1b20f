// Per-shape operations of the five shape types: clone, point test, ray cast, bounding box, mass,
// and the polygon hull builder. Thin shapes (radius <= skin) behave as plain polygons and edges;
// rounded ones are tested as capsules of radius (radius - skin).
#include <cstring>
#include <new>

#include "Modules/Physics2D/solver/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Runtime/Core/Logging/Log.h"

namespace physics2d
{
namespace
{
template <typename T>
b2Shape* Shapes_CloneInto(const T& shape, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    T* clone = new (mem) T();
    // Copy the fields, not the object, so the chain's owned array is handled by its own Clone.
    clone->m_type = shape.m_type;
    clone->m_radius = shape.m_radius;
    return clone;
}

// Closest point of segment s1-s2 to p; the first vertex for a degenerate segment.
b2Vec2 Shapes_ClosestOnSegment(const b2Vec2& s1, const b2Vec2& s2, const b2Vec2& p)
{
    b2Vec2 e = s2 - s1;
    float ee = b2Dot(e, e);
    if (ee < b2_epsilon * b2_epsilon)
        return s1;
    float t = b2Clamp(b2Dot(p - s1, e) / ee, 0.0f, 1.0f);
    return s1 + t * e;
}

bool Shapes_CapsuleContains(const b2Vec2& s1, const b2Vec2& s2, float radius, const b2Vec2& p)
{
    b2Vec2 c = Shapes_ClosestOnSegment(s1, s2, p);
    return b2DistanceSquared(c, p) <= radius * radius;
}

// Ray p1-p2 against segment s1-s2 whose right-hand normal faces the ray's start (slop k = 100
// epsilon). With n the segment's right normal scaled by its length, a / denom is the fraction
// along the ray and mu2 / denom the position along the segment.
bool Shapes_TestSegment(float* lambda, const b2Vec2& p1, const b2Vec2& p2, float maxLambda, const b2Vec2& s1,
                        const b2Vec2& s2)
{
    const float kSlop = 100.0f * b2_epsilon;
    b2Vec2 d = s2 - s1;
    b2Vec2 r = p2 - p1;
    b2Vec2 n = b2Cross(d, 1.0f);
    float denom = -b2Dot(r, n);
    if (denom > kSlop)
    {
        b2Vec2 b = p1 - s1;
        float a = b2Dot(b, n);
        if (0.0f <= a && a <= maxLambda * denom)
        {
            float mu2 = -r.x * b.y + r.y * b.x;
            if (-kSlop * denom <= mu2 && mu2 <= (1.0f + kSlop) * denom)
            {
                *lambda = a / denom;
                return true;
            }
        }
    }
    return false;
}

bool Shapes_RayCastThinEdge(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                            const b2Vec2& s1, const b2Vec2& s2)
{
    b2Vec2 p1 = b2MulT(xf, input.p1);
    b2Vec2 p2 = b2MulT(xf, input.p2);
    auto area = [](const b2Vec2& a, const b2Vec2& b, const b2Vec2& c)
    { return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x); };
    float a1 = area(p1, p2, s2);
    float a2 = area(p1, p2, s1);
    if (a1 * a2 > 0.0f)
        return false;
    float a3 = area(s1, s2, p1);
    float a4 = a3 + a2 - a1;
    if (a3 * a4 >= 0.0f)
        return false;
    float t = a3 / (a3 - a4);
    // A hit beyond the ray's allowed fraction is no hit: queries clip the ray as they go.
    if (t > input.maxFraction)
        return false;
    b2Vec2 e = s2 - s1;
    b2Vec2 normal(e.y, -e.x);
    normal.Normalize();
    if (b2Dot(normal, p1 - s1) < 0.0f)
        normal = -normal;
    output->fraction = t;
    output->normal = b2Mul(xf.q, normal);
    return true;
}

bool Shapes_RayCastCapsuleWorld(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                                const b2Vec2& s1, const b2Vec2& s2, float radius)
{
    b2RayCastInput local;
    local.p1 = b2MulT(xf, input.p1);
    local.p2 = b2MulT(xf, input.p2);
    local.maxFraction = input.maxFraction;
    if (!b2RayCastCapsule(output, local, s1, s2, radius))
        return false;
    output->normal = b2Mul(xf.q, output->normal);
    return true;
}

void Shapes_SegmentAABB(b2AABB* aabb, const b2Transform& xf, const b2Vec2& s1, const b2Vec2& s2, float margin)
{
    b2Vec2 v1 = b2Mul(xf, s1);
    b2Vec2 v2 = b2Mul(xf, s2);
    b2Vec2 r(margin, margin);
    aabb->lowerBound = b2Min(v1, v2) - r;
    aabb->upperBound = b2Max(v1, v2) + r;
}

b2Vec2 Shapes_ComputeCentroid(const b2Vec2* vs, int count)
{
    b2Vec2 s(0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
        s += vs[i];
    s *= 1.0f / (float)count;
    b2Vec2 c(0.0f, 0.0f);
    float area = 0.0f;
    const float inv3 = 1.0f / 3.0f;
    for (int i = 0; i < count; ++i)
    {
        b2Vec2 p2 = vs[i];
        b2Vec2 p3 = i + 1 < count ? vs[i + 1] : vs[0];
        float triangleArea = 0.5f * b2Cross(p2 - s, p3 - s);
        area += triangleArea;
        c += triangleArea * inv3 * (s + p2 + p3);
    }
    float absArea = b2Abs(area);
    if (absArea < b2_epsilon)
        return s; // degenerate (a segment): the mean is the only meaningful centre
    return (1.0f / absArea) * c;
}
} // namespace

float b2Shape::GetAABBRadius() const
{
    return m_radius > b2_polygonRadius ? m_radius - b2_polygonRadius : m_radius;
}

int b2Shape::GetCloneSize() const
{
    switch (m_type)
    {
    case e_circle:
        return (int)sizeof(b2CircleShape);
    case e_edge:
        return (int)sizeof(b2EdgeShape);
    case e_polygon:
        return (int)sizeof(b2PolygonShape);
    case e_chain:
        return (int)sizeof(b2ChainShape);
    case e_capsule:
        return (int)sizeof(b2CapsuleShape);
    default:
        return 0;
    }
}

void b2DestroyShape(b2Shape* shape, b2BlockAllocator* allocator)
{
    if (shape == nullptr)
        return;
    int size = shape->GetCloneSize();
    shape->~b2Shape();
    allocator->Free(shape, size);
}

bool b2RayCastCircle(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& center, float radius)
{
    b2Vec2 s = input.p1 - center;
    float b = b2Dot(s, s) - radius * radius;
    b2Vec2 r = input.p2 - input.p1;
    float c = b2Dot(s, r);
    float rr = b2Dot(r, r);
    float sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < b2_epsilon)
        return false;
    float a = -(c + b2Sqrt(sigma));
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        output->normal.Normalize();
        return true;
    }
    return false;
}

bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& s1,
                      const b2Vec2& s2, float radius)
{
    const b2Vec2& p1 = input.p1;
    if (Shapes_CapsuleContains(s1, s2, radius, p1))
        return false;
    b2Vec2 e = s2 - s1;
    float crossE = b2Cross(e, s1 - p1);
    if (crossE * crossE > e.LengthSquared() * radius * radius)
    {
        // The side facing p1: offset along the normal toward p1, ordered so its right normal faces p1.
        b2Vec2 n(e.y, -e.x);
        n.Normalize();
        b2Vec2 a1 = s1, a2 = s2;
        if (b2Dot(n, p1 - s1) < 0.0f)
        {
            n = -n;
            a1 = s2;
            a2 = s1;
        }
        float lambda = 0.0f;
        if (Shapes_TestSegment(&lambda, p1, input.p2, input.maxFraction, a1 + radius * n, a2 + radius * n))
        {
            output->fraction = lambda;
            output->normal = n;
            return true;
        }
    }
    if ((input.p2 - p1).LengthSquared() < b2_epsilon)
        return false;
    const b2Vec2& nearCentre = b2DistanceSquared(p1, s1) <= b2DistanceSquared(p1, s2) ? s1 : s2;
    const b2Vec2& farCentre = &nearCentre == &s1 ? s2 : s1;
    if (b2RayCastCircle(output, input, nearCentre, radius))
        return true;
    return b2RayCastCircle(output, input, farCentre, radius);
}

// ---- circle ----

b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    b2CircleShape* clone = static_cast<b2CircleShape*>(Shapes_CloneInto(*this, allocator));
    clone->m_p = m_p;
    return clone;
}

bool b2CircleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2Vec2 center = b2Mul(xf, m_p);
    return b2DistanceSquared(p, center) <= m_radius * m_radius;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                            int) const
{
    return b2RayCastCircle(output, input, b2Mul(xf, m_p), m_radius);
}

void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int, bool) const
{
    b2Vec2 p = b2Mul(xf, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float density) const
{
    massData->area = b2_pi * m_radius * m_radius;
    massData->mass = density * massData->area;
    massData->center = m_p;
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
}

// ---- edge ----

b2EdgeShape::b2EdgeShape()
{
    m_type = e_edge;
    m_radius = b2_polygonRadius;
    m_vertex0.SetZero();
    m_vertex1.SetZero();
    m_vertex2.SetZero();
    m_vertex3.SetZero();
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

void b2EdgeShape::Set(const b2Vec2& v1, const b2Vec2& v2)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

b2Shape* b2EdgeShape::Clone(b2BlockAllocator* allocator) const
{
    b2EdgeShape* clone = static_cast<b2EdgeShape*>(Shapes_CloneInto(*this, allocator));
    clone->m_vertex0 = m_vertex0;
    clone->m_vertex1 = m_vertex1;
    clone->m_vertex2 = m_vertex2;
    clone->m_vertex3 = m_vertex3;
    clone->m_hasVertex0 = m_hasVertex0;
    clone->m_hasVertex3 = m_hasVertex3;
    return clone;
}

bool b2EdgeShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    return Shapes_CapsuleContains(m_vertex1, m_vertex2, m_radius, b2MulT(xf, p));
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                          int) const
{
    if (IsRounded())
        return Shapes_RayCastCapsuleWorld(output, input, xf, m_vertex1, m_vertex2,
                                          m_radius - b2_polygonRadius);
    return Shapes_RayCastThinEdge(output, input, xf, m_vertex1, m_vertex2);
}

void b2EdgeShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int, bool includeRadius) const
{
    Shapes_SegmentAABB(aabb, xf, m_vertex1, m_vertex2, includeRadius ? GetAABBRadius() : 0.0f);
}

void b2EdgeShape::ComputeMass(b2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}

// ---- polygon ----

b2PolygonShape::b2PolygonShape()
{
    m_type = e_polygon;
    m_radius = b2_polygonRadius;
    m_count = 0;
    m_centroid.SetZero();
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    b2PolygonShape* clone = static_cast<b2PolygonShape*>(Shapes_CloneInto(*this, allocator));
    clone->m_centroid = m_centroid;
    clone->m_count = m_count;
    std::memcpy(clone->m_vertices, m_vertices, sizeof(m_vertices));
    std::memcpy(clone->m_normals, m_normals, sizeof(m_normals));
    return clone;
}

void b2PolygonShape::SetAsBox(float hx, float hy)
{
    m_count = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void b2PolygonShape::SetAsBox(float hx, float hy, const b2Vec2& center, float angle)
{
    SetAsBox(hx, hy);
    m_centroid = center;
    b2Transform xf;
    xf.p = center;
    xf.q.Set(angle);
    for (int i = 0; i < m_count; ++i)
    {
        m_vertices[i] = b2Mul(xf, m_vertices[i]);
        m_normals[i] = b2Mul(xf.q, m_normals[i]);
    }
}

void b2PolygonShape::SetAsSegment(const b2Vec2& v1, const b2Vec2& v2)
{
    m_count = 2;
    m_vertices[0] = v1;
    m_vertices[1] = v2;
    m_centroid = 0.5f * (v1 + v2);
    m_normals[0].Set(v2.y - v1.y, -(v2.x - v1.x));
    m_normals[0].Normalize();
    m_normals[1] = -m_normals[0];
}

bool b2PolygonShape::Set(const b2Vec2* vertices, int count)
{
    if (count < 3 || vertices == nullptr)
    {
        SetAsBox(1.0f, 1.0f);
        return false;
    }
    int n = b2Min(count, b2_maxPolygonVertices);

    // Weld close points and drop non-finite ones (they would keep the hull walk from ending).
    b2Vec2 ps[b2_maxPolygonVertices];
    int tempCount = 0;
    for (int i = 0; i < n; ++i)
    {
        b2Vec2 v = vertices[i];
        if (!v.IsValid())
            continue;
        bool unique = true;
        for (int j = 0; j < tempCount; ++j)
        {
            if (b2DistanceSquared(v, ps[j]) < 0.0025f * 0.0025f)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[tempCount++] = v;
    }
    n = tempCount;
    if (n < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return false;
    }

    // Gift wrapping from the right-most point (lowest y on a tie).
    int i0 = 0;
    float x0 = ps[0].x;
    for (int i = 1; i < n; ++i)
    {
        float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int ih = i0;
    for (;;)
    {
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull[m]];
            b2Vec2 v = ps[j] - ps[hull[m]];
            float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0 || m == n)
            break;
    }
    // Collinear input leaves a two-point "hull" with zero area, whose mass and centroid would be
    // 0 and NaN; it gets the same fallback as too few points.
    if (m < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return false;
    }

    m_count = m;
    for (int i = 0; i < m; ++i)
        m_vertices[i] = ps[hull[i]];
    for (int i = 0; i < m; ++i)
    {
        b2Vec2 edge = m_vertices[i + 1 < m ? i + 1 : 0] - m_vertices[i];
        m_normals[i] = b2Cross(edge, 1.0f);
        m_normals[i].Normalize();
    }
    m_centroid = Shapes_ComputeCentroid(m_vertices, m);
    return true;
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2Vec2 pLocal = b2MulT(xf.q, p - xf.p);
    if (!IsRounded())
    {
        for (int i = 0; i < m_count; ++i)
        {
            if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
                return false;
        }
        return true;
    }
    float r = m_radius - b2_polygonRadius;
    for (int i = 0; i < m_count; ++i)
    {
        if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
        {
            const b2Vec2& v2 = m_vertices[i + 1 < m_count ? i + 1 : 0];
            return Shapes_CapsuleContains(m_vertices[i], v2, r, pLocal);
        }
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                             int) const
{
    if (IsRounded())
    {
        float r = m_radius - b2_polygonRadius;
        b2RayCastInput sub = input;
        bool hit = false;
        for (int i = 0; i < m_count; ++i)
        {
            b2RayCastOutput o;
            const b2Vec2& v2 = m_vertices[i + 1 < m_count ? i + 1 : 0];
            if (Shapes_RayCastCapsuleWorld(&o, sub, xf, m_vertices[i], v2, r) && o.fraction < sub.maxFraction)
            {
                *output = o;
                sub.maxFraction = o.fraction;
                hit = true;
            }
        }
        return hit;
    }

    b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    b2Vec2 d = p2 - p1;
    float lower = 0.0f, upper = input.maxFraction;
    int index = -1;
    for (int i = 0; i < m_count; ++i)
    {
        float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        float denominator = b2Dot(m_normals[i], d);
        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
                return false;
        }
        else
        {
            if (denominator < 0.0f && numerator < lower * denominator)
            {
                lower = numerator / denominator;
                index = i;
            }
            else if (denominator > 0.0f && numerator < upper * denominator)
            {
                upper = numerator / denominator;
            }
        }
        if (upper < lower)
            return false;
    }
    if (index >= 0)
    {
        output->fraction = lower;
        output->normal = b2Mul(xf.q, m_normals[index]);
        return true;
    }
    return false;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int, bool includeRadius) const
{
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int i = 1; i < m_count; ++i)
    {
        b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    float margin = includeRadius ? GetAABBRadius() : 0.0f;
    b2Vec2 r(margin, margin);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    b2Vec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    b2Vec2 s(0.0f, 0.0f);
    for (int i = 0; i < m_count; ++i)
        s += m_vertices[i];
    s *= 1.0f / (float)(m_count > 0 ? m_count : 1);
    const float kInv3 = 1.0f / 3.0f;
    for (int i = 0; i < m_count; ++i)
    {
        b2Vec2 e1 = m_vertices[i] - s;
        b2Vec2 e2 = i + 1 < m_count ? m_vertices[i + 1] - s : m_vertices[0] - s;
        float D = b2Cross(e1, e2);
        float triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * kInv3 * (e1 + e2);
        float ex1 = e1.x, ey1 = e1.y, ex2 = e2.x, ey2 = e2.y;
        float intx2 = ex1 * ex1 + ex2 * ex1 + ex2 * ex2;
        float inty2 = ey1 * ey1 + ey2 * ey1 + ey2 * ey2;
        I += (0.25f * kInv3 * D) * (intx2 + inty2);
    }
    float absArea = b2Abs(area);
    massData->area = absArea;
    massData->mass = density * absArea;
    if (absArea < b2_epsilon)
    {
        // A segment-like polygon has no area: no mass, centred on its vertices.
        massData->center = s;
        massData->I = 0.0f;
        massData->mass = 0.0f;
        return;
    }
    center *= 1.0f / absArea;
    massData->center = center + s;
    // I is signed with the winding like the area; the absolute value keeps clockwise input sane.
    massData->I = density * b2Abs(I);
    massData->I += massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
}

// ---- chain ----

b2ChainShape::b2ChainShape()
{
    m_type = e_chain;
    m_radius = b2_polygonRadius;
    m_vertices = nullptr;
    m_count = 0;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

b2ChainShape::~b2ChainShape()
{
    b2Free(m_vertices, kMemPhysics2D);
    m_vertices = nullptr;
    m_count = 0;
}

void b2ChainShape::CreateChain(const b2Vec2* vertices, int count)
{
    b2Free(m_vertices, kMemPhysics2D);
    m_vertices = nullptr;
    m_count = 0;
    if (vertices == nullptr || count < 2)
    {
        LOG_WARNING("2D chain shape needs at least 2 vertices, got %d; the chain is left empty", count);
        return;
    }
    m_count = count;
    m_vertices = (b2Vec2*)b2Alloc(count * sizeof(b2Vec2), kMemPhysics2D);
    std::memcpy(m_vertices, vertices, count * sizeof(b2Vec2));
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
}

b2Shape* b2ChainShape::Clone(b2BlockAllocator* allocator) const
{
    b2ChainShape* clone = static_cast<b2ChainShape*>(Shapes_CloneInto(*this, allocator));
    if (m_count > 0)
    {
        clone->m_vertices = (b2Vec2*)b2Alloc(m_count * sizeof(b2Vec2), kMemPhysics2D);
        std::memcpy(clone->m_vertices, m_vertices, m_count * sizeof(b2Vec2));
    }
    clone->m_count = m_count;
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int index) const
{
    edge->m_type = e_edge;
    edge->m_radius = m_radius;
    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool b2ChainShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2Vec2 pLocal = b2MulT(xf, p);
    float r = b2Max(m_radius - b2_polygonRadius, 0.0f);
    for (int i = 0; i + 1 < m_count; ++i)
    {
        if (Shapes_CapsuleContains(m_vertices[i], m_vertices[i + 1], r, pLocal))
            return true;
    }
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                           int childIndex) const
{
    if (childIndex < 0 || childIndex + 1 >= m_count)
        return false;
    b2EdgeShape edge;
    edge.m_radius = m_radius;
    edge.m_vertex1 = m_vertices[childIndex];
    edge.m_vertex2 = m_vertices[childIndex + 1];
    return edge.RayCast(output, input, xf, 0);
}

void b2ChainShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int childIndex, bool includeRadius) const
{
    if (childIndex < 0 || childIndex + 1 >= m_count)
    {
        aabb->lowerBound = xf.p;
        aabb->upperBound = xf.p;
        return;
    }
    Shapes_SegmentAABB(aabb, xf, m_vertices[childIndex], m_vertices[childIndex + 1],
                       includeRadius ? GetAABBRadius() : 0.0f);
}

void b2ChainShape::ComputeMass(b2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}

// ---- capsule ----

b2CapsuleShape::b2CapsuleShape()
{
    m_type = e_capsule;
    m_radius = b2_polygonRadius;
    m_vertex1.SetZero();
    m_vertex2.SetZero();
}

void b2CapsuleShape::Set(const b2Vec2& v1, const b2Vec2& v2, float radius)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_radius = radius;
}

b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    b2CapsuleShape* clone = static_cast<b2CapsuleShape*>(Shapes_CloneInto(*this, allocator));
    clone->m_vertex1 = m_vertex1;
    clone->m_vertex2 = m_vertex2;
    return clone;
}

bool b2CapsuleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    return Shapes_CapsuleContains(m_vertex1, m_vertex2, m_radius, b2MulT(xf, p));
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                             int) const
{
    return Shapes_RayCastCapsuleWorld(output, input, xf, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int, bool) const
{
    Shapes_SegmentAABB(aabb, xf, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float density) const
{
    float r = m_radius;
    float L = b2Distance(m_vertex1, m_vertex2);
    float rectArea = 2.0f * r * L;
    float circleArea = b2_pi * r * r;
    massData->area = rectArea + circleArea;
    massData->mass = density * massData->area;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    // Exact inertia about the centre: the 2r x L rectangle has m (L^2 + 4 r^2) / 12; each end cap is
    // a half disc whose flat side sits at L/2, giving m_caps (r^2/2 + L^2/4 + L * 4r / (3 pi)).
    float rectMass = density * rectArea;
    float capMass = density * circleArea;
    float I = rectMass * (L * L + 4.0f * r * r) / 12.0f +
              capMass * (0.5f * r * r + 0.25f * L * L + L * 4.0f * r / (3.0f * b2_pi));
    massData->I = I + massData->mass * b2Dot(massData->center, massData->center);
}
} // namespace physics2d
