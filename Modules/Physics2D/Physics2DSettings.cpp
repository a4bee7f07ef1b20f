// The project's 2D physics settings: defaults, the load-time clamps, the layer matrix and the
// hand-over of the solver values.
#include "Modules/Physics2D/Physics2DSettings.h"

#include "Modules/Physics2D/Internal/Physics2DClamp.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(Physics2DSettings, kPhysics2DSettingsClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(Physics2DSettings)

namespace
{
struct Physics2DSettings_Registration
{
    Physics2DSettings_Registration() { RegisterNativeType(Physics2DSettings::s_Type); }
};
Physics2DSettings_Registration s_Physics2DSettingsRegistration;
} // namespace

namespace
{
constexpr float kPhysics2DSettings_Low = 0.0001f;
constexpr float kPhysics2DSettings_High = 1000000.0f;
const Vector2f kPhysics2DSettings_DefaultGravity(0.0f, -9.81f);

bool Physics2DSettings_IsFinite(float value)
{
    return value - value == 0.0f;
}
} // namespace

void PhysicsJobOptions2D::Clamp()
{
    int* counts[] = {&m_InterpolationPosesPerJob,     &m_NewContactsPerJob,
                     &m_CollideContactsPerJob,        &m_ClearFlagsPerJob,
                     &m_ClearBodyForcesPerJob,        &m_SyncDiscreteFixturesPerJob,
                     &m_SyncContinuousFixturesPerJob, &m_FindNearestContactsPerJob,
                     &m_UpdateTriggerContactsPerJob,  &m_IslandSolverCostThreshold,
                     &m_IslandSolverBodyCostScale,    &m_IslandSolverContactCostScale,
                     &m_IslandSolverJointCostScale,   &m_IslandSolverBodiesPerJob,
                     &m_IslandSolverContactsPerJob};
    for (int* count : counts)
        *count = Physics2DClampStoredCount(*count, 1, 1000000);
}

Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(kPhysics2DSettings_DefaultGravity)
{
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::InitializeClass()
{
    RegisterFieldNameConversion("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterFieldNameConversion("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterFieldNameConversion("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
}

void Physics2DSettings::AwakeWithMode(int mode)
{
    Super::AwakeWithMode(mode);
    CheckConsistency();
    SetManager(kPhysics2DSettings, this);
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->SetGravity(m_Gravity);
    ApplySolverSettings();
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_JobOptions.Clamp();
    m_VelocityIterations = m_VelocityIterations < 1 ? 1 : m_VelocityIterations;
    m_PositionIterations = m_PositionIterations < 1 ? 1 : m_PositionIterations;

    const physics2d::b2SolverSettings defaults;
    const struct
    {
        float* value;
        float high;
        float fallback;
    } floats[] = {
        {&m_Solver.velocityThreshold, kPhysics2DSettings_High, defaults.velocityThreshold},
        {&m_Solver.maxLinearCorrection, kPhysics2DSettings_High, defaults.maxLinearCorrection},
        {&m_Solver.maxAngularCorrectionDegrees, kPhysics2DSettings_High, defaults.maxAngularCorrectionDegrees},
        {&m_Solver.maxTranslationSpeed, kPhysics2DSettings_High, defaults.maxTranslationSpeed},
        {&m_Solver.maxRotationSpeedDegrees, kPhysics2DSettings_High, defaults.maxRotationSpeedDegrees},
        {&m_Solver.baumgarteScale, kPhysics2DSettings_High, defaults.baumgarteScale},
        {&m_Solver.baumgarteTimeOfImpactScale, kPhysics2DSettings_High, defaults.baumgarteTimeOfImpactScale},
        {&m_Solver.timeToSleep, kPhysics2DSettings_High, defaults.timeToSleep},
        {&m_Solver.linearSleepTolerance, kPhysics2DSettings_High, defaults.linearSleepTolerance},
        {&m_Solver.angularSleepToleranceDegrees, kPhysics2DSettings_High, defaults.angularSleepToleranceDegrees},
        {&m_Solver.defaultContactOffset, 1.0f, defaults.defaultContactOffset},
    };
    for (const auto& f : floats)
        *f.value = Physics2DClampStored(*f.value, kPhysics2DSettings_Low, f.high, f.fallback);

    // A non-finite gravity would turn every dynamic body's position into NaN on the first step.
    if (!Physics2DSettings_IsFinite(m_Gravity.x) || !Physics2DSettings_IsFinite(m_Gravity.y))
    {
        LOG_WARNING("2D physics gravity (%g, %g) is not finite; using (0, -9.81)", (double)m_Gravity.x,
                    (double)m_Gravity.y);
        m_Gravity = kPhysics2DSettings_DefaultGravity;
    }

    SetLayerCollisionMatrix(m_LayerCollisionMatrix.data(), static_cast<int>(m_LayerCollisionMatrix.size()));
}

void Physics2DSettings::SetLayerCollisionMatrix(const UInt32* masks, int count)
{
    // Readers index entry a for any layer a in 0..31: a short matrix from data must not leave them
    // reading past its end, so missing entries collide with everything.
    UInt32 full[kLayerCount];
    for (int a = 0; a < kLayerCount; ++a)
        full[a] = masks != nullptr && a < count ? masks[a] : 0xFFFFFFFFu;

    // The filter asks about (a, b) with a the first fixture's layer, and which fixture comes first
    // depends on contact creation order. An asymmetric matrix would make the same two layers collide
    // or not by chance; a pair collides only when both entries agree.
    bool asymmetric = false;
    for (int a = 0; a < kLayerCount; ++a)
    {
        for (int b = a + 1; b < kLayerCount; ++b)
        {
            const bool ab = (full[a] >> b) & 1u;
            const bool ba = (full[b] >> a) & 1u;
            if (ab != ba)
            {
                asymmetric = true;
                full[a] &= ~(1u << b);
                full[b] &= ~(1u << a);
            }
        }
    }
    if (asymmetric)
        LOG_WARNING("2D physics layer collision matrix is not symmetric; a layer pair ignored in either "
                    "direction is ignored in both");
    if (count != kLayerCount && masks != nullptr)
        LOG_WARNING("2D physics layer collision matrix has %d entries instead of %d", count, kLayerCount);

    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    for (int a = 0; a < kLayerCount; ++a)
        m_LayerCollisionMatrix[a] = full[a];
}

void Physics2DSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Gravity = kPhysics2DSettings_DefaultGravity;
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_Solver = physics2d::b2SolverSettings();
    m_JobOptions = PhysicsJobOptions2D();
    m_AutoSimulation = true;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_CallbacksOnDisable = true;
    m_ReuseCollisionCallbacks = false;
    m_AutoSyncTransforms = false;
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    ApplySolverSettings();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        LOG_ERROR("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    if (static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    return ((m_LayerCollisionMatrix[layer1] >> layer2) & 1u) == 0;
}

void Physics2DSettings::ApplySolverSettings() const
{
    physics2d::b2SolverSettings settings = m_Solver;
    settings.jobOptions = m_JobOptions;
    physics2d::b2ApplySolverSettings(settings);
}

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    Object* manager = GetManagerPtr(kPhysics2DSettings);
    return manager != nullptr && manager->Is(Physics2DSettings::GetTypeStatic()) ? static_cast<Physics2DSettings*>(manager)
                                                                                  : nullptr;
}
