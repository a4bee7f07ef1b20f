// The circle collider: its radius, its stored form and its one shape.
#include "Modules/Physics2D/CircleCollider2D.h"

#include <cmath>

#include "Modules/Physics2D/Internal/Physics2DClamp.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(CircleCollider2D, CircleCollider2D, "", "Physics2D", kCircleCollider2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(CircleCollider2D)

namespace
{
struct CircleCollider2D_Registration
{
    CircleCollider2D_Registration() { RegisterNativeType(CircleCollider2D::s_Type); }
};
CircleCollider2D_Registration s_CircleCollider2DRegistration;
} // namespace

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = Physics2DClampStored(m_Radius, 0.0001f, 1000000.0f, 0.5f);
}

void CircleCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5f;
}

void CircleCollider2D::SetRadius(float radius)
{
    // NaN never differs by more than the tolerance, so it changes nothing.
    if (!(std::fabs(radius - m_Radius) > 1e-6f))
        return;
    m_Radius = Physics2DClampStored(radius, 0.0001f, 1000000.0f, m_Radius);
    if (!GetFixtures().empty())
        RecreateShapes(nullptr);
}

bool CircleCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix)
{
    if (!IsActive())
        return false;
    const Vector3f centre = shapeMatrix.MultiplyPoint3(Vector3f(m_Offset.x, m_Offset.y, 0.0f));
    const Vector3f scale = GetTransformPtr()->GetLossyScale();
    const float largest = std::fabs(scale.x) > std::fabs(scale.y) ? std::fabs(scale.x) : std::fabs(scale.y);
    float radius = m_Radius * largest;
    radius = Physics2DClampStored(radius > 0.0001f ? radius : 0.0001f, 0.0001f, 1000000.0f, 0.0001f);
    physics2d::b2CircleShape* circle = NewCircleShape();
    circle->m_p.Set(centre.x, centre.y);
    circle->m_radius = radius;
    shapes.push_back(circle);
    return true;
}
