// The time-based objects a coroutine may yield. WaitForSeconds keeps its seconds as its first field,
// where the engine's coroutine scheduler reads them. A real-time wait starts at its first test and
// goes idle again (-1) when it reports the end, so one object can be yielded again.
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "script-api/core/Coroutine.h"

namespace kovraengine
{
class WaitForEndOfFrame : public YieldInstruction
{
    AOTRUN_CLASS(WaitForEndOfFrame, YieldInstruction)
};

class WaitForFixedUpdate : public YieldInstruction
{
    AOTRUN_CLASS(WaitForFixedUpdate, YieldInstruction)
};

class WaitForSeconds : public YieldInstruction
{
    AOTRUN_CLASS(WaitForSeconds, YieldInstruction)
    WaitForSeconds() = default;
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
    float m_Seconds = 0.0f;
    void Ctor(float seconds) { m_Seconds = seconds; }
};

class WaitForSecondsRealtime : public WaitConditionInstruction
{
    AOTRUN_CLASS(WaitForSecondsRealtime, WaitConditionInstruction)
    WaitForSecondsRealtime() = default;
    explicit WaitForSecondsRealtime(float time) : m_WaitTime(time) {}
    float m_WaitTime = 0.0f;
    float m_WaitUntilTime = -1.0f;
    void Ctor(float time);
    float get_waitTime() { return m_WaitTime; }
    void set_waitTime(float value) { m_WaitTime = value; }
    bool get_keepWaiting() override;
};

class WaitUntil : public WaitConditionInstruction
{
    AOTRUN_CLASS(WaitUntil, WaitConditionInstruction)
    class Predicate : public aotrun::DelegateOf<bool()>
    {
        AOTRUN_CLASS(Predicate, aotrun::MulticastDelegate)
    };
    WaitUntil() = default;
    explicit WaitUntil(Predicate* predicate) : m_Predicate(predicate) {}
    Predicate* m_Predicate = nullptr;
    bool get_keepWaiting() override; // a null predicate raises NullReferenceException
};
} // namespace kovraengine
