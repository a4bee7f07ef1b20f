#include "script-api/core/YieldInstructions.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/Time.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(WaitForEndOfFrame, kCoreModuleAssembly, "KovraEngine", "WaitForEndOfFrame")
void WaitForEndOfFrame::Describe(aotrun::ClassBuilder<WaitForEndOfFrame>&) {}

AOTRUN_REGISTER_CLASS(WaitForFixedUpdate, kCoreModuleAssembly, "KovraEngine", "WaitForFixedUpdate")
void WaitForFixedUpdate::Describe(aotrun::ClassBuilder<WaitForFixedUpdate>&) {}

AOTRUN_REGISTER_CLASS(WaitForSeconds, kCoreModuleAssembly, "KovraEngine", "WaitForSeconds")
void WaitForSeconds::Describe(aotrun::ClassBuilder<WaitForSeconds>& builder)
{
    builder.Field("m_Seconds", &WaitForSeconds::m_Seconds);
    builder.Constructor<&WaitForSeconds::Ctor>();
}

AOTRUN_REGISTER_CLASS(WaitForSecondsRealtime, kCoreModuleAssembly, "KovraEngine", "WaitForSecondsRealtime")
void WaitForSecondsRealtime::Describe(aotrun::ClassBuilder<WaitForSecondsRealtime>& builder)
{
    builder.Field("<waitTime>k__BackingField", &WaitForSecondsRealtime::m_WaitTime, aotrun::kFieldPrivate);
    builder.Field("m_WaitUntilTime", &WaitForSecondsRealtime::m_WaitUntilTime, aotrun::kFieldPrivate);
    builder.Constructor<&WaitForSecondsRealtime::Ctor>();
    builder.Method<&WaitForSecondsRealtime::get_waitTime>("get_waitTime");
    builder.Method<&WaitForSecondsRealtime::set_waitTime>("set_waitTime");
    builder.Method<&WaitForSecondsRealtime::get_keepWaiting>("get_keepWaiting");
}

void WaitForSecondsRealtime::Ctor(float time)
{
    m_WaitUntilTime = -1.0f;
    m_WaitTime = time;
}

bool WaitForSecondsRealtime::get_keepWaiting()
{
    if (m_WaitUntilTime < 0.0f)
        m_WaitUntilTime = Time::get_realtimeSinceStartup() + m_WaitTime;
    const bool waiting = Time::get_realtimeSinceStartup() < m_WaitUntilTime;
    if (!waiting)
        m_WaitUntilTime = -1.0f;
    return waiting;
}

AOTRUN_REGISTER_CLASS(WaitUntil::Predicate, kCoreModuleAssembly, "KovraEngine", "Predicate")
void WaitUntil::Predicate::Describe(aotrun::ClassBuilder<Predicate>& builder)
{
    builder.NestedIn<WaitUntil>();
}

AOTRUN_REGISTER_CLASS(WaitUntil, kCoreModuleAssembly, "KovraEngine", "WaitUntil")
void WaitUntil::Describe(aotrun::ClassBuilder<WaitUntil>& builder)
{
    builder.Field("m_Predicate", &WaitUntil::m_Predicate, aotrun::kFieldPrivate);
    builder.Method<&WaitUntil::get_keepWaiting>("get_keepWaiting");
}

bool WaitUntil::get_keepWaiting()
{
    if (m_Predicate == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException", "Object reference not set to an instance of an object.");
    return !m_Predicate->Invoke();
}
} // namespace kovraengine
