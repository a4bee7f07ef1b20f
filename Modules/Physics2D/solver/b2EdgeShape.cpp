// The edge: a segment, optionally with ghost vertices for smooth collision along a chain;
// thin edges (radius <= skin) are plain segments, rounded ones capsules of radius (radius - skin).
#include "Modules/Physics2D/solver/Internal/b2ShapeGeometry.h"

namespace physics2d
{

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
} // namespace physics2d
