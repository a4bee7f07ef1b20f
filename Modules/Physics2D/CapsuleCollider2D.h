// CapsuleCollider2D: a capsule fitted into the stored size, standing up or lying down.
#pragma once
#include "Modules/Physics2D/Collider2D.h"

inline constexpr SInt32 kCapsuleCollider2DClassID = 70;

enum class CapsuleDirection2D : int
{
    Vertical = 0,
    Horizontal = 1
};

class CapsuleCollider2D : public Collider2D
{
    KOVRA_DECLARE_OBJECT(CapsuleCollider2D, Collider2D)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    CapsuleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    void CheckConsistency() override;
    void ResetToDefaults() override;
    int GetCompositeUsage() const override { return 0; }
    bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    CapsuleDirection2D GetDirection() const { return static_cast<CapsuleDirection2D>(m_Direction); }
    void SetDirection(CapsuleDirection2D direction);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Size, "m_Size", 0x200000);
        transfer.Transfer(m_Direction, "m_Direction");
    }

private:
    Vector2f m_Size = Vector2f(0.5f, 1.0f);
    int m_Direction = 0;
};
