// EdgeCollider2D: an open chain of edges through the stored points.
#pragma once
#include "Modules/Physics2D/Collider2D.h"

inline constexpr SInt32 kEdgeCollider2DClassID = 68;

class EdgeCollider2D : public Collider2D
{
    KOVRA_DECLARE_OBJECT(EdgeCollider2D, Collider2D)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    EdgeCollider2D(MemLabelId label, ObjectCreationMode mode);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    int GetCompositeUsage() const override { return 0; }
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix) override;
    void OnSetPolygon2D(const Polygon2D& polygon) override;

    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }
    // Fewer than two points: false, nothing changes. Non-finite points are stored as (0, 0).
    bool SetPoints(const Vector2f* points, size_t count);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
        transfer.Transfer(m_Points, "m_Points");
    }

private:
    float m_EdgeRadius = 0.0f;
    dynamic_array<Vector2f> m_Points;
};
