// The entry points that need no running engine: the rendering-interface list, the preferred frame
// rate without settings, and the pause calls before the runtime starts.
#include <gtest/gtest.h>

#include "Runtime/Player/PlayerSettings.h"
#include "platform/ios/PlayerEntryPoints.h"

namespace
{
TEST(PlayerEntryPointsTest, RenderingInterfacesFollowTheBuildsDeviceTypes)
{
    struct Case
    {
        std::vector<int> types;
        int capacity;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{16, 11}, 3, {4, 3}},
        {{21}, 3, {2}},
        {{}, 3, {2}},
        {{8, 21, 16, 11}, 3, {2, 4}}, // only the first three entries are walked
        {{11, 16}, 1, {3}},
        {{11}, 0, {}},
        {{11}, -1, {}},
    };
    for (const Case& c : cases)
    {
        int out[4] = {-1, -1, -1, -1};
        const int count = KovraListRenderingAPIsFor(c.types.data(), static_cast<int>(c.types.size()), c.capacity, out);
        EXPECT_EQ(std::vector<int>(out, out + count), c.expected);
        for (int i = count; i < 4; ++i)
            EXPECT_EQ(out[i], -1) << "written past the count";
    }
}

TEST(PlayerEntryPointsTest, RenderingInterfacesComeFromTheLoadedBuildSettings)
{
    int out[4] = {};
    ASSERT_EQ(GetBuildSettingsPtr(), nullptr);
    ASSERT_EQ(KovraListRenderingAPIs(4, out), 1);
    EXPECT_EQ(out[0], 2) << "without build settings the build targets OpenGL ES 2";
    BuildSettings* build = CreateObjectFromCode<BuildSettings>(kMemManager);
    build->graphicsDeviceTypes.push_back(11);
    build->graphicsDeviceTypes.push_back(16);
    ASSERT_EQ(KovraListRenderingAPIs(4, out), 2);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    DeleteObject(build);
}

TEST(PlayerEntryPointsTest, PreferredFrameRateIsThirtyWithoutATarget)
{
    EXPECT_EQ(KovraPreferredFrameRate(), 30);
}

TEST(PlayerEntryPointsTest, PauseCallsBeforeTheRuntimeStartsAreIgnoredWithALine)
{
    testing::internal::CaptureStdout();
    EXPECT_TRUE(KovraIsPaused());
    KovraPause(1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "KovraIsPaused called while kovra runtime is not inited, ignoring.\n"
                   "KovraPause called while kovra runtime is not inited, ignoring.\n");
}

TEST(PlayerEntryPointsTest, LaunchTimeCountsFromTheFirstCall)
{
    EXPECT_EQ(KovraRecordLaunchTime(), 0.0);
    EXPECT_GE(KovraRecordLaunchTime(), 0.0);
}
} // namespace
