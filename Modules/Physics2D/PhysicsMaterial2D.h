// PhysicsMaterial2D: the friction and bounciness an asset hands to the fixtures of the colliders
// that use it. Nothing changes a material at run time; colliders read it when they build fixtures.
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

inline constexpr SInt32 kPhysicsMaterial2DClassID = 62;

class PhysicsMaterial2D : public NamedObject
{
    KOVRA_DECLARE_OBJECT(PhysicsMaterial2D, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Friction, "friction");
        transfer.Transfer(m_Bounciness, "bounciness");
    }

    void CheckConsistency() override;
    void ResetToDefaults() override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }

private:
    float m_Friction = kDefaultFriction;
    float m_Bounciness = kDefaultBounciness;
};
