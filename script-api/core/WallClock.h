// KovraEngine.WallClock: the local time of day, and the Unix epoch as a moment scripts count from.
#pragma once
#include "kits/aotrun/ClassLibrary/DateTime.h"

namespace kovraengine
{
class WallClock : public aotrun::Object
{
    AOTRUN_CLASS(WallClock, aotrun::Object)
    static aotrun::DateTime s_Epoch; // 1970-01-01 00:00:00 UTC
    static void StaticCtor();
    static aotrun::DateTime GetNow();
};
} // namespace kovraengine
