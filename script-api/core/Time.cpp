#include "script-api/core/Time.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_CLASS(kovraengine::Time, kovraengine::kCoreModuleAssembly, "KovraEngine", "Time")
void kovraengine::Time::Describe(aotrun::ClassBuilder<Time>& builder)
{
    builder.Method<&Time::get_time>("get_time");
    builder.Method<&Time::get_deltaTime>("get_deltaTime");
    builder.Method<&Time::get_unscaledTime>("get_unscaledTime");
    builder.Method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime");
    builder.Method<&Time::get_fixedDeltaTime>("get_fixedDeltaTime");
    builder.Method<&Time::set_fixedDeltaTime>("set_fixedDeltaTime");
    builder.Method<&Time::get_smoothDeltaTime>("get_smoothDeltaTime");
    builder.Method<&Time::get_maximumParticleDeltaTime>("get_maximumParticleDeltaTime");
    builder.Method<&Time::get_timeScale>("get_timeScale");
    builder.Method<&Time::set_timeScale>("set_timeScale");
    builder.Method<&Time::get_frameCount>("get_frameCount");
    builder.Method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup");
}

#define KOVRA_TIME_GETTER(Type, Name)                                                                        \
    Type kovraengine::Time::Name()                                                                           \
    {                                                                                                        \
        return KOVRA_ICALL(Type (*)(), "KovraEngine.Time::" #Name "()")();                                   \
    }
#define KOVRA_TIME_SETTER(Name)                                                                              \
    void kovraengine::Time::Name(float value)                                                                \
    {                                                                                                        \
        KOVRA_ICALL(void (*)(float), "KovraEngine.Time::" #Name "(System.Single)")(value);                   \
    }

KOVRA_TIME_GETTER(float, get_time)
KOVRA_TIME_GETTER(float, get_deltaTime)
KOVRA_TIME_GETTER(float, get_unscaledTime)
KOVRA_TIME_GETTER(float, get_unscaledDeltaTime)
KOVRA_TIME_GETTER(float, get_fixedDeltaTime)
KOVRA_TIME_SETTER(set_fixedDeltaTime)
KOVRA_TIME_GETTER(float, get_smoothDeltaTime)
KOVRA_TIME_GETTER(float, get_maximumParticleDeltaTime)
KOVRA_TIME_GETTER(float, get_timeScale)
KOVRA_TIME_SETTER(set_timeScale)
KOVRA_TIME_GETTER(int32_t, get_frameCount)
KOVRA_TIME_GETTER(float, get_realtimeSinceStartup)

#undef KOVRA_TIME_GETTER
#undef KOVRA_TIME_SETTER
