// The circle: a point with a radius.
#include "Modules/Physics2D/solver/Internal/b2ShapeGeometry.h"

namespace physics2d
{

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
} // namespace physics2d
