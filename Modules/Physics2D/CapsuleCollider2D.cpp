// The capsule collider: its size and direction, and its one capsule shape.
#include "Modules/Physics2D/CapsuleCollider2D.h"

#include <cmath>

#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(CapsuleCollider2D, CapsuleCollider2D, "", "Physics2D", kCapsuleCollider2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(CapsuleCollider2D)

namespace
{
struct CapsuleCollider2D_Registration
{
    CapsuleCollider2D_Registration() { RegisterNativeType(CapsuleCollider2D::s_Type); }
};
CapsuleCollider2D_Registration s_CapsuleCollider2DRegistration;

// Length and direction of a segment; the direction stays unnormalised when the length is tiny.
float CapsuleCollider2D_Axis(const Vector3f& from, const Vector3f& to, Vector2f& outDirection)
{
    outDirection = Vector2f(to.x - from.x, to.y - from.y);
    const float length = std::sqrt(outDirection.x * outDirection.x + outDirection.y * outDirection.y);
    if (length >= 1.1920929e-7f)
        outDirection = outDirection * (1.0f / length);
    return length;
}
} // namespace

void CapsuleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Size = Physics2DSanitiseSize(m_Size, Vector2f(1.0f, 1.0f));
    if (m_Direction != 0 && m_Direction != 1)
        m_Direction = 0;
}

void CapsuleCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector2f(0.5f, 1.0f);
    m_Direction = 0;
}

void CapsuleCollider2D::SetSize(const Vector2f& size)
{
    if (Physics2DApplySize(m_Size, size))
        RecreateShapes(nullptr);
}

void CapsuleCollider2D::SetDirection(CapsuleDirection2D direction)
{
    const int value = direction == CapsuleDirection2D::Horizontal ? 1 : 0;
    if (value == m_Direction)
        return;
    m_Direction = value;
    RecreateShapes(nullptr);
}

bool CapsuleCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix)
{
    if (!IsActive())
        return false;
    const Vector2f h = m_Size * 0.5f;
    const Vector3f left = shapeMatrix.MultiplyPoint3(Vector3f(m_Offset.x - h.x, m_Offset.y, 0.0f));
    const Vector3f right = shapeMatrix.MultiplyPoint3(Vector3f(m_Offset.x + h.x, m_Offset.y, 0.0f));
    const Vector3f bottom = shapeMatrix.MultiplyPoint3(Vector3f(m_Offset.x, m_Offset.y - h.y, 0.0f));
    const Vector3f top = shapeMatrix.MultiplyPoint3(Vector3f(m_Offset.x, m_Offset.y + h.y, 0.0f));
    Vector2f u, v;
    const float w = CapsuleCollider2D_Axis(left, right, u);
    const float hgt = CapsuleCollider2D_Axis(bottom, top, v);
    Vector2f c1, c2;
    float radius;
    if (m_Direction == 1)
    {
        radius = hgt * 0.5f;
        const float inset = w > hgt ? hgt * 0.5f : (w - 0.0001f) * 0.5f;
        c1 = Vector2f(left.x, left.y) + u * inset;
        c2 = Vector2f(right.x, right.y) - u * inset;
    }
    else
    {
        radius = w * 0.5f;
        const float inset = w < hgt ? w * 0.5f : (hgt - 0.0001f) * 0.5f;
        c1 = Vector2f(bottom.x, bottom.y) + v * inset;
        c2 = Vector2f(top.x, top.y) - v * inset;
    }
    if (!(radius * radius >= 6.25e-6f))
    {
        SetShapeStatus(Collider2DShapeStatus::NoShape);
        return false;
    }
    physics2d::b2CapsuleShape* capsule = NewCapsuleShape();
    capsule->Set(physics2d::b2Vec2(c1.x, c1.y), physics2d::b2Vec2(c2.x, c2.y), radius);
    shapes.push_back(capsule);
    return true;
}
