// Solver constants and the process-wide solver settings. The fixed constants are compile-time; the
// b2_* globals are written together from the project's 2D physics settings whenever they load or
// change, and hold the initial values below until then. Everything a world allocates goes through
// b2Alloc/b2Free so the memory manager accounts it under a label, and so tests can count calls.
// The whole solver lives in namespace physics2d so its b2 names never meet another library's.
#pragma once
#include <cstddef>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace physics2d
{
inline constexpr float b2_pi = 3.14159265359f;
inline constexpr float b2_maxFloat = 3.402823466e+38f;
inline constexpr float b2_epsilon = 1.1920929e-7f;

inline constexpr float b2_linearSlop = 0.005f;
inline constexpr float b2_angularSlop = 2.0f / 180.0f * b2_pi;
inline constexpr int b2_maxSubSteps = 8;
inline constexpr int b2_maxTOIContacts = 32;
inline constexpr int b2_maxPolygonVertices = 8;
inline constexpr int b2_maxManifoldPoints = 2;
inline constexpr float b2_aabbExtension = 0.1f;
inline constexpr float b2_aabbMultiplier = 2.0f;

// Per-job item counts and switches of the job-parallel step; every int is at least 1.
struct b2JobOptions
{
    bool useMultithreading = false;
    bool useConsistencySorting = false;
    int m_InterpolationPosesPerJob = 100;
    int m_NewContactsPerJob = 30;
    int m_CollideContactsPerJob = 100;
    int m_ClearFlagsPerJob = 200;
    int m_ClearBodyForcesPerJob = 200;
    int m_SyncDiscreteFixturesPerJob = 50;
    int m_SyncContinuousFixturesPerJob = 50;
    int m_FindNearestContactsPerJob = 100;
    int m_UpdateTriggerContactsPerJob = 100;
    int m_IslandSolverCostThreshold = 100;
    int m_IslandSolverBodyCostScale = 1;
    int m_IslandSolverContactCostScale = 10;
    int m_IslandSolverJointCostScale = 10;
    int m_IslandSolverBodiesPerJob = 50;
    int m_IslandSolverContactsPerJob = 50;
};

extern float b2_polygonRadius;
extern float b2_velocityThreshold;
extern float b2_maxLinearCorrection;
extern float b2_maxAngularCorrection;
extern float b2_maxTranslation;
extern float b2_maxTranslationSquared;
extern float b2_maxRotation;
extern float b2_maxRotationSquared;
extern float b2_baumgarte;
extern float b2_toiBaumgarte;
extern float b2_timeToSleep;
extern float b2_linearSleepTolerance;
extern float b2_angularSleepTolerance;
extern b2JobOptions b2_jobOptions;

// The settings record the engine applies; angles in degrees, as the settings store them.
struct b2SolverSettings
{
    float defaultContactOffset = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrectionDegrees = 8.0f;
    float maxTranslationSpeed = 100.0f;     // per step
    float maxRotationSpeedDegrees = 360.0f; // per step
    float baumgarteScale = 0.2f;
    float baumgarteTimeOfImpactScale = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepToleranceDegrees = 2.0f;
    b2JobOptions jobOptions;
};

// Writes every global from the settings (degrees converted, squares recomputed). Values that are
// not finite or out of the settings' ranges are clamped with a logged warning, so a bad settings
// file cannot make the solver divide by zero or run with NaN limits.
void b2ApplySolverSettings(const b2SolverSettings& settings);

// Memory of the solver. b2Alloc never returns null (out of memory is the manager's fatal report).
void* b2Alloc(size_t size, MemLabelId label);
void b2Free(void* memory, MemLabelId label);
// Number of b2Alloc calls made by this process: tests use it to prove a warm step allocates nothing.
long long b2GetAllocCallCount();

inline bool b2IsValid(float x)
{
    return x - x == 0.0f; // false for NaN and both infinities
}
} // namespace physics2d
