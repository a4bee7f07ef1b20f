// Edge manifolds. Ghost vertices (the neighbouring edges of a chain) decide which normals an edge
// may push along, so a body sliding over a chain does not catch on the internal vertices.
#include "Modules/Physics2D/solver/b2Collision.h"
#include "Modules/Physics2D/solver/b2Shape.h"

namespace physics2d
{
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    b2Vec2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
    b2Vec2 e = B - A;
    float u = b2Dot(e, B - Q);
    float v = b2Dot(e, Q - A);
    float radius = edgeA->m_radius + circleB->m_radius;

    b2ContactFeature cf;
    cf.indexB = 0;
    cf.typeB = b2ContactFeature::e_vertex;

    float den = b2Dot(e, e);
    if (v <= 0.0f || den < b2_epsilon)
    {
        b2Vec2 d = Q - A;
        if (b2Dot(d, d) > radius * radius)
            return;
        if (edgeA->m_hasVertex0)
        {
            b2Vec2 e1 = A - edgeA->m_vertex0;
            if (b2Dot(e1, A - Q) > 0.0f)
                return; // the previous edge owns this region
        }
        cf.indexA = 0;
        cf.typeA = b2ContactFeature::e_vertex;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = A;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
        return;
    }
    if (u <= 0.0f)
    {
        b2Vec2 d = Q - B;
        if (b2Dot(d, d) > radius * radius)
            return;
        if (edgeA->m_hasVertex3)
        {
            b2Vec2 e2 = edgeA->m_vertex3 - B;
            if (b2Dot(e2, Q - B) > 0.0f)
                return; // the next edge owns this region
        }
        cf.indexA = 1;
        cf.typeA = b2ContactFeature::e_vertex;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = B;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
        return;
    }

    b2Vec2 P = (1.0f / den) * (u * A + v * B);
    b2Vec2 d = Q - P;
    if (b2Dot(d, d) > radius * radius)
        return;
    b2Vec2 n(-e.y, e.x);
    if (b2Dot(n, Q - A) < 0.0f)
        n.Set(-n.x, -n.y);
    n.Normalize();
    cf.indexA = 0;
    cf.typeA = b2ContactFeature::e_face;
    manifold->pointCount = 1;
    manifold->type = b2Manifold::e_faceA;
    manifold->localNormal = n;
    manifold->localPoint = A;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
}

namespace
{
struct EdgeAxis
{
    enum Type
    {
        e_unknown,
        e_edgeA,
        e_edgeB
    };
    Type type;
    int index;
    float separation;
};

struct EdgeTempPolygon
{
    b2Vec2 vertices[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    int count;
};

struct EdgeReferenceFace
{
    int i1, i2;
    b2Vec2 v1, v2;
    b2Vec2 normal;
    b2Vec2 sideNormal1;
    float sideOffset1;
    b2Vec2 sideNormal2;
    float sideOffset2;
};

// Edge against polygon in the edge's frame.
struct EdgePolygonCollider
{
    EdgeTempPolygon m_polygonB;
    b2Transform m_xf;
    b2Vec2 m_centroidB;
    b2Vec2 m_v0, m_v1, m_v2, m_v3;
    b2Vec2 m_normal0, m_normal1, m_normal2;
    b2Vec2 m_normal;
    b2Vec2 m_lowerLimit, m_upperLimit;
    float m_radius;
    bool m_front;

    EdgeAxis ComputeEdgeSeparation() const
    {
        EdgeAxis axis;
        axis.type = EdgeAxis::e_edgeA;
        axis.index = m_front ? 0 : 1;
        axis.separation = b2_maxFloat;
        for (int i = 0; i < m_polygonB.count; ++i)
        {
            float s = b2Dot(m_normal, m_polygonB.vertices[i] - m_v1);
            if (s < axis.separation)
                axis.separation = s;
        }
        return axis;
    }

    EdgeAxis ComputePolygonSeparation() const
    {
        EdgeAxis axis;
        axis.type = EdgeAxis::e_unknown;
        axis.index = -1;
        axis.separation = -b2_maxFloat;
        b2Vec2 perp(-m_normal.y, m_normal.x);
        for (int i = 0; i < m_polygonB.count; ++i)
        {
            b2Vec2 n = -m_polygonB.normals[i];
            float s1 = b2Dot(n, m_polygonB.vertices[i] - m_v1);
            float s2 = b2Dot(n, m_polygonB.vertices[i] - m_v2);
            float s = b2Min(s1, s2);
            if (s > m_radius)
            {
                axis.type = EdgeAxis::e_edgeB;
                axis.index = i;
                axis.separation = s;
                return axis;
            }
            // Normals outside the admissible range (by more than the angular slop) are skipped.
            if (b2Dot(n, perp) >= 0.0f)
            {
                if (b2Dot(n - m_upperLimit, m_normal) < -b2_angularSlop)
                    continue;
            }
            else
            {
                if (b2Dot(n - m_lowerLimit, m_normal) < -b2_angularSlop)
                    continue;
            }
            if (s > axis.separation)
            {
                axis.type = EdgeAxis::e_edgeB;
                axis.index = i;
                axis.separation = s;
            }
        }
        return axis;
    }

