// The box collider: its size and edge radius, and its one polygon shape.
#include "Modules/Physics2D/BoxCollider2D.h"

#include <cmath>

#include "Modules/Physics2D/Internal/Physics2DClamp.h"
#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(BoxCollider2D, BoxCollider2D, "", "Physics2D", kBoxCollider2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(BoxCollider2D)

namespace
{
struct BoxCollider2D_Registration
{
    BoxCollider2D_Registration() { RegisterNativeType(BoxCollider2D::s_Type); }
};
BoxCollider2D_Registration s_BoxCollider2DRegistration;
} // namespace

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Size = Physics2DSanitiseSize(m_Size, Vector2f(1.0f, 1.0f));
    m_EdgeRadius = Physics2DSanitiseEdgeRadius(m_EdgeRadius);
}

void BoxCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector2f(1.0f, 1.0f);
    m_EdgeRadius = 0.0f;
    Reset();
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (Physics2DApplySize(m_Size, size))
        RecreateShapes(nullptr);
}

void BoxCollider2D::SetEdgeRadius(float radius)
{
    const float sanitised = Physics2DSanitiseEdgeRadius(radius);
    if (sanitised == m_EdgeRadius)
        return;
    m_EdgeRadius = sanitised;
    RecreateShapes(nullptr);
}

void BoxCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    bool any = false;
    Vector2f low, high;
    for (size_t p = 0; p < polygon.GetPathCount(); ++p)
        for (const Vector2f& v : polygon.GetPath(p))
        {
            low = any ? Vector2f(std::fmin(low.x, v.x), std::fmin(low.y, v.y)) : v;
            high = any ? Vector2f(std::fmax(high.x, v.x), std::fmax(high.y, v.y)) : v;
            any = true;
        }
    if (!any)
        return;
    SetOffset((low + high) * 0.5f);
    SetSize(high - low);
}

bool BoxCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix)
{
    if (!IsActive())
        return false;
    // The tiled outline of a sprite drawn in a tiled mode comes from the sprite tiling generator,
    // which this build does not have: the box keeps its plain outline then.
    const Vector2f h = m_Size * 0.5f;
    const Vector2f corners[4] = {
        Vector2f(m_Offset.x - h.x, m_Offset.y - h.y), Vector2f(m_Offset.x + h.x, m_Offset.y - h.y),
        Vector2f(m_Offset.x + h.x, m_Offset.y + h.y), Vector2f(m_Offset.x - h.x, m_Offset.y + h.y)};
    Vector2f transformed[4];
    physics2d::b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f p = shapeMatrix.MultiplyPoint3(Vector3f(corners[i].x, corners[i].y, 0.0f));
        transformed[i] = Vector2f(p.x, p.y);
        vertices[i].Set(p.x, p.y);
    }
    if (!Physics2DConvexPolygonCheck(transformed, 4, 6.25e-6f))
    {
        SetShapeStatus(Collider2DShapeStatus::NoShape);
        return false;
    }
    physics2d::b2PolygonShape* polygon = NewPolygonShape();
    polygon->Set(vertices, 4);
    polygon->m_radius = m_EdgeRadius + physics2d::b2_polygonRadius;
    shapes.push_back(polygon);
    return true;
}
