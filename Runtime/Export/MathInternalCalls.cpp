// Native halves of the math internal calls. The formulas are those the script API promises (its
// Euler order, thresholds and fallbacks); they are written here over the engine's math types where
// the engine has no function with exactly that contract.
#include "Runtime/Export/MathInternalCalls.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Random/GlobalRandom.h"
#include "Runtime/Core/Random/Rand.h"
#include "Runtime/Export/InternalCallRegistry.h"

#include <cmath>

namespace
{
constexpr float kMathCallsSmallLength = 1e-5f;
constexpr float kMathCallsTwoPi = 6.2831855f;

float MathCalls_Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// The unit vector perpendicular to a unit normal that OrthoNormalize falls back to.
Vector3f MathCalls_Perpendicular(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float length = std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z, n.y) / length;
    }
    const float length = std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y, n.x, 0.0f) / length;
}

// The quaternion divided by its length; the identity below 0.00001.
Quaternionf MathCalls_NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(SqrMagnitude(q));
    if (length < kMathCallsSmallLength)
        return Quaternionf::Identity();
    return q * (1.0f / length);
}

// --- Mathf ------------------------------------------------------------------------------------------
int32_t MathCalls_NextPowerOfTwo(int32_t value)
{
    uint32_t v = uint32_t(value) - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return int32_t(v + 1u);
}

// --- Matrix4x4 ----------------------------------------------------------------------------------------
void MathCalls_TRS(const Vector3f* translation, const Quaternionf* rotation, const Vector3f* scale,
                   Matrix4x4f* outMatrix)
{
    outMatrix->SetTRS(*translation, *rotation, *scale);
}

void MathCalls_GetLossyScale(const Matrix4x4f* matrix, Vector3f* outScale)
{
    Vector3f scale(Magnitude(matrix->GetAxisX()), Magnitude(matrix->GetAxisY()), Magnitude(matrix->GetAxisZ()));
    const Matrix3x3f block(matrix->GetAxisX(), matrix->GetAxisY(), matrix->GetAxisZ());
    if (block.GetDeterminant() < 0.0f)
        scale.x = -scale.x;
    *outScale = scale;
}

// --- Vector3 ------------------------------------------------------------------------------------------
void MathCalls_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    const float normalLength = Magnitude(*normal);
    if (normalLength > kMathCallsSmallLength)
        *normal = *normal / normalLength;
    else
        *normal = Vector3f(1.0f, 0.0f, 0.0f);
    *tangent = *tangent - *normal * Dot(*normal, *tangent);
    const float tangentLength = Magnitude(*tangent);
    if (tangentLength < kMathCallsSmallLength)
        *tangent = MathCalls_Perpendicular(*normal);
    else
        *tangent = *tangent / tangentLength;
}

Vector3f MathCalls_MoveTowardsPoint(const Vector3f& current, const Vector3f& target, float maxDistanceDelta)
{
    const Vector3f difference = target - current;
    const float distance = Magnitude(difference);
    if (distance <= maxDistanceDelta)
        return target;
    if (distance <= kMathCallsSmallLength)
        return current;
    return current + difference / distance * maxDistanceDelta;
}

float MathCalls_MoveTowardsScalar(float current, float target, float maxDelta)
{
    const float difference = target - current;
    if (std::fabs(difference) <= maxDelta)
        return target;
    return difference >= 0.0f ? current + maxDelta : current - maxDelta;
}

void MathCalls_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                             float maxMagnitudeDelta, Vector3f* outResult)
{
    const float currentLength = Magnitude(*current);
    const float targetLength = Magnitude(*target);
    if (!(currentLength > kMathCallsSmallLength) || !(targetLength > kMathCallsSmallLength))
    {
        *outResult = MathCalls_MoveTowardsPoint(*current, *target, maxMagnitudeDelta);
        return;
    }
    const Vector3f u = *current / currentLength;
    const Vector3f v = *target / targetLength;
    const float c = Dot(u, v);
    if (c > 0.99999f)
    {
        *outResult = MathCalls_MoveTowardsPoint(*current, *target, maxMagnitudeDelta);
        return;
    }
    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        axis = MathCalls_Perpendicular(u);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = Normalize(Cross(u, v));
        angle = std::fmin(std::acos(c), maxRadiansDelta);
    }
    const Vector3f direction = RotateVectorByQuat(AxisAngleToQuaternion(axis, angle), u);
    *outResult = direction * MathCalls_MoveTowardsScalar(currentLength, targetLength, maxMagnitudeDelta);
}

