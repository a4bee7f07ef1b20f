// KovraEngine.Random: the engine's process-wide random generator as scripts see it. Every
// member is an internal call; the state lives in the engine.
#pragma once

#include "script-api/core/math/Vector.h"

namespace kovraengine
{
class Random : public aotrun::Object
{
    AOTRUN_CLASS(Random, aotrun::Object)
    static int32_t get_seed();
    static void set_seed(int32_t seed);
    static void InitState(int32_t seed);
    static float get_value();
    static float Range(float min, float max);
    // [min, max) for min < max, (max, min] for max < min, min without a draw when equal.
    static int32_t RangeInt(int32_t min, int32_t max);
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static Vector3 get_insideUnitSphere();
    static Vector2 get_randomPointInUnitDisc();
};
} // namespace kovraengine
