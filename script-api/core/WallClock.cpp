#include "script-api/core/WallClock.h"

#include "script-api/core/CoreModule.h"

namespace kovraengine
{
aotrun::DateTime WallClock::s_Epoch;

AOTRUN_REGISTER_CLASS(WallClock, kCoreModuleAssembly, "KovraEngine", "WallClock")
void WallClock::Describe(aotrun::ClassBuilder<WallClock>& builder)
{
    builder.StaticField("s_Epoch", &WallClock::s_Epoch);
    builder.StaticConstructor(&WallClock::StaticCtor);
    builder.Method<&WallClock::GetNow>("GetNow");
}

void WallClock::StaticCtor()
{
    s_Epoch = aotrun::DateTime::FromDate(1970, 1, 1, 0, 0, 0, aotrun::DateTimeKind::Utc);
}

aotrun::DateTime WallClock::GetNow()
{
    return aotrun::DateTime::get_Now();
}
} // namespace kovraengine