// --- Quaternion -------------------------------------------------------------------------------------
// Rotation about Z first, then X, then Y: qY * qX * qZ.
void MathCalls_FromEulerRad(const Vector3f* euler, Quaternionf* outRotation)
{
    const Quaternionf qX(std::sin(euler->x * 0.5f), 0.0f, 0.0f, std::cos(euler->x * 0.5f));
    const Quaternionf qY(0.0f, std::sin(euler->y * 0.5f), 0.0f, std::cos(euler->y * 0.5f));
    const Quaternionf qZ(0.0f, 0.0f, std::sin(euler->z * 0.5f), std::cos(euler->z * 0.5f));
    *outRotation = (qY * qX) * qZ;
}

void MathCalls_ToEulerRad(const Quaternionf* rotation, Vector3f* outEuler)
{
    const Quaternionf q = MathCalls_NormalizeOrIdentity(*rotation);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float j = y * z - x * w;
    const float twoJ = std::fmax(-1.0f, std::fmin(1.0f, 2.0f * j));
    Vector3f euler;
    euler.x = -std::asin(twoJ);
    if (std::fabs(j) < 0.499999f)
    {
        euler.y = std::atan2(2.0f * (x * z + y * w), w * w + z * z - x * x - y * y);
        euler.z = std::atan2(2.0f * (x * y + z * w), w * w + y * y - z * z - x * x);
    }
    else
    {
        // Near a quarter turn about x only the sum of the y and z turns is defined: z takes 0.
        const float a = x * y + z * w;
        const float b = y * z + x * w;
        const float c = x * w - y * z;
        const float d = x * y - z * w;
        euler.y = std::atan2(a * b + c * d, c * b - a * d);
        euler.z = 0.0f;
    }
    *outEuler = euler;
}

void MathCalls_ToAxisAngleRad(const Quaternionf* rotation, Vector3f* outAxis, float* outAngle)
{
    Quaternionf q = *rotation;
    const float length = std::sqrt(SqrMagnitude(q));
    if (length < kMathCallsSmallLength)
        q = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    else
        q = q * (1.0f / length);
    const float w = std::fmax(-1.0f, std::fmin(1.0f, q.w));
    *outAngle = 2.0f * std::acos(w);
    if (std::fabs(*outAngle) <= 0.000001f)
    {
        *outAxis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    const float inverseSin = 1.0f / std::sqrt(1.0f - w * w);
    *outAxis = Vector3f(q.x, q.y, q.z) * inverseSin;
}

void MathCalls_AngleAxis(float angleDegrees, const Vector3f* axis, Quaternionf* outRotation)
{
    const float d = Magnitude(*axis);
    if (!(d > 0.000001f))
    {
        *outRotation = Quaternionf::Identity();
        return;
    }
    const float half = angleDegrees / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const float s = std::sin(half) / d;
    *outRotation = Quaternionf(axis->x * s, axis->y * s, axis->z * s, std::cos(half));
}

void MathCalls_Inverse(const Quaternionf* rotation, Quaternionf* outRotation)
{
    *outRotation = Conjugate(*rotation);
}

void MathCalls_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* outRotation)
{
    *outRotation = Quaternionf::Slerp(*a, *b, t);
}

void MathCalls_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* outRotation)
{
    *outRotation = Quaternionf::Slerp(*a, *b, MathCalls_Clamp01(t));
}

void MathCalls_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* outRotation)
{
    t = MathCalls_Clamp01(t);
    const Quaternionf target = Dot(*a, *b) < 0.0f ? -*b : *b;
    const Quaternionf blend = *a + (target - *a) * t;
    *outRotation = blend * (1.0f / std::sqrt(SqrMagnitude(blend)));
}

