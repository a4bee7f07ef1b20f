// The polygon collider: its paths, and their tessellation into convex solver polygons.
#include "Modules/Physics2D/PolygonCollider2D.h"

#include <cmath>

#include "Modules/Physics2D/Internal/Physics2DGeometry.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(PolygonCollider2D, PolygonCollider2D, "", "Physics2D", kPolygonCollider2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(PolygonCollider2D)

namespace
{
struct PolygonCollider2D_Registration
{
    PolygonCollider2D_Registration() { RegisterNativeType(PolygonCollider2D::s_Type); }
};
PolygonCollider2D_Registration s_PolygonCollider2DRegistration;

constexpr float kPolygonCollider2DWeld = 6.25e-6f; // 0.0025 squared
} // namespace

void PolygonCollider2D::InitializeClass()
{
    RegisterFieldNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Points.Sanitise();
}

void PolygonCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    Reset();
    m_Points.Clear();
}

void PolygonCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count == 0)
        return;
    m_Points.SetPoints(points, count);
    m_Points.Sanitise();
    RecreateShapes(nullptr);
}

void PolygonCollider2D::SetPath(size_t index, const Vector2f* points, size_t count)
{
    if (points == nullptr || count == 0)
        return;
    if (!m_Points.SetPath(index, points, count))
        return;
    m_Points.Sanitise();
    RecreateShapes(nullptr);
}

dynamic_array<Vector2f> PolygonCollider2D::GetPath(size_t index) const
{
    dynamic_array<Vector2f> copy(kMemDynamicArray);
    if (index < m_Points.GetPathCount())
        copy = m_Points.GetPath(index);
    return copy;
}

void PolygonCollider2D::SetPathCount(size_t count)
{
    m_Points.SetPathCount(count);
    m_Points.Sanitise();
    RecreateShapes(nullptr);
}

void PolygonCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    const Polygon2D::Path& path = polygon.GetPath(0);
    if (path.empty())
        return;
    m_Points.SetPath(0, path.data(), path.size());
    m_Points.Sanitise();
    RecreateShapes(nullptr);
}

bool PolygonCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix)
{
    if (!IsActive())
        return false;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() <= 2)
    {
        SetShapeStatus(Collider2DShapeStatus::NoShape);
        return false;
    }
    if (!IsAutoTilingActive())
        return TessellatePaths(m_Points, shapes, shapeMatrix);

    // A tiled sprite's outline is the union of its overlapping tiles; the stored paths stay as
    // they are. (The tile generator itself is not part of this build: the stored paths are united.)
    Physics2DPathList paths(kMemTempAlloc);
    for (size_t i = 0; i < m_Points.GetPathCount(); ++i)
    {
        Physics2DPath path(kMemTempAlloc);
        path = m_Points.GetPath(i);
        paths.push_back(path);
    }
    Physics2DPathList united(kMemTempAlloc);
    if (!Physics2DUnitePaths(paths, 1.415, united))
    {
        SetShapeStatus(Collider2DShapeStatus::NoShape);
        return false;
    }
    Polygon2D outline;
    outline.SetPathCount(united.size());
    for (size_t i = 0; i < united.size(); ++i)
        outline.SetPath(i, united[i].data(), united[i].size());
    return TessellatePaths(outline, shapes, shapeMatrix);
}

bool PolygonCollider2D::TessellatePaths(const Polygon2D& paths, Collider2DShapeList& shapes,
                                        const Matrix4x4f& shapeMatrix)
{
    Physics2DPathList contours(kMemTempAlloc);
    for (size_t i = 0; i < paths.GetPathCount(); ++i)
    {
        const Polygon2D::Path& path = paths.GetPath(i);
        if (path.size() < 3)
            continue;
        Physics2DPath contour(kMemTempAlloc);
        bool dropped = false;
        for (const Vector2f& point : path)
        {
            Vector3f p =
                shapeMatrix.MultiplyPoint3(Vector3f(point.x + m_Offset.x, point.y + m_Offset.y, 0.0f));
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
                !(p.x * p.x + p.y * p.y + p.z * p.z <= 1e12f))
            {
                dropped = true; // one point far out drops the whole path
                break;
            }
            if (std::fabs(p.x) < 1.1920929e-6f)
                p.x = 0.0f;
            if (std::fabs(p.y) < 1.1920929e-6f)
                p.y = 0.0f;
            if (!contour.empty())
            {
                const Vector2f d = Vector2f(p.x, p.y) - contour.back();
                if (d.x * d.x + d.y * d.y < kPolygonCollider2DWeld)
                    continue;
            }
            contour.push_back(Vector2f(p.x, p.y));
        }
        if (!dropped && contour.size() >= 3)
            contours.push_back(contour);
    }
    if (contours.empty())
        return false;
    Physics2DPathList pieces(kMemTempAlloc);
    if (!Physics2DTessellateContours(contours, physics2d::b2_maxPolygonVertices, pieces))
        return false;

    bool made = false;
    for (const Physics2DPath& piece : pieces)
    {
        Vector2f merged[physics2d::b2_maxPolygonVertices];
        int count = 0;
        for (const Vector2f& v : piece)
        {
            if (count > 0)
            {
                const Vector2f d = v - merged[count - 1];
                if (d.x * d.x + d.y * d.y < kPolygonCollider2DWeld)
                    continue;
            }
            if (count < physics2d::b2_maxPolygonVertices)
                merged[count++] = v;
        }
        if (count >= 3 && Physics2DConvexPolygonCheck(merged, count, kPolygonCollider2DWeld))
        {
            physics2d::b2Vec2 vertices[physics2d::b2_maxPolygonVertices];
            for (int i = 0; i < count; ++i)
                vertices[i].Set(merged[i].x, merged[i].y);
            physics2d::b2PolygonShape* polygon = NewPolygonShape();
            polygon->Set(vertices, count);
            shapes.push_back(polygon);
            made = true;
        }
        else
        {
            SetShapeStatus(Collider2DShapeStatus::SomePiecesDropped);
        }
    }
    return made;
}
