// CircleCollider2D: one circle around the offset, its radius scaled by the larger of the Transform's
// absolute lossy x and y scale.
#pragma once
#include "Modules/Physics2D/Collider2D.h"

inline constexpr SInt32 kCircleCollider2DClassID = 58;

class CircleCollider2D : public Collider2D
{
    KOVRA_DECLARE_OBJECT(CircleCollider2D, Collider2D)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    CircleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    void CheckConsistency() override;
    void ResetToDefaults() override;
    int GetCompositeUsage() const override { return 0; }
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix) override;

    float GetRadius() const { return m_Radius; }
    // Changes smaller than 1e-6 are ignored; the radius is kept in [0.0001, 1000000].
    void SetRadius(float radius);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        // Version 1 kept the offset as the circle's centre.
        if constexpr (TransferFunction::IsSafeRead())
        {
            if (transfer.IsStoredVersionAtMost(1))
                transfer.Transfer(m_Offset, "m_Center");
        }
        transfer.Transfer(m_Radius, "m_Radius");
    }

private:
    float m_Radius = 0.5f;
};
