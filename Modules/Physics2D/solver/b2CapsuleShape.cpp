// The capsule: a segment with a radius.
#include "Modules/Physics2D/solver/Internal/b2ShapeGeometry.h"

namespace physics2d
{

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
