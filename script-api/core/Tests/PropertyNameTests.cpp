// Property names hash their text with the standard CRC-32 (reference values from zlib); the
// profiler's script heap figures come from the runtime's collector.
#include <gtest/gtest.h>

#include "script-api/core/PropertyName.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

TEST(PropertyName, IdIsTheCrc32OfTheTextAsciiUnitsOrUtf8Bytes)
{
    struct Case
    {
        const char* utf8; // null: a null string
        int32_t id;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"_MainTex", 1835697097},
        {"a", -390611389},
        {"\xC3\xA9", 235179326}, // U+00E9 hashes its two UTF-8 bytes, not the single unit's low byte
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8 ? c.utf8 : "<null>");
        EXPECT_EQ(kovraengine::PropertyName::FromString(c.utf8 ? aotrun::StringNew(c.utf8) : nullptr).id, c.id);
    }
    EXPECT_EQ(kovraengine::PropertyName::FromInt(-5).id, -5);
    const kovraengine::PropertyName name{7};
    EXPECT_TRUE(name.Equals(aotrun::BoxOf(kovraengine::PropertyName{7})));
    EXPECT_FALSE(name.Equals(aotrun::BoxOf(int32_t(7))));
}

TEST(PropertyName, TextShowsTheId)
{
    const struct
    {
        int32_t id;
        const char* text;
    } cases[] = {{0, "PropertyName(0)"}, {1835697097, "PropertyName(1835697097)"}, {-390611389, "PropertyName(-390611389)"}};
    for (const auto& c : cases)
        EXPECT_EQ(CoreTest_Utf8(kovraengine::PropertyName::FromInt(c.id).ToString()), c.text);
}

TEST(Profiler, ScriptHeapFiguresComeFromTheCollector)
{
    using kovraengine::Profiling::Profiler;
    aotrun::New<aotrun::Object>(); // something is allocated
    const int64_t used = Profiler::GetScriptUsedSizeLong();
    EXPECT_GT(used, 0);
    EXPECT_GE(Profiler::GetScriptHeapSizeLong(), used);
    EXPECT_EQ(Profiler::GetAllocatedMemoryForGraphicsDriver(), 0);
    EXPECT_GE(Profiler::GetTotalReservedMemoryLong(), Profiler::GetTotalUnusedReservedMemoryLong());
}
