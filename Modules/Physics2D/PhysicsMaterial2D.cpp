// The 2D physics material: its stored values and their ranges.
#include "Modules/Physics2D/PhysicsMaterial2D.h"

#include "Modules/Physics2D/Internal/Physics2DClamp.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT_IN(PhysicsMaterial2D, PhysicsMaterial2D, "", "Physics2D", kPhysicsMaterial2DClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(PhysicsMaterial2D)

namespace
{
struct PhysicsMaterial2D_Registration
{
    PhysicsMaterial2D_Registration() { RegisterNativeType(PhysicsMaterial2D::s_Type); }
};
PhysicsMaterial2D_Registration s_PhysicsMaterial2DRegistration;
} // namespace

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = Physics2DClampStored(m_Friction, 0.0f, 100000.0f, kDefaultFriction);
    m_Bounciness = Physics2DClampStored(m_Bounciness, 0.0f, 100000.0f, kDefaultBounciness);
}

void PhysicsMaterial2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}
