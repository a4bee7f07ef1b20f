#include "script-api/core/math/Random.h"

namespace kovraengine
{
int32_t Random::get_seed()
{
    static std::atomic<const void*> s_slot{nullptr};
    return aotrun::ResolveInternalCallCached<int32_t (*)()>(s_slot, "KovraEngine.Random::get_seed()")();
}

void Random::set_seed(int32_t seed)
{
    static std::atomic<const void*> s_slot{nullptr};
    aotrun::ResolveInternalCallCached<void (*)(int32_t)>(s_slot, "KovraEngine.Random::set_seed(System.Int32)")(seed);
}

void Random::InitState(int32_t seed)
{
    static std::atomic<const void*> s_slot{nullptr};
    aotrun::ResolveInternalCallCached<void (*)(int32_t)>(s_slot, "KovraEngine.Random::InitState(System.Int32)")(seed);
}

float Random::get_value()
{
    static std::atomic<const void*> s_slot{nullptr};
    return aotrun::ResolveInternalCallCached<float (*)()>(s_slot, "KovraEngine.Random::get_value()")();
}

float Random::Range(float min, float max)
{
    static std::atomic<const void*> s_slot{nullptr};
    return aotrun::ResolveInternalCallCached<float (*)(float, float)>(
        s_slot, "KovraEngine.Random::Range(System.Single,System.Single)")(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    static std::atomic<const void*> s_slot{nullptr};
    return aotrun::ResolveInternalCallCached<int32_t (*)(int32_t, int32_t)>(
        s_slot, "KovraEngine.Random::RandomRangeInt(System.Int32,System.Int32)")(min, max);
}

int32_t Random::RangeInt(int32_t min, int32_t max)
{
    return RandomRangeInt(min, max);
}

Vector3 Random::get_insideUnitSphere()
{
    static std::atomic<const void*> s_slot{nullptr};
    Vector3 result;
    aotrun::ResolveInternalCallCached<void (*)(Vector3*)>(
        s_slot, "KovraEngine.Random::get_insideUnitSphere_Injected(KovraEngine.Vector3&)")(&result);
    return result;
}

Vector2 Random::get_randomPointInUnitDisc()
{
    static std::atomic<const void*> s_slot{nullptr};
    Vector2 result;
    aotrun::ResolveInternalCallCached<void (*)(Vector2*)>(
        s_slot, "KovraEngine.Random::GetRandomUnitCircle(KovraEngine.Vector2&)")(&result);
    return result;
}

void Random::Describe(aotrun::ClassBuilder<Random>& builder)
{
    builder.Sealed();
    builder.Method<&Random::InitState>("InitState");
    builder.Method<&Random::get_seed>("get_seed");
    builder.Method<&Random::set_seed>("set_seed");
    builder.Method<&Random::Range>("Range");
    builder.Method<&Random::RangeInt>("Range");
    builder.Method<&Random::RandomRangeInt>("RandomRangeInt");
    builder.Method<&Random::get_value>("get_value");
    builder.Method<&Random::get_insideUnitSphere>("get_insideUnitSphere");
    builder.Method<&Random::get_randomPointInUnitDisc>("get_randomPointInUnitDisc");
}
} // namespace kovraengine
