// The solver's process-wide settings, their application from the engine's settings record, the
// solver's allocation entry points and the 3x3 matrix solves the joints use.
#include "Modules/Physics2D/solver/b2Settings.h"

#include <atomic>

#include "Modules/Physics2D/solver/b2Math.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

namespace physics2d
{
float b2_polygonRadius = 0.01f;
float b2_velocityThreshold = 1.0f;
float b2_maxLinearCorrection = 0.2f;
float b2_maxAngularCorrection = 8.0f / 180.0f * b2_pi;
float b2_maxTranslation = 100.0f;
float b2_maxTranslationSquared = 10000.0f;
// The settings' default of 360 degrees per step. A larger start-up value (9000 degrees) would let
// a body spin through many turns in one step before the settings load; nothing needs that.
float b2_maxRotation = 2.0f * b2_pi;
float b2_maxRotationSquared = (2.0f * b2_pi) * (2.0f * b2_pi);
float b2_baumgarte = 0.2f;
float b2_toiBaumgarte = 0.75f;
float b2_timeToSleep = 0.5f;
float b2_linearSleepTolerance = 0.01f;
float b2_angularSleepTolerance = 2.0f / 180.0f * b2_pi;
b2JobOptions b2_jobOptions;

namespace
{
std::atomic<long long> s_b2AllocCalls{0};

float SolverSettings_Clamp(const char* name, float value, float low, float high)
{
    if (!b2IsValid(value) || value < low || value > high)
    {
        float clamped = !b2IsValid(value) ? (value > 0.0f ? high : low) : b2Clamp(value, low, high);
        if (value != value)
            clamped = low;
        LOG_WARNING("2D physics setting %s = %g is out of range [%g, %g]; using %g", name, (double)value,
                    (double)low, (double)high, (double)clamped);
        return clamped;
    }
    return value;
}

int SolverSettings_ClampCount(int value)
{
    return value < 1 ? 1 : (value > 1000000 ? 1000000 : value);
}
} // namespace

void b2ApplySolverSettings(const b2SolverSettings& s)
{
    const float kLow = 0.0001f, kHigh = 1000000.0f, kDegToRad = 0.017453292f;
    b2_polygonRadius = SolverSettings_Clamp("defaultContactOffset", s.defaultContactOffset, kLow, 1.0f);
    b2_velocityThreshold = SolverSettings_Clamp("velocityThreshold", s.velocityThreshold, kLow, kHigh);
    b2_maxLinearCorrection = SolverSettings_Clamp("maxLinearCorrection", s.maxLinearCorrection, kLow, kHigh);
    b2_maxAngularCorrection =
        SolverSettings_Clamp("maxAngularCorrection", s.maxAngularCorrectionDegrees, kLow, kHigh) * kDegToRad;
    b2_maxTranslation = SolverSettings_Clamp("maxTranslationSpeed", s.maxTranslationSpeed, kLow, kHigh);
    b2_maxTranslationSquared = b2_maxTranslation * b2_maxTranslation;
    b2_maxRotation =
        SolverSettings_Clamp("maxRotationSpeed", s.maxRotationSpeedDegrees, kLow, kHigh) * kDegToRad;
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = SolverSettings_Clamp("baumgarteScale", s.baumgarteScale, kLow, kHigh);
    b2_toiBaumgarte =
        SolverSettings_Clamp("baumgarteTimeOfImpactScale", s.baumgarteTimeOfImpactScale, kLow, kHigh);
    b2_timeToSleep = SolverSettings_Clamp("timeToSleep", s.timeToSleep, kLow, kHigh);
    b2_linearSleepTolerance =
        SolverSettings_Clamp("linearSleepTolerance", s.linearSleepTolerance, kLow, kHigh);
    b2_angularSleepTolerance =
        SolverSettings_Clamp("angularSleepTolerance", s.angularSleepToleranceDegrees, kLow, kHigh) *
        kDegToRad;
    b2JobOptions o = s.jobOptions;
    int* counts[] = {&o.m_InterpolationPosesPerJob,     &o.m_NewContactsPerJob,
                     &o.m_CollideContactsPerJob,        &o.m_ClearFlagsPerJob,
                     &o.m_ClearBodyForcesPerJob,        &o.m_SyncDiscreteFixturesPerJob,
                     &o.m_SyncContinuousFixturesPerJob, &o.m_FindNearestContactsPerJob,
                     &o.m_UpdateTriggerContactsPerJob,  &o.m_IslandSolverCostThreshold,
                     &o.m_IslandSolverBodyCostScale,    &o.m_IslandSolverContactCostScale,
                     &o.m_IslandSolverJointCostScale,   &o.m_IslandSolverBodiesPerJob,
                     &o.m_IslandSolverContactsPerJob};
    for (int* c : counts)
        *c = SolverSettings_ClampCount(*c);
    b2_jobOptions = o;
}

void* b2Alloc(size_t size, MemLabelId label)
{
    if (label.identifier != kMemTempAlloc.identifier && label.identifier != kMemTempJobAlloc.identifier)
        s_b2AllocCalls.fetch_add(1, std::memory_order_relaxed);
    return AllocateMemory(size, 16, label, 0, __FILE__, __LINE__);
}

void b2Free(void* memory, MemLabelId label)
{
    FreeMemory(memory, label, __FILE__, __LINE__);
}

long long b2GetAllocCallCount()
{
    return s_b2AllocCalls.load(std::memory_order_relaxed);
}

b2Vec3 b2Mat33::Solve33(const b2Vec3& b) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    return b2Vec3(det * b2Dot(b, b2Cross(ey, ez)), det * b2Dot(ex, b2Cross(b, ez)),
                  det * b2Dot(ex, b2Cross(ey, b)));
}

b2Vec2 b2Mat33::Solve22(const b2Vec2& b) const
{
    float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void b2Mat33::GetInverse22(b2Mat33* M) const
{
    float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    M->ex = b2Vec3(det * d, -det * c, 0.0f);
    M->ey = b2Vec3(-det * b, det * a, 0.0f);
    M->ez = b2Vec3(0.0f, 0.0f, 0.0f);
}

void b2Mat33::GetSymInverse33(b2Mat33* M) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    float a22 = ey.y, a23 = ez.y;
    float a33 = ez.z;
    M->ex.x = det * (a22 * a33 - a23 * a23);
    M->ex.y = det * (a13 * a23 - a12 * a33);
    M->ex.z = det * (a12 * a23 - a13 * a22);
    M->ey.x = M->ex.y;
    M->ey.y = det * (a11 * a33 - a13 * a13);
    M->ey.z = det * (a13 * a12 - a11 * a23);
    M->ez.x = M->ex.z;
    M->ez.y = M->ey.z;
    M->ez.z = det * (a11 * a22 - a12 * a12);
}
} // namespace physics2d