    void SetLimits(bool front, const b2Vec2& frontLower, const b2Vec2& frontUpper, const b2Vec2& backLower,
                   const b2Vec2& backUpper)
    {
        m_front = front;
        if (front)
        {
            m_normal = m_normal1;
            m_lowerLimit = frontLower;
            m_upperLimit = frontUpper;
        }
        else
        {
            m_normal = -m_normal1;
            m_lowerLimit = backLower;
            m_upperLimit = backUpper;
        }
    }

    void Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                 const b2PolygonShape* polygonB, const b2Transform& xfB)
    {
        m_xf = b2MulT(xfA, xfB);
        m_centroidB = b2Mul(m_xf, polygonB->m_centroid);
        m_v0 = edgeA->m_vertex0;
        m_v1 = edgeA->m_vertex1;
        m_v2 = edgeA->m_vertex2;
        m_v3 = edgeA->m_vertex3;
        bool hasVertex0 = edgeA->m_hasVertex0;
        bool hasVertex3 = edgeA->m_hasVertex3;

        b2Vec2 edge1 = m_v2 - m_v1;
        edge1.Normalize();
        m_normal1.Set(edge1.y, -edge1.x);
        float offset1 = b2Dot(m_normal1, m_centroidB - m_v1);
        float offset0 = 0.0f, offset2 = 0.0f;
        // A missing neighbour leaves its normal unused by the limits below, but it is still copied.
        m_normal0.SetZero();
        m_normal2.SetZero();
        bool convex1 = false, convex2 = false;
        if (hasVertex0)
        {
            b2Vec2 edge0 = m_v1 - m_v0;
            edge0.Normalize();
            m_normal0.Set(edge0.y, -edge0.x);
            convex1 = b2Cross(edge0, edge1) >= 0.0f;
            offset0 = b2Dot(m_normal0, m_centroidB - m_v0);
        }
        if (hasVertex3)
        {
            b2Vec2 edge2 = m_v3 - m_v2;
            edge2.Normalize();
            m_normal2.Set(edge2.y, -edge2.x);
            convex2 = b2Cross(edge1, edge2) > 0.0f;
            offset2 = b2Dot(m_normal2, m_centroidB - m_v2);
        }

        const b2Vec2 n0 = m_normal0, n1 = m_normal1, n2 = m_normal2;
        if (hasVertex0 && hasVertex3)
        {
            if (convex1 && convex2)
                SetLimits(offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f, n0, n2, -n1, -n1);
            else if (convex1)
                SetLimits(offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f), n0, n1, -n2, -n1);
            else if (convex2)
                SetLimits(offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f), n1, n2, -n1, -n0);
            else
                SetLimits(offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f, n1, n1, -n2, -n0);
        }
        else if (hasVertex0)
        {
            if (convex1)
                SetLimits(offset0 >= 0.0f || offset1 >= 0.0f, n0, -n1, n1, -n1);
            else
                SetLimits(offset0 >= 0.0f && offset1 >= 0.0f, n1, -n1, n1, -n0);
        }
        else if (hasVertex3)
        {
            if (convex2)
                SetLimits(offset1 >= 0.0f || offset2 >= 0.0f, -n1, n2, -n1, n1);
            else
                SetLimits(offset1 >= 0.0f && offset2 >= 0.0f, -n1, n1, -n2, n1);
        }
        else
        {
            SetLimits(offset1 >= 0.0f, -n1, -n1, n1, n1);
        }

        m_polygonB.count = polygonB->m_count;
        for (int i = 0; i < polygonB->m_count; ++i)
        {
            m_polygonB.vertices[i] = b2Mul(m_xf, polygonB->m_vertices[i]);
            m_polygonB.normals[i] = b2Mul(m_xf.q, polygonB->m_normals[i]);
        }
        m_radius = edgeA->m_radius + polygonB->m_radius;
        manifold->pointCount = 0;

        EdgeAxis edgeAxis = ComputeEdgeSeparation();
        if (edgeAxis.type == EdgeAxis::e_unknown || edgeAxis.separation > m_radius)
            return;
        EdgeAxis polygonAxis = ComputePolygonSeparation();
        if (polygonAxis.type != EdgeAxis::e_unknown && polygonAxis.separation > m_radius)
            return;

