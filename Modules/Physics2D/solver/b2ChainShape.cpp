// The chain: an open or closed run of edges, one child edge per segment.
#include <cstring>

#include "Modules/Physics2D/solver/Internal/b2ShapeGeometry.h"
#include "Runtime/Core/Logging/Log.h"

namespace physics2d
{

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
} // namespace physics2d