Quaternionf MathCalls_FromTo(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < kMathCallsSmallLength || toLength < kMathCallsSmallLength)
        return Quaternionf::Identity();
    const Vector3f u = from / fromLength;
    const Vector3f v = to / toLength;
    const float dot = Dot(u, v);
    if (dot > 0.999999f)
        return Quaternionf::Identity();
    if (dot < -0.999999f)
        return AxisAngleToQuaternion(MathCalls_Perpendicular(u), 3.1415927f);
    return AxisAngleToQuaternion(Normalize(Cross(u, v)), std::acos(dot));
}

void MathCalls_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* outRotation)
{
    *outRotation = MathCalls_FromTo(*from, *to);
}

void MathCalls_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* outRotation)
{
    const float forwardLength = Magnitude(*forward);
    if (!(forwardLength > kMathCallsSmallLength))
    {
        LOG_INFO("Look rotation viewing vector is zero");
        *outRotation = Quaternionf::Identity();
        return;
    }
    Quaternionf frame;
    if (LookRotationToQuaternion(*forward, *up, &frame))
        *outRotation = frame;
    else
        *outRotation = MathCalls_FromTo(Vector3f(0.0f, 0.0f, 1.0f), *forward / forwardLength);
}

// --- Bounds -------------------------------------------------------------------------------------------
bool MathCalls_BoundsContains(const AABB* bounds, const Vector3f* point)
{
    const Vector3f min = bounds->GetMin();
    const Vector3f max = bounds->GetMax();
    return point->x >= min.x && point->x <= max.x && point->y >= min.y && point->y <= max.y && point->z >= min.z &&
           point->z <= max.z;
}

void MathCalls_BoundsClosestPoint(const AABB* bounds, const Vector3f* point, Vector3f* outPoint)
{
    const Vector3f min = bounds->GetMin();
    const Vector3f max = bounds->GetMax();
    *outPoint = Vector3f(std::fmin(std::fmax(point->x, min.x), max.x), std::fmin(std::fmax(point->y, min.y), max.y),
                         std::fmin(std::fmax(point->z, min.z), max.z));
}

// --- Random -------------------------------------------------------------------------------------------
// One generator for all scripts, on the main thread. It starts from the system's random seed;
// scripts reseed it through set_seed / InitState.
Rand& MathCalls_Random()
{
    static Rand s_random = []
    {
        uint32_t seed[4] = {};
        SeedGlobalRandom(seed);
        return Rand(seed[0]);
    }();
    return s_random;
}

int32_t MathCalls_GetSeed()
{
    return int32_t(MathCalls_Random().x);
}
void MathCalls_SetSeed(int32_t seed)
{
    MathCalls_Random().SetSeed(uint32_t(seed));
}
float MathCalls_GetValue()
{
    return MathCalls_Random().GetFloat();
}
float MathCalls_RangeFloat(float min, float max)
{
    const float u = MathCalls_Random().GetFloat();
    return u * min + (1.0f - u) * max;
}
int32_t MathCalls_RangeInt(int32_t min, int32_t max)
{
    return MathCalls_Random().RangeInt(min, max);
}
void MathCalls_InsideUnitSphere(Vector3f* outPoint)
{
    Rand& random = MathCalls_Random();
    const float u1 = random.GetFloat();
    const float u2 = random.GetFloat();
    const float u3 = random.GetFloat();
    const float c = 1.0f - 2.0f * u1;
    const float phi = u2 * 0.0f + (1.0f - u2) * kMathCallsTwoPi;
    const float r = std::pow(u3, 0.33333334f);
    const float s = std::sqrt(1.0f - c * c);
    *outPoint = Vector3f(s * std::cos(phi) * r, s * std::sin(phi) * r, c * r);
}
void MathCalls_RandomUnitCircle(Vector2f* outPoint)
{
    Rand& random = MathCalls_Random();
    const float u1 = random.GetFloat();
    const float u2 = random.GetFloat();
    const float phi = (1.0f - u1) * kMathCallsTwoPi;
    const float r = std::sqrt(1.0f - u2);
    *outPoint = Vector2f(std::cos(phi) * r, std::sin(phi) * r);
}

