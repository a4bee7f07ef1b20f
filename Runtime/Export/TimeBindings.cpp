// Native halves of KovraEngine.Time: reads and settings of the time manager. Before the time manager
// exists every read answers 0 and every setting is dropped.
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
template <class R>
R TimeBindings_Read(R (*read)(const TimeManager&))
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? read(*time) : R(0);
}

float Time_Get_Custom_PropTime()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return float(t.GetCurTime()); });
}
float Time_Get_Custom_PropDeltaTime()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return t.GetDeltaTime(); });
}
float Time_Get_Custom_PropUnscaledTime()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return float(t.GetUnscaledTime()); });
}
float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return t.GetUnscaledDeltaTime(); });
}
float Time_Get_Custom_PropFixedDeltaTime()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return t.GetFixedDeltaTime(); });
}
float Time_Get_Custom_PropSmoothDeltaTime()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return t.GetSmoothDeltaTime(); });
}
float Time_Get_Custom_PropMaximumParticleDeltaTime()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return t.GetMaximumParticleDeltaTime(); });
}
float Time_Get_Custom_PropTimeScale()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return t.GetTimeScale(); });
}
SInt32 Time_Get_Custom_PropFrameCount()
{
    return TimeBindings_Read<SInt32>([](const TimeManager& t) { return t.GetFrameCount(); });
}
float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return TimeBindings_Read<float>([](const TimeManager& t) { return float(t.GetRealtimeSinceStartup()); });
}

void Time_Set_Custom_PropFixedDeltaTime(float value)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetFixedDeltaTime(value);
}
void Time_Set_Custom_PropTimeScale(float value)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetTimeScale(value);
}

} // namespace

void RegisterTimeBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.Time::get_time", reinterpret_cast<const void*>(&Time_Get_Custom_PropTime)},
        {"KovraEngine.Time::get_deltaTime", reinterpret_cast<const void*>(&Time_Get_Custom_PropDeltaTime)},
        {"KovraEngine.Time::get_unscaledTime", reinterpret_cast<const void*>(&Time_Get_Custom_PropUnscaledTime)},
        {"KovraEngine.Time::get_unscaledDeltaTime",
         reinterpret_cast<const void*>(&Time_Get_Custom_PropUnscaledDeltaTime)},
        {"KovraEngine.Time::get_fixedDeltaTime", reinterpret_cast<const void*>(&Time_Get_Custom_PropFixedDeltaTime)},
        {"KovraEngine.Time::set_fixedDeltaTime", reinterpret_cast<const void*>(&Time_Set_Custom_PropFixedDeltaTime)},
        {"KovraEngine.Time::get_smoothDeltaTime", reinterpret_cast<const void*>(&Time_Get_Custom_PropSmoothDeltaTime)},
        {"KovraEngine.Time::get_maximumParticleDeltaTime",
         reinterpret_cast<const void*>(&Time_Get_Custom_PropMaximumParticleDeltaTime)},
        {"KovraEngine.Time::get_timeScale", reinterpret_cast<const void*>(&Time_Get_Custom_PropTimeScale)},
        {"KovraEngine.Time::set_timeScale", reinterpret_cast<const void*>(&Time_Set_Custom_PropTimeScale)},
        {"KovraEngine.Time::get_frameCount", reinterpret_cast<const void*>(&Time_Get_Custom_PropFrameCount)},
        {"KovraEngine.Time::get_realtimeSinceStartup",
         reinterpret_cast<const void*>(&Time_Get_Custom_PropRealtimeSinceStartup)},
    };
    RegisterInternalCallEntries(entries);
}