        const float kRelativeTol = 0.98f;
        const float kAbsoluteTol = 0.001f;
        EdgeAxis primaryAxis;
        if (polygonAxis.type == EdgeAxis::e_unknown)
            primaryAxis = edgeAxis;
        else if (polygonAxis.separation > kRelativeTol * edgeAxis.separation + kAbsoluteTol)
            primaryAxis = polygonAxis;
        else
            primaryAxis = edgeAxis;

        b2ClipVertex ie[2];
        EdgeReferenceFace rf;
        if (primaryAxis.type == EdgeAxis::e_edgeA)
        {
            manifold->type = b2Manifold::e_faceA;
            int bestIndex = 0;
            float bestValue = b2Dot(m_normal, m_polygonB.normals[0]);
            for (int i = 1; i < m_polygonB.count; ++i)
            {
                float value = b2Dot(m_normal, m_polygonB.normals[i]);
                if (value < bestValue)
                {
                    bestValue = value;
                    bestIndex = i;
                }
            }
            int i1 = bestIndex;
            int i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;
            ie[0].v = m_polygonB.vertices[i1];
            ie[0].id.cf.indexA = 0;
            ie[0].id.cf.indexB = (unsigned char)i1;
            ie[0].id.cf.typeA = b2ContactFeature::e_face;
            ie[0].id.cf.typeB = b2ContactFeature::e_vertex;
            ie[1].v = m_polygonB.vertices[i2];
            ie[1].id.cf.indexA = 0;
            ie[1].id.cf.indexB = (unsigned char)i2;
            ie[1].id.cf.typeA = b2ContactFeature::e_face;
            ie[1].id.cf.typeB = b2ContactFeature::e_vertex;
            if (m_front)
            {
                rf.i1 = 0;
                rf.i2 = 1;
                rf.v1 = m_v1;
                rf.v2 = m_v2;
                rf.normal = m_normal1;
            }
            else
            {
                rf.i1 = 1;
                rf.i2 = 0;
                rf.v1 = m_v2;
                rf.v2 = m_v1;
                rf.normal = -m_normal1;
            }
        }
        else
        {
            manifold->type = b2Manifold::e_faceB;
            ie[0].v = m_v1;
            ie[0].id.cf.indexA = 0;
            ie[0].id.cf.indexB = (unsigned char)primaryAxis.index;
            ie[0].id.cf.typeA = b2ContactFeature::e_vertex;
            ie[0].id.cf.typeB = b2ContactFeature::e_face;
            ie[1].v = m_v2;
            ie[1].id.cf.indexA = 0;
            ie[1].id.cf.indexB = (unsigned char)primaryAxis.index;
            ie[1].id.cf.typeA = b2ContactFeature::e_vertex;
            ie[1].id.cf.typeB = b2ContactFeature::e_face;
            rf.i1 = primaryAxis.index;
            rf.i2 = rf.i1 + 1 < m_polygonB.count ? rf.i1 + 1 : 0;
            rf.v1 = m_polygonB.vertices[rf.i1];
            rf.v2 = m_polygonB.vertices[rf.i2];
            rf.normal = m_polygonB.normals[rf.i1];
        }

        rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
        rf.sideNormal2 = -rf.sideNormal1;
        rf.sideOffset1 = b2Dot(rf.sideNormal1, rf.v1);
        rf.sideOffset2 = b2Dot(rf.sideNormal2, rf.v2);

        b2ClipVertex clipPoints1[2], clipPoints2[2];
        if (b2ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1) <
            b2_maxManifoldPoints)
            return;
        if (b2ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2) <
            b2_maxManifoldPoints)
            return;

        if (primaryAxis.type == EdgeAxis::e_edgeA)
        {
            manifold->localNormal = rf.normal;
            manifold->localPoint = rf.v1;
        }
        else
        {
            manifold->localNormal = polygonB->m_normals[rf.i1];
            manifold->localPoint = polygonB->m_vertices[rf.i1];
        }

        int pointCount = 0;
        for (int i = 0; i < b2_maxManifoldPoints; ++i)
        {
            float separation = b2Dot(rf.normal, clipPoints2[i].v - rf.v1);
            if (separation <= m_radius)
            {
                b2ManifoldPoint* cp = manifold->points + pointCount;
                if (primaryAxis.type == EdgeAxis::e_edgeA)
                {
                    cp->localPoint = b2MulT(m_xf, clipPoints2[i].v);
                    cp->id = clipPoints2[i].id;
                }
                else
                {
                    cp->localPoint = clipPoints2[i].v;
                    cp->id.cf.typeA = clipPoints2[i].id.cf.typeB;
                    cp->id.cf.typeB = clipPoints2[i].id.cf.typeA;
                    cp->id.cf.indexA = clipPoints2[i].id.cf.indexB;
                    cp->id.cf.indexB = clipPoints2[i].id.cf.indexA;
                }
                ++pointCount;
            }
        }
        manifold->pointCount = pointCount;
    }
};
} // namespace

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    EdgePolygonCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
} // namespace physics2d