struct MathCalls_Entry
{
    const char* name;
    const void* function;
};
} // namespace

ScriptRandomState GetScriptRandomState()
{
    const Rand& random = MathCalls_Random();
    return ScriptRandomState{random.x, random.y, random.z, random.w};
}

void RegisterMathInternalCalls()
{
    static const MathCalls_Entry kEntries[] = {
        {"KovraEngine.Mathf::NextPowerOfTwo", reinterpret_cast<const void*>(&MathCalls_NextPowerOfTwo)},
        {"KovraEngine.Matrix4x4::TRS_Injected", reinterpret_cast<const void*>(&MathCalls_TRS)},
        {"KovraEngine.Matrix4x4::GetLossyScale_Injected", reinterpret_cast<const void*>(&MathCalls_GetLossyScale)},
        {"KovraEngine.Vector3::OrthoNormalize2", reinterpret_cast<const void*>(&MathCalls_OrthoNormalize2)},
        {"KovraEngine.Vector3::RotateTowards_Injected", reinterpret_cast<const void*>(&MathCalls_RotateTowards)},
        {"KovraEngine.Quaternion::Internal_FromEulerRad_Injected",
         reinterpret_cast<const void*>(&MathCalls_FromEulerRad)},
        {"KovraEngine.Quaternion::Internal_ToEulerRad_Injected", reinterpret_cast<const void*>(&MathCalls_ToEulerRad)},
        {"KovraEngine.Quaternion::Internal_ToAxisAngleRad_Injected",
         reinterpret_cast<const void*>(&MathCalls_ToAxisAngleRad)},
        {"KovraEngine.Quaternion::AngleAxis_Injected", reinterpret_cast<const void*>(&MathCalls_AngleAxis)},
        {"KovraEngine.Quaternion::Inverse_Injected", reinterpret_cast<const void*>(&MathCalls_Inverse)},
        {"KovraEngine.Quaternion::Slerp_Injected", reinterpret_cast<const void*>(&MathCalls_Slerp)},
        {"KovraEngine.Quaternion::SlerpUnclamped_Injected", reinterpret_cast<const void*>(&MathCalls_SlerpUnclamped)},
        {"KovraEngine.Quaternion::Lerp_Injected", reinterpret_cast<const void*>(&MathCalls_Lerp)},
        {"KovraEngine.Quaternion::FromToRotation_Injected", reinterpret_cast<const void*>(&MathCalls_FromToRotation)},
        {"KovraEngine.Quaternion::LookRotation_Injected", reinterpret_cast<const void*>(&MathCalls_LookRotation)},
        {"KovraEngine.Bounds::Contains_Injected", reinterpret_cast<const void*>(&MathCalls_BoundsContains)},
        {"KovraEngine.Bounds::ClosestPoint_Injected", reinterpret_cast<const void*>(&MathCalls_BoundsClosestPoint)},
        {"KovraEngine.Random::get_seed", reinterpret_cast<const void*>(&MathCalls_GetSeed)},
        {"KovraEngine.Random::set_seed", reinterpret_cast<const void*>(&MathCalls_SetSeed)},
        {"KovraEngine.Random::InitState", reinterpret_cast<const void*>(&MathCalls_SetSeed)},
        {"KovraEngine.Random::get_value", reinterpret_cast<const void*>(&MathCalls_GetValue)},
        {"KovraEngine.Random::Range", reinterpret_cast<const void*>(&MathCalls_RangeFloat)},
        {"KovraEngine.Random::RandomRangeInt", reinterpret_cast<const void*>(&MathCalls_RangeInt)},
        {"KovraEngine.Random::get_insideUnitSphere_Injected", reinterpret_cast<const void*>(&MathCalls_InsideUnitSphere)},
        {"KovraEngine.Random::GetRandomUnitCircle", reinterpret_cast<const void*>(&MathCalls_RandomUnitCircle)},
    };
    for (const MathCalls_Entry& entry : kEntries)
        RegisterInternalCall(entry.name, entry.function);
}
