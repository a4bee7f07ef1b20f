// The convex polygon and its hull builder; rounded polygons (radius above skin) are tested as
// their core polygon grown by (radius - skin).
#include <cstring>

#include "Modules/Physics2D/solver/Internal/b2ShapeGeometry.h"

namespace physics2d
{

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
} // namespace physics2d
