// BoxCollider2D: a box of the stored size around the offset, optionally with rounded edges.
#pragma once
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ColliderTilingExtension.h"

inline constexpr SInt32 kBoxCollider2DClassID = 61;

class BoxCollider2D : public Collider2D, public ColliderTilingExtension
{
    KOVRA_DECLARE_OBJECT(BoxCollider2D, Collider2D)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    void CheckConsistency() override;
    void ResetToDefaults() override;
    int GetCompositeUsage() const override { return 1; }
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix) override;
    void OnSetPolygon2D(const Polygon2D& polygon) override;
    void OnTilingChanged() override { RecreateShapes(nullptr); }

    const Vector2f& GetSize() const { return m_Size; }
    // Changes of at most 1e-5 are ignored; components below 0.0001 become 0.0001.
    void SetSize(const Vector2f& size);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferTiling(transfer);
        transfer.SetVersion(2);
        // Version 1 kept the offset as the box's centre.
        if constexpr (TransferFunction::IsSafeRead())
        {
            if (transfer.IsStoredVersionAtMost(1))
                transfer.Transfer(m_Offset, "m_Center");
        }
        transfer.Transfer(m_Size, "m_Size", 0x200000);
        transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    }

private:
    Vector2f m_Size = Vector2f(1.0f, 1.0f);
    float m_EdgeRadius = 0.0f;
};
