// Polygon-polygon manifolds: the separating-axis test with reference/incident face clipping for
// thin polygons, and the rounded variant for polygons whose radius exceeds the skin (and for the
// two-vertex polygons that stand for capsules, edges and chain segments), which falls back to a
// single closest-vertex point when face clipping finds nothing.
#include "Modules/Physics2D/solver/b2Collision.h"
#include "Modules/Physics2D/solver/b2Shape.h"

namespace physics2d
{
namespace
{
float CollidePolygon_FindMaxSeparation(int* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                                       const b2PolygonShape* poly2, const b2Transform& xf2)
{
    int count1 = poly1->m_count;
    int count2 = poly2->m_count;
    const b2Vec2* n1s = poly1->m_normals;
    const b2Vec2* v1s = poly1->m_vertices;
    const b2Vec2* v2s = poly2->m_vertices;
    b2Transform xf = b2MulT(xf2, xf1);

    int bestIndex = 0;
    float maxSeparation = -b2_maxFloat;
    for (int i = 0; i < count1; ++i)
    {
        b2Vec2 n = b2Mul(xf.q, n1s[i]);
        b2Vec2 v1 = b2Mul(xf, v1s[i]);
        float si = b2_maxFloat;
        for (int j = 0; j < count2; ++j)
        {
            float sij = b2Dot(n, v2s[j] - v1);
            if (sij < si)
                si = sij;
        }
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

void CollidePolygon_FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1,
                                     int edge1, const b2PolygonShape* poly2, const b2Transform& xf2)
{
    int count2 = poly2->m_count;
    const b2Vec2* vertices2 = poly2->m_vertices;
    const b2Vec2* normals2 = poly2->m_normals;
    b2Vec2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, poly1->m_normals[edge1]));

    int index = 0;
    float minDot = b2_maxFloat;
    for (int i = 0; i < count2; ++i)
    {
        float dot = b2Dot(normal1, normals2[i]);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    int i1 = index;
    int i2 = i1 + 1 < count2 ? i1 + 1 : 0;
    c[0].v = b2Mul(xf2, vertices2[i1]);
    c[0].id.cf.indexA = (unsigned char)edge1;
    c[0].id.cf.indexB = (unsigned char)i1;
    c[0].id.cf.typeA = b2ContactFeature::e_face;
    c[0].id.cf.typeB = b2ContactFeature::e_vertex;
    c[1].v = b2Mul(xf2, vertices2[i2]);
    c[1].id.cf.indexA = (unsigned char)edge1;
    c[1].id.cf.indexB = (unsigned char)i2;
    c[1].id.cf.typeA = b2ContactFeature::e_face;
    c[1].id.cf.typeB = b2ContactFeature::e_vertex;
}

// The reference/incident set-up both polygon routines share.
struct PolygonClipSetup
{
    const b2PolygonShape* poly1;
    const b2PolygonShape* poly2;
    b2Transform xf1, xf2;
    int iv1, iv2;
    bool flip;
    float totalRadius;
    b2ClipVertex incidentEdge[2];
    b2Vec2 localNormal, planePoint;
    b2Vec2 tangent, normal;
    b2Vec2 v11, v12; // reference face end vertices in world
    float frontOffset;
};

bool CollidePolygon_Setup(PolygonClipSetup* s, b2Manifold* manifold, const b2PolygonShape* polyA,
                          const b2Transform& xfA, const b2PolygonShape* polyB, const b2Transform& xfB)
{
    s->totalRadius = polyA->m_radius + polyB->m_radius;
    int edgeA = 0;
    float separationA = CollidePolygon_FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > s->totalRadius)
        return false;
    int edgeB = 0;
    float separationB = CollidePolygon_FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > s->totalRadius)
        return false;

    int edge1;
    const float kTol = 0.1f * b2_linearSlop;
    if (separationB > separationA + kTol)
    {
        s->poly1 = polyB;
        s->poly2 = polyA;
        s->xf1 = xfB;
        s->xf2 = xfA;
        edge1 = edgeB;
        manifold->type = b2Manifold::e_faceB;
        s->flip = true;
    }
    else
    {
        s->poly1 = polyA;
        s->poly2 = polyB;
        s->xf1 = xfA;
        s->xf2 = xfB;
        edge1 = edgeA;
        manifold->type = b2Manifold::e_faceA;
        s->flip = false;
    }
    CollidePolygon_FindIncidentEdge(s->incidentEdge, s->poly1, s->xf1, edge1, s->poly2, s->xf2);

