// The five shape types of the solver. Every polygon, edge, chain and capsule carries a radius; a
// radius at most the skin (b2_polygonRadius) is "thin" and collides as a plain polygon/edge, a
// larger one is "rounded" and goes through the capsule / rounded-polygon routines. Shapes are built
// by callers on the stack and cloned into a world's block allocator when a fixture is created.
#pragma once
#include "Modules/Physics2D/solver/b2Collision.h"

namespace physics2d
{
class b2BlockAllocator;

struct b2MassData
{
    float mass;
    b2Vec2 center;
    float I;    // rotational inertia about the shape's local origin
    float area; // geometric area; 0 for edges and chains
};

class b2Shape
{
public:
    enum Type
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_capsule = 4,
        e_typeCount = 5
    };

    virtual ~b2Shape() {}
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    virtual int GetChildCount() const = 0;
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                         int childIndex) const = 0;
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int childIndex,
                             bool includeRadius) const = 0;
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;
    // Margin ComputeAABB adds with includeRadius.
    virtual float GetAABBRadius() const;

    Type GetType() const { return m_type; }
    bool IsRounded() const { return m_radius > b2_polygonRadius; }
    // Block size the world uses for the clone of this shape.
    int GetCloneSize() const;

    Type m_type;
    float m_radius;
};

class b2CircleShape : public b2Shape
{
public:
    b2CircleShape()
    {
        m_type = e_circle;
        m_radius = 0.0f;
        m_p.SetZero();
    }
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetAABBRadius() const override { return m_radius; }

    b2Vec2 m_p;
};

class b2EdgeShape : public b2Shape
{
public:
    b2EdgeShape();
    void Set(const b2Vec2& v1, const b2Vec2& v2);
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2 m_vertex1, m_vertex2;
    b2Vec2 m_vertex0, m_vertex3; // ghost vertices of neighbouring edges
    bool m_hasVertex0, m_hasVertex3;
};

class b2PolygonShape : public b2Shape
{
public:
    b2PolygonShape();
    // Convex hull of up to 8 points. Input that leaves fewer than 3 hull points (too few, welded
    // or collinear points, non-finite coordinates) becomes the 2 by 2 box; returns false then.
    bool Set(const b2Vec2* points, int count);
    void SetAsBox(float hx, float hy);
    void SetAsBox(float hx, float hy, const b2Vec2& center, float angle);
    // Two-vertex polygon used to collide capsules, edges and chain segments as rounded polygons.
    void SetAsSegment(const b2Vec2& v1, const b2Vec2& v2);
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2 m_centroid;
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    b2Vec2 m_normals[b2_maxPolygonVertices];
    int m_count;
};

class b2ChainShape : public b2Shape
{
public:
    b2ChainShape();
    ~b2ChainShape() override;
    b2ChainShape(const b2ChainShape&) = delete;
    b2ChainShape& operator=(const b2ChainShape&) = delete;
    // Copies the vertices (at least 2) under the Physics2D label and clears the ghost data.
    void CreateChain(const b2Vec2* vertices, int count);
    void SetPrevVertex(const b2Vec2& v)
    {
        m_prevVertex = v;
        m_hasPrevVertex = true;
    }
    void SetNextVertex(const b2Vec2& v)
    {
        m_nextVertex = v;
        m_hasNextVertex = true;
    }
    void GetChildEdge(b2EdgeShape* edge, int index) const;
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int GetChildCount() const override { return m_count > 1 ? m_count - 1 : 0; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;

    b2Vec2* m_vertices;
    int m_count;
    b2Vec2 m_prevVertex, m_nextVertex;
    bool m_hasPrevVertex, m_hasNextVertex;
};

class b2CapsuleShape : public b2Shape
{
public:
    b2CapsuleShape();
    void Set(const b2Vec2& v1, const b2Vec2& v2, float radius);
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int childIndex, bool includeRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetAABBRadius() const override { return m_radius; }

    b2Vec2 m_vertex1, m_vertex2;
};

// Ray against a capsule given in the ray's frame (used by rounded edges, chain segments, rounded
// polygon sides and capsules).
bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& s1,
                      const b2Vec2& s2, float radius);
// Ray against a circle given in the ray's frame.
bool b2RayCastCircle(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& center,
                     float radius);
// Destroys a shape made by Clone and returns its block(s).
void b2DestroyShape(b2Shape* shape, b2BlockAllocator* allocator);
} // namespace physics2d
