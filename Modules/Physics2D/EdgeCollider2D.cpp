// The edge collider: its points and edge radius, and its one open chain.
#include "Modules/Physics2D/EdgeCollider2D.h"

#include <cmath>

#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(EdgeCollider2D, EdgeCollider2D, "", "Physics2D", kEdgeCollider2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(EdgeCollider2D)

namespace
{
struct EdgeCollider2D_Registration
{
    EdgeCollider2D_Registration() { RegisterNativeType(EdgeCollider2D::s_Type); }
};
EdgeCollider2D_Registration s_EdgeCollider2DRegistration;

Vector2f EdgeCollider2D_FinitePoint(const Vector2f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) ? p : Vector2f(0.0f, 0.0f);
}
} // namespace

EdgeCollider2D::EdgeCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Points(kMemPhysics2D)
{
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_EdgeRadius = Physics2DSanitiseEdgeRadius(m_EdgeRadius);
    for (Vector2f& p : m_Points)
        p = EdgeCollider2D_FinitePoint(p);
}

void EdgeCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_EdgeRadius = 0.0f;
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.clear();
    for (size_t i = 0; i < count; ++i)
        m_Points.push_back(EdgeCollider2D_FinitePoint(points[i]));
    RecreateShapes(nullptr);
    return true;
}

void EdgeCollider2D::SetEdgeRadius(float radius)
{
    const float sanitised = Physics2DSanitiseEdgeRadius(radius);
    if (sanitised == m_EdgeRadius)
        return;
    m_EdgeRadius = sanitised;
    RecreateShapes(nullptr);
}

void EdgeCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    const Polygon2D::Path& path = polygon.GetPath(0);
    SetPoints(path.data(), path.size());
}

bool EdgeCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix)
{
    if (!IsActive())
        return false;
    if (m_Points.size() < 2)
    {
        SetShapeStatus(Collider2DShapeStatus::NoShape);
        return false;
    }
    dynamic_array<physics2d::b2Vec2> kept(kMemTempAlloc);
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        const Vector3f p =
            shapeMatrix.MultiplyPoint3(Vector3f(point.x + m_Offset.x, point.y + m_Offset.y, 0.0f));
        if (!kept.empty())
        {
            const float dx = p.x - kept.back().x;
            const float dy = p.y - kept.back().y;
            if (dx * dx + dy * dy <= 5.0249997e-5f)
                continue; // welded to the previous point
        }
        kept.push_back(physics2d::b2Vec2(p.x, p.y));
    }
    if (kept.size() < 2)
    {
        SetShapeStatus(Collider2DShapeStatus::NoShape);
        return false;
    }
    physics2d::b2ChainShape* chain = NewChainShape();
    chain->CreateChain(kept.data(), static_cast<int>(kept.size()));
    chain->m_radius = m_EdgeRadius + physics2d::b2_polygonRadius;
    shapes.push_back(chain);
    return true;
}