    int count1 = s->poly1->m_count;
    s->iv1 = edge1;
    s->iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;
    b2Vec2 v11 = s->poly1->m_vertices[s->iv1];
    b2Vec2 v12 = s->poly1->m_vertices[s->iv2];
    b2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();
    s->localNormal = b2Cross(localTangent, 1.0f);
    s->planePoint = 0.5f * (v11 + v12);
    s->tangent = b2Mul(s->xf1.q, localTangent);
    s->normal = b2Cross(s->tangent, 1.0f);
    s->v11 = b2Mul(s->xf1, v11);
    s->v12 = b2Mul(s->xf1, v12);
    s->frontOffset = b2Dot(s->normal, s->v11);
    return true;
}

// Keeps the clipped points within reach of the reference face; returns the point count.
int CollidePolygon_KeepPoints(b2Manifold* manifold, const PolygonClipSetup& s,
                              const b2ClipVertex clipPoints[2])
{
    manifold->localNormal = s.localNormal;
    manifold->localPoint = s.planePoint;
    int pointCount = 0;
    for (int i = 0; i < b2_maxManifoldPoints; ++i)
    {
        float separation = b2Dot(s.normal, clipPoints[i].v) - s.frontOffset;
        if (separation <= s.totalRadius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            cp->localPoint = b2MulT(s.xf2, clipPoints[i].v);
            cp->id = clipPoints[i].id;
            if (s.flip)
            {
                b2ContactFeature cf = cp->id.cf;
                cp->id.cf.indexA = cf.indexB;
                cp->id.cf.indexB = cf.indexA;
                cp->id.cf.typeA = cf.typeB;
                cp->id.cf.typeB = cf.typeA;
            }
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
    return pointCount;
}
} // namespace

void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                       const b2PolygonShape* polyB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    PolygonClipSetup s;
    if (!CollidePolygon_Setup(&s, manifold, polyA, xfA, polyB, xfB))
        return;
    float sideOffset1 = -b2Dot(s.tangent, s.v11) + s.totalRadius;
    float sideOffset2 = b2Dot(s.tangent, s.v12) + s.totalRadius;
    b2ClipVertex clipPoints1[2], clipPoints2[2];
    if (b2ClipSegmentToLine(clipPoints1, s.incidentEdge, -s.tangent, sideOffset1, s.iv1) < 2)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, s.tangent, sideOffset2, s.iv2) < 2)
        return;
    CollidePolygon_KeepPoints(manifold, s, clipPoints2);
}

void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                              const b2PolygonShape* polyB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    PolygonClipSetup s;
    if (!CollidePolygon_Setup(&s, manifold, polyA, xfA, polyB, xfB))
        return;

    // Face contact: clip against the side lines through the reference vertices, no radius offset.
    float sideOffset1 = -b2Dot(s.tangent, s.v11);
    float sideOffset2 = b2Dot(s.tangent, s.v12);
    b2ClipVertex clipPoints1[2], clipPoints2[2];
    if (b2ClipSegmentToLine(clipPoints1, s.incidentEdge, -s.tangent, sideOffset1, s.iv1) == 2 &&
        b2ClipSegmentToLine(clipPoints2, clipPoints1, s.tangent, sideOffset2, s.iv2) == 2)
    {
        b2Manifold::Type faceType = manifold->type;
        if (CollidePolygon_KeepPoints(manifold, s, clipPoints2) > 0)
            return;
        manifold->type = faceType;
    }

    // Vertex contact: the closest pair of a reference vertex and an incident vertex.
    const b2Vec2& i1 = s.incidentEdge[0].v;
    const b2Vec2& i2 = s.incidentEdge[1].v;
    float d11 = b2DistanceSquared(s.v11, i1), d12 = b2DistanceSquared(s.v11, i2);
    float d21 = b2DistanceSquared(s.v12, i1), d22 = b2DistanceSquared(s.v12, i2);
    float min1 = b2Min(d11, d12), min2 = b2Min(d21, d22);
    b2Vec2 refVertex, incVertex;
    float distSqr;
    if (min1 < min2)
    {
        refVertex = s.v11;
        incVertex = d11 < d12 ? i1 : i2;
        distSqr = min1;
    }
    else
    {
        refVertex = s.v12;
        incVertex = d21 < d22 ? i1 : i2;
        distSqr = min2;
    }
    if (distSqr > s.totalRadius * s.totalRadius)
    {
        manifold->pointCount = 0;
        return;
    }
    manifold->type = b2Manifold::e_circles;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].id.key = 0;
    if (!s.flip)
    {
        manifold->localPoint = b2MulT(xfA, refVertex);
        manifold->points[0].localPoint = b2MulT(xfB, incVertex);
    }
    else
    {
        manifold->localPoint = b2MulT(xfA, incVertex);
        manifold->points[0].localPoint = b2MulT(xfB, refVertex);
    }
}
} // namespace physics2d
