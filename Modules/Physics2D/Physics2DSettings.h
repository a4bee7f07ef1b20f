// Physics2DSettings: the project-wide 2D physics settings (global manager slot kPhysics2DSettings).
// Gravity, the solver tuning values, the job options of the parallel step, the query and callback
// switches and the layer collision matrix. Loading validates every value and writes the solver's
// process-wide settings; values read where they are used (iterations, switches, the matrix) take
// effect at their next use.
#pragma once
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/solver/b2Settings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

inline constexpr SInt32 kPhysics2DSettingsClassID = 19;

// The job options as stored: the solver's record with its stored name and layout.
struct PhysicsJobOptions2D : physics2d::b2JobOptions
{
    static const char* GetTypeString() { return "PhysicsJobOptions2D"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(useMultithreading, "useMultithreading");
        transfer.Transfer(useConsistencySorting, "useConsistencySorting");
        transfer.Align();
        transfer.Transfer(m_InterpolationPosesPerJob, "m_InterpolationPosesPerJob");
        transfer.Transfer(m_NewContactsPerJob, "m_NewContactsPerJob");
        transfer.Transfer(m_CollideContactsPerJob, "m_CollideContactsPerJob");
        transfer.Transfer(m_ClearFlagsPerJob, "m_ClearFlagsPerJob");
        transfer.Transfer(m_ClearBodyForcesPerJob, "m_ClearBodyForcesPerJob");
        transfer.Transfer(m_SyncDiscreteFixturesPerJob, "m_SyncDiscreteFixturesPerJob");
        transfer.Transfer(m_SyncContinuousFixturesPerJob, "m_SyncContinuousFixturesPerJob");
        transfer.Transfer(m_FindNearestContactsPerJob, "m_FindNearestContactsPerJob");
        transfer.Transfer(m_UpdateTriggerContactsPerJob, "m_UpdateTriggerContactsPerJob");
        transfer.Transfer(m_IslandSolverCostThreshold, "m_IslandSolverCostThreshold");
        transfer.Transfer(m_IslandSolverBodyCostScale, "m_IslandSolverBodyCostScale");
        transfer.Transfer(m_IslandSolverContactCostScale, "m_IslandSolverContactCostScale");
        transfer.Transfer(m_IslandSolverJointCostScale, "m_IslandSolverJointCostScale");
        transfer.Transfer(m_IslandSolverBodiesPerJob, "m_IslandSolverBodiesPerJob");
        transfer.Transfer(m_IslandSolverContactsPerJob, "m_IslandSolverContactsPerJob");
    }

    // Every count to [1, 1000000].
    void Clamp();
};

class Physics2DSettings : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(Physics2DSettings, GlobalGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    static constexpr int kLayerCount = 32;

    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);

    // Registers the renames of older stored fields; called once at start-up, before any load.
    static void InitializeClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Validates, installs the settings in their manager slot and writes the solver settings.
    void AwakeWithMode(int mode) override;
    void CheckConsistency() override;
    // Every field to its default, then the solver settings written from them.
    void ResetToDefaults() override;

    // True when layers layer1 and layer2 do not collide. Layers outside 0..31 log an error and
    // answer false.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    // The 32 masks, symmetric once the settings are consistent.
    const dynamic_array<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void SetLayerCollisionMatrix(const UInt32* masks, int count);

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity) { m_Gravity = gravity; }
    PhysicsMaterial2D* GetDefaultMaterial() const { return m_DefaultMaterial; }
    int GetVelocityIterations() const { return m_VelocityIterations; }
    int GetPositionIterations() const { return m_PositionIterations; }
    // Stored as given; the next CheckConsistency raises values below 1.
    void SetVelocityIterations(int count) { m_VelocityIterations = count; }
    void SetPositionIterations(int count) { m_PositionIterations = count; }
    const physics2d::b2SolverSettings& GetSolverSettings() const { return m_Solver; }
    physics2d::b2SolverSettings& GetSolverSettingsForEdit() { return m_Solver; }
    const PhysicsJobOptions2D& GetJobOptions() const { return m_JobOptions; }
    PhysicsJobOptions2D& GetJobOptionsForEdit() { return m_JobOptions; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    bool GetCallbacksOnDisable() const { return m_CallbacksOnDisable; }
    void SetCallbacksOnDisable(bool value) { m_CallbacksOnDisable = value; }
    bool GetReuseCollisionCallbacks() const { return m_ReuseCollisionCallbacks; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }

    // Writes the solver's process-wide settings from these values (with the job options).
    void ApplySolverSettings() const;

private:
    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int m_VelocityIterations = 8;
    int m_PositionIterations = 3;
    // Fields 5-15 of the stored layout; angles in degrees, as stored.
    physics2d::b2SolverSettings m_Solver;
    PhysicsJobOptions2D m_JobOptions;
    bool m_AutoSimulation = true;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_CallbacksOnDisable = true;
    bool m_ReuseCollisionCallbacks = false;
    bool m_AutoSyncTransforms = false;
    dynamic_array<UInt32> m_LayerCollisionMatrix;
};

template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_Solver.velocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_Solver.maxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_Solver.maxAngularCorrectionDegrees, "m_MaxAngularCorrection");
    transfer.Transfer(m_Solver.maxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_Solver.maxRotationSpeedDegrees, "m_MaxRotationSpeed");
    transfer.Transfer(m_Solver.baumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_Solver.baumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_Solver.timeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_Solver.linearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_Solver.angularSleepToleranceDegrees, "m_AngularSleepTolerance");
    transfer.Transfer(m_Solver.defaultContactOffset, "m_DefaultContactOffset");
    transfer.Transfer(m_JobOptions, "m_JobOptions");
    transfer.Align();
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
    transfer.Transfer(m_ReuseCollisionCallbacks, "m_ReuseCollisionCallbacks");
    // Data from before the field existed synchronised transforms automatically.
    if constexpr (TransferFunction::IsSafeRead())
    {
        if (transfer.IsStoredVersionAtMost(3))
            m_AutoSyncTransforms = true;
    }
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}

// Null before the settings are loaded.
Physics2DSettings* GetPhysics2DSettingsPtr();
