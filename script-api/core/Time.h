// KovraEngine.Time: frame time and real time, each member one internal call into the time manager.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class Time : public aotrun::Object
{
    AOTRUN_CLASS(Time, aotrun::Object)
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static void set_fixedDeltaTime(float value); // clamped to [0.0001, 10] by the engine
    static float get_smoothDeltaTime();
    static float get_maximumParticleDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float value); // a negative scale is refused with a logged error
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};
} // namespace kovraengine
