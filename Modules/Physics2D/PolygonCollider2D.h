// PolygonCollider2D: closed paths tessellated (odd winding rule) into convex pieces of at most eight
// vertices; a path inside another makes a hole.
#pragma once
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ColliderTilingExtension.h"
#include "Runtime/Core/Math/Polygon2D.h"

inline constexpr SInt32 kPolygonCollider2DClassID = 60;

class PolygonCollider2D : public Collider2D, public ColliderTilingExtension
{
    KOVRA_DECLARE_OBJECT(PolygonCollider2D, Collider2D)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    PolygonCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    static void InitializeClass();
    void CheckConsistency() override;
    void ResetToDefaults() override;
    int GetCompositeUsage() const override { return 2; }
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix) override;
    void OnSetPolygon2D(const Polygon2D& polygon) override;
    void OnTilingChanged() override { RecreateShapes(nullptr); }

    const Polygon2D& GetPolygon() const { return m_Points; }
    // An empty array changes nothing; otherwise the polygon becomes one path of the points.
    void SetPoints(const Vector2f* points, size_t count);
    // A copy of path 0; empty without paths.
    dynamic_array<Vector2f> GetPoints() const { return GetPath(0); }
    // An empty array changes nothing; a bad index is logged and changes nothing.
    void SetPath(size_t index, const Vector2f* points, size_t count);
    // A copy of the path; empty for an index outside the paths.
    dynamic_array<Vector2f> GetPath(size_t index) const;
    size_t GetPathCount() const { return m_Points.GetPathCount(); }
    void SetPathCount(size_t count);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferTiling(transfer);
        transfer.Transfer(m_Points, "m_Points");
    }

private:
    // Steps 3 to 6 of the build: paths into the body's frame, tessellation, solver polygons.
    bool TessellatePaths(const Polygon2D& paths, Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix);

    Polygon2D m_Points;
};
