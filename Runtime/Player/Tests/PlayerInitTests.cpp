// Player start-up on a data folder written with the project's writer, its refusals of bad data,
// and the pause, focus and quit state machines on the loaded player.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"
#include "tools/sample-data/SampleData.h"

namespace
{
// The sample data holds the script runtime manager: its class is registered before the first object
// any test makes closes the type registry.
struct PlayerInitTestRegistrar
{
    PlayerInitTestRegistrar() { RegisterScriptingTypes(); }
};
PlayerInitTestRegistrar s_playerInitTestRegistrar;

class PlayerInitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_player_XXXXXX";
        m_Folder = mkdtemp(pattern);
    }
    void TearDown() override
    {
        if (ArePlayerManagersLoaded())
            PlayerCleanup();
        UninstallPlayerDataArchive();
        CleanupPersistentManager();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    // The global managers of a build with one scene, a 0.05 s fixed step and one key axis.
    void WriteGlobalManagers()
    {
        InputManager* input = CreateObjectFromCode<InputManager>(kMemManager, 0);
        dynamic_array<InputAxis> axes(kMemTempAlloc);
        InputAxis& horizontal = axes.emplace_back();
        horizontal.m_Name = "Horizontal";
        horizontal.negativeButton = "left";
        horizontal.positiveButton = "right";
        horizontal.gravity = 3.0f;
        horizontal.sensitivity = 3.0f;
        input->SetAxes(axes);
        PlayerSettings* player = CreateObjectFromCode<PlayerSettings>(kMemManager, 0);
        player->defaultScreenOrientation = kLandscapeLeft;
        player->activeColorSpace = kLinearColorSpace;
        player->colorGamuts.push_back(3);
        player->colorGamuts.push_back(0);
        player->metalFramebufferOnly = true;
        player->framebufferDepthMemorylessMode = 2;
        player->resolutionScalingMode = 1;
        BuildSettings* build = CreateObjectFromCode<BuildSettings>(kMemManager, 0);
        build->scenes.push_back(core::string("Assets/Scenes/Main.kovra"));
        build->graphicsDeviceTypes.push_back(16);
        build->graphicsDeviceTypes.push_back(11);
        build->hasLocalLightShadows = true;
        build->runtimeClassHashes.push_back({PlayerSettings::s_Type.persistentTypeID, {Hash128(7, 8)}});
        build->scriptHashes.push_back({{Hash128(1, 2)}, {Hash128(3, 4)}});
        build->scriptHashes.push_back({{Hash128(5, 6)}, {Hash128(9, 10)}});
        TimeManager* time = CreateObjectFromCode<TimeManager>(kMemManager, 0);
        time->SetFixedDeltaTime(0.05f);
        const LiveObjectFile file = {"globalgamemanagers", {{1, player}, {2, build}, {3, time}, {4, input}}};
        ASSERT_TRUE(WriteLiveObjectFiles(m_Folder, {file}));
        for (Object* o : {static_cast<Object*>(player), static_cast<Object*>(build), static_cast<Object*>(time),
                          static_cast<Object*>(input)})
            DeleteObject(o);
        ASSERT_EQ(GetPlayerSettingsPtr(), nullptr);
    }
    void Start()
    {
        WriteGlobalManagers();
        ASSERT_EQ(PlayerInitEngineNoGraphics(m_Folder.c_str()), PlayerInitResult::kSuccess);
    }
    std::string m_Folder;
};

TEST_F(PlayerInitTest, LoadsTheGlobalManagersIntoTheirEntries)
{
    EXPECT_EQ(GetActiveColorSpace(), kUnknownColorSpace);
    Start();
    const PlayerSettings* player = GetPlayerSettingsPtr();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetDefaultScreenOrientation(), kLandscapeLeft);
    EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    ASSERT_EQ(player->colorGamuts.size(), 2u);
    EXPECT_EQ(player->colorGamuts[0], 3);
    EXPECT_TRUE(player->metalFramebufferOnly);
    EXPECT_FALSE(player->hideHomeButton);
    EXPECT_EQ(player->framebufferDepthMemorylessMode, 2);
    EXPECT_EQ(player->resolutionScalingMode, 1);
    const BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->GetSceneIndex("main"), 0);
    ASSERT_EQ(build->graphicsDeviceTypes.size(), 2u);
    EXPECT_EQ(build->graphicsDeviceTypes[1], 11);
    EXPECT_TRUE(build->hasLocalLightShadows);
    EXPECT_FALSE(build->hasShadows);
    EXPECT_EQ(build->GetRuntimeClassHash(&PlayerSettings::s_Type), Hash128(7, 8));
    EXPECT_EQ(build->GetRuntimeClassHash(&BuildSettings::s_Type), Hash128()); // absent: all zero
    EXPECT_EQ(build->GetRuntimeClassHash(nullptr), Hash128());
    EXPECT_EQ(build->GetScriptHash(Hash128(5, 6)), Hash128(9, 10));
    EXPECT_EQ(build->GetScriptHash(Hash128(3, 4)), Hash128());
    EXPECT_EQ(GetRuntimeSceneManager().GetBuildScenes().GetSceneCount(), 1);
    EXPECT_EQ(GetRuntimeSceneManager().GetBuildScenes().levelPaths[0], core::string("level0"));
    ASSERT_NE(GetTimeManagerPtr(), nullptr);
    EXPECT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.05f);
}

double s_initTestClockSeconds = 0;
const TimeManagerClock s_initTestClock = {+[](void*) { return s_initTestClockSeconds; }, nullptr};

// One player-loop frame of 0.1 s on the virtual clock.
void PlayerInitTest_RunFrame()
{
    s_initTestClockSeconds += 0.1;
    ASSERT_TRUE(PlayerLoop());
}

TEST_F(PlayerInitTest, KeysReachTheAxesThroughThePlayerLoop)
{
    Start();
    ASSERT_NE(GetInputManagerPtr(), nullptr);
    ASSERT_TRUE(GetInputManager().HasAxis("Horizontal"));
    s_initTestClockSeconds = 0;
    GetTimeManager().SetClock(&s_initTestClock);
    PlayerInitTest_RunFrame();

    const int right = KeyCodeFromName("right");
    GetInputManager().ProcessKeyChange(right, true);
    PlayerInitTest_RunFrame();
    // Sensitivity 3 over the frame's 0.1 s of real time.
    EXPECT_NEAR(GetInputManager().GetAxis("Horizontal"), 0.3f, 1e-4f);
    EXPECT_TRUE(GetInputManager().GetKey(right));
    EXPECT_FALSE(GetInputManager().GetKeyDown(right)) << "the frame's end clears what lasts one frame";
    // Game time scaled to nothing: the axes still follow real time.
    GetTimeManager().SetTimeScale(0.0f);
    PlayerInitTest_RunFrame();
    EXPECT_NEAR(GetInputManager().GetAxis("Horizontal"), 0.6f, 1e-4f);

    GetInputManager().ProcessKeyChange(right, false);
    PlayerInitTest_RunFrame();
    EXPECT_NEAR(GetInputManager().GetAxis("Horizontal"), 0.3f, 1e-4f) << "gravity pulls it back";
    GetTimeManager().SetClock(nullptr);
}

TEST_F(PlayerInitTest, BadDataFailsWithAMessage)
{
    {
        ScopedLogCapture log;
        EXPECT_EQ(PlayerInitEngineNoGraphics((m_Folder + "/nowhere").c_str()), PlayerInitResult::kMissingDataFolder);
        EXPECT_TRUE(log.Contains("does not exist"));
    }
    {
        ScopedLogCapture log;
        EXPECT_EQ(PlayerInitEngineNoGraphics(m_Folder.c_str()), PlayerInitResult::kGlobalManagersFailed);
        EXPECT_TRUE(log.Contains("globalgamemanagers' is missing"));
    }
    FILE* file = fopen((m_Folder + "/globalgamemanagers").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const char garbage[] = "this is not a serialized file, just forty-odd bytes of text";
    fwrite(garbage, 1, sizeof(garbage), file);
    fclose(file);
    ScopedLogCapture log;
    EXPECT_EQ(PlayerInitEngineNoGraphics(m_Folder.c_str()), PlayerInitResult::kGlobalManagersFailed);
    EXPECT_TRUE(log.Contains("Failed to load the global managers"));
    EXPECT_FALSE(ArePlayerManagersLoaded());
}

// What the player asked of the platform layer and told the engine's listeners, in order: 'r' reset
// touches, 's' stop input back ends, 'q' the scripts' quitting hook, 'p' / 'u' the pause callbacks
// (paused / resumed), 'd' shutdown, 'x' quit, 'c' clean-up callbacks.
std::string s_initTestPlatformCalls;
const PlayerPlatformHooks s_initTestPlatformHooks = {+[] { s_initTestPlatformCalls += 'r'; },
                                                     +[] { s_initTestPlatformCalls += 's'; }};

void PlayerInitTest_PauseChanged(bool paused)
{
    s_initTestPlatformCalls += paused ? 'p' : 'u';
}
void PlayerInitTest_Shutdown()
{
    s_initTestPlatformCalls += 'd';
}
void PlayerInitTest_Quit()
{
    s_initTestPlatformCalls += 'x';
}
void PlayerInitTest_Cleanup()
{
    // The managers are still there for the clean-up listeners.
    s_initTestPlatformCalls += GetTimeManagerPtr() != nullptr ? 'c' : '!';
}

// Installs the journal's hooks and listeners for a test's duration.
struct PlayerInitTestJournal
{
    PlayerInitTestJournal()
    {
        s_initTestPlatformCalls.clear();
        SetPlayerPlatformHooks(&s_initTestPlatformHooks);
        EngineCallbacks& callbacks = GetEngineCallbacks();
        callbacks.pauseChanged.Register(&PlayerInitTest_PauseChanged);
        callbacks.playerShutdown.Register(&PlayerInitTest_Shutdown);
        callbacks.playerQuit.Register(&PlayerInitTest_Quit);
        callbacks.playerCleanup.Register(&PlayerInitTest_Cleanup);
    }
    ~PlayerInitTestJournal()
    {
        SetPlayerPlatformHooks(nullptr);
        EngineCallbacks& callbacks = GetEngineCallbacks();
        callbacks.pauseChanged.Unregister(&PlayerInitTest_PauseChanged);
        callbacks.playerShutdown.Unregister(&PlayerInitTest_Shutdown);
        callbacks.playerQuit.Unregister(&PlayerInitTest_Quit);
        callbacks.playerCleanup.Unregister(&PlayerInitTest_Cleanup);
    }
};

TEST_F(PlayerInitTest, PauseStateMachine)
{
    PlayerInitTestJournal journal;
    // Before the managers: nothing. A player shut down by an earlier test stays paused until the
    // next start, so the request names a state other than the current one.
    const PlayerPauseState before = GetPlayerPauseState();
    SetPlayerPauseState(before == kPlayerPaused ? kPlayerRunning : kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPauseState(), before);
    EXPECT_EQ(s_initTestPlatformCalls, "");
    Start();
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning); // every start begins running
    struct Step
    {
        PlayerPauseState set;
        bool apply;
        PlayerPauseState expected;
        bool timePaused;
        const char* platformCalls; // since the start
    };
    const Step steps[] = {{kPlayerPausing, true, kPlayerPausing, true, "p"},
                          {kPlayerPaused, true, kPlayerPaused, true, "p"},     // still paused to listeners
                          {kPlayerPausing, true, kPlayerPaused, true, "p"},    // pausing while paused: no change
                          {kPlayerRunning, true, kPlayerRunning, false, "pru"}, // entering running resets touches
                          {kPlayerRunning, true, kPlayerRunning, false, "pru"}, // the same state: nothing
                          {kPlayerPaused, false, kPlayerPaused, false, "pru"},  // without apply: the state only
                          {kPlayerRunning, false, kPlayerRunning, false, "prur"}};
    for (const Step& s : steps)
    {
        SetPlayerPauseState(s.set, s.apply);
        EXPECT_EQ(GetPlayerPauseState(), s.expected) << s.set;
        EXPECT_EQ(GetTimeManager().IsPaused(), s.timePaused) << s.set;
        EXPECT_EQ(s_initTestPlatformCalls, s.platformCalls) << s.set;
    }
}

int s_wantsToQuitCalls = 0;
bool s_wantsToQuitAnswer = true;
int s_quittingCalls = 0;
const PlayerQuitHooks s_initTestQuitHooks = {+[] { ++s_wantsToQuitCalls; return s_wantsToQuitAnswer; },
                                             +[] {
                                                 ++s_quittingCalls;
                                                 s_initTestPlatformCalls += 'q';
                                             }};

TEST_F(PlayerInitTest, QuitStateMachine)
{
    EXPECT_TRUE(ShutdownPlayer(false)); // before the managers: at once
    Start();
    SetPlayerQuitHooks(&s_initTestQuitHooks);
    PlayerInitTestJournal journal;
    s_wantsToQuitCalls = s_quittingCalls = 0;

    RequestQuit(3);
    CancelQuit(); // in the same frame: keeps running with code 0
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_EQ(GetQuitExitCode(), 0);

    // A script refuses: the quit is cancelled and the player runs on.
    RequestQuit(4);
    s_wantsToQuitAnswer = false;
    EXPECT_FALSE(ShutdownPlayer(false));
    EXPECT_EQ(s_wantsToQuitCalls, 1);
    EXPECT_EQ(s_quittingCalls, 0);
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_EQ(GetQuitExitCode(), 0);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_EQ(s_initTestPlatformCalls, "r") << "a cancelled quit keeps the input back ends; running again resets touches";
    s_initTestPlatformCalls.clear();

    // Forced: the handlers are not asked; the exit code stays.
    RequestQuit(5);
    EXPECT_TRUE(ShutdownPlayer(true));
    EXPECT_EQ(s_wantsToQuitCalls, 1);
    EXPECT_EQ(s_quittingCalls, 1);
    EXPECT_EQ(GetQuitExitCode(), 5);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    EXPECT_EQ(s_initTestPlatformCalls, "dqsx") << "the input back ends stop once the scripts have been told";
    s_initTestPlatformCalls.clear();
    PlayerCleanup();
    EXPECT_EQ(s_initTestPlatformCalls, "c");
    SetPlayerQuitHooks(nullptr);
}

TEST_F(PlayerInitTest, FocusAndLowMemory)
{
    static int s_lowMemoryCalls;
    s_lowMemoryCalls = 0;
    LowMemoryCallback callback = +[] { ++s_lowMemoryCalls; };
    AddLowMemoryCallback(callback);
    NotifyLowMemory();
    RemoveLowMemoryCallback(callback);
    NotifyLowMemory();
    EXPECT_EQ(s_lowMemoryCalls, 1);

    PlayerInitTestJournal journal;
    SetPlayerHasFocus(false, true); // before the managers: the state only
    EXPECT_EQ(s_initTestPlatformCalls, "");
    Start();
    struct Step
    {
        bool focused;
        bool force;
        const char* platformCalls; // since the start
    };
    const Step steps[] = {{true, false, ""},     {false, false, "r"}, // a loss drops the touches
                          {false, false, "r"},   // no change: nothing
                          {false, true, "rr"},   // forced: again
                          {true, false, "rr"},   {true, true, "rr"}}; // gaining focus keeps them
    for (const Step& s : steps)
    {
        SetPlayerHasFocus(s.focused, s.force);
        EXPECT_EQ(GetPlayerHasFocus(), s.focused);
        EXPECT_EQ(s_initTestPlatformCalls, s.platformCalls) << s.focused << s.force;
    }
}

// The sample data: one scene of game objects under a root "World".
class PlayerInitSampleDataTest : public PlayerInitTest
{
protected:
    void StartOnSampleData()
    {
        // The writer needs the classes' transfers installed, even when this test runs first.
        RegisterSampleDataTypes();
        ASSERT_TRUE(BuildSampleData(m_Folder, "", &m_Summary));
        ASSERT_EQ(PlayerInitEngineNoGraphics(m_Folder.c_str()), PlayerInitResult::kSuccess);
    }
    static size_t LiveObjectCount(const TypeDescriptor* type)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindAllObjectsOfType(type, objects, false);
        return objects.size();
    }
    void ExpectTheFirstSceneActive() const
    {
        const SceneRecord* scene = GetRuntimeSceneManager().GetActiveScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetPath(), core::string("Assets/Scenes/Sample.kovra"));
        EXPECT_EQ(LiveObjectCount(GameObject::GetTypeStatic()), size_t(m_Summary.gameObjectCount));
    }
    SampleDataSummary m_Summary;
};

TEST_F(PlayerInitSampleDataTest, LoadFirstSceneSynchronously)
{
    StartOnSampleData();
    ASSERT_TRUE(LoadFirstScene(false));
    ExpectTheFirstSceneActive();
}

TEST_F(PlayerInitSampleDataTest, LoadFirstSceneAsAnOperationTheFramesComplete)
{
    StartOnSampleData();
    LoadSceneOperation* operation = nullptr;
    ASSERT_TRUE(LoadFirstScene(true, &operation));
    ASSERT_NE(operation, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(operation->IsDone());
    operation->Release();
    ExpectTheFirstSceneActive();
}

TEST_F(PlayerInitSampleDataTest, CleanupLeavesNothingLoadedFromTheData)
{
    StartOnSampleData();
    ASSERT_TRUE(LoadFirstScene(false));
    ASSERT_NE(GetInputManagerPtr(), nullptr);
    ASSERT_GT(LiveObjectCount(GameObject::GetTypeStatic()), 0u);
    ASSERT_EQ(LiveObjectCount(PreloadData::GetTypeStatic()), 1u) << "the scene's shared assets are loaded";
    // An object made at run time is its maker's: the clean-up leaves it alone.
    PreloadData* runtimeObject = CreateObjectFromCode<PreloadData>();
    ASSERT_TRUE(ShutdownPlayer(true));
    PlayerCleanup();
    EXPECT_EQ(Object::IDToPointer(runtimeObject->GetInstanceID()), runtimeObject);
    DestroySingleObject(runtimeObject);
    EXPECT_EQ(LiveObjectCount(GameObject::GetTypeStatic()), 0u);
    EXPECT_EQ(LiveObjectCount(Transform::GetTypeStatic()), 0u);
    EXPECT_EQ(LiveObjectCount(GlobalGameManager::GetTypeStatic()), 0u);
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtr(slot), nullptr) << "slot " << slot;
    EXPECT_EQ(GetRuntimeSceneManager().GetLoadedSceneCount(), 0);
    EXPECT_FALSE(ArePlayerManagersLoaded());
    EXPECT_EQ(Object::GetLoadedObjectCount(), 0u) << "the shared assets go with the rest";
    // The player starts again on the same data after a clean-up.
    ASSERT_EQ(PlayerInitEngineNoGraphics(m_Folder.c_str()), PlayerInitResult::kSuccess);
    ASSERT_TRUE(LoadFirstScene(false));
    ExpectTheFirstSceneActive();
}

// An archive of the given text files, stored without compression.
bool PlayerInitTest_WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files)
{
    ArchiveStorageWriter writer;
    if (!writer.Open(path.c_str(), true, false) || !writer.BeginBlock(false, 0, 0, 0x20000))
        return false;
    SInt64 offset = 0;
    for (const auto& [name, text] : files)
    {
        if (!writer.AddData(text.data(), text.size()) || !writer.AddNode(name.c_str(), 0, offset, SInt64(text.size())))
            return false;
        offset += SInt64(text.size());
    }
    UInt32 crc = 0;
    return writer.Finalize(&crc);
}

void PlayerInitTest_WriteText(const std::string& path, const char* text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs(text, file);
    fclose(file);
}

TEST_F(PlayerInitTest, TheDataArchiveServesWhatItHoldsAndLooseFilesStayReachable)
{
    ASSERT_TRUE(PlayerInitTest_WriteArchive(m_Folder + "/data.kovra3d",
                                            {{"packed.txt", "from the archive"}, {"both.txt", "archived copy"}}));
    PlayerInitTest_WriteText(m_Folder + "/loose.txt", "loose file");
    PlayerInitTest_WriteText(m_Folder + "/both.txt", "loose copy");
    ASSERT_TRUE(InstallPlayerDataArchive(m_Folder.c_str()));
    struct Case
    {
        const char* name;
        bool found;
        const char* text;
    };
    const Case cases[] = {{"packed.txt", true, "from the archive"},
                          {"both.txt", true, "archived copy"},
                          {"loose.txt", true, "loose file"},
                          {"missing.txt", false, ""}};
    for (const Case& c : cases)
    {
        core::string text;
        EXPECT_EQ(ReadTextFile((m_Folder + "/" + c.name).c_str(), &text), c.found) << c.name;
        EXPECT_EQ(text, core::string(c.text)) << c.name;
    }
    UninstallPlayerDataArchive();
    core::string text;
    EXPECT_FALSE(ReadTextFile((m_Folder + "/packed.txt").c_str(), &text)) << "gone with the archive";
    ASSERT_TRUE(ReadTextFile((m_Folder + "/both.txt").c_str(), &text));
    EXPECT_EQ(text, core::string("loose copy"));
}

TEST_F(PlayerInitTest, ADamagedDataArchiveIsRefused)
{
    PlayerInitTest_WriteText(m_Folder + "/data.kovra3d", "not an archive at all, only text");
    EXPECT_FALSE(InstallPlayerDataArchive(m_Folder.c_str()));
    core::string text;
    PlayerInitTest_WriteText(m_Folder + "/loose.txt", "loose file");
    EXPECT_TRUE(ReadTextFile((m_Folder + "/loose.txt").c_str(), &text)) << "the folder still serves its files";
}

TEST_F(PlayerInitTest, LoadFirstSceneWithoutScenesFails)
{
    ScopedLogCapture log;
    EXPECT_FALSE(LoadFirstScene(false));
    EXPECT_TRUE(log.Contains("The build has no scene to load first."));
}

TEST(BuildSettingsPaths, CompleteScenePath)
{
    const char* const cases[][2] = {{"Main", "Assets/Main.kovra"},
                                    {"assets/Main.KOVRA", "assets/Main.KOVRA"},
                                    {"Scenes/Main.kovra", "Assets/Scenes/Main.kovra"},
                                    {"Assets/Main", "Assets/Main.kovra"}};
    for (const auto& c : cases)
        EXPECT_EQ(BuildSettings::CompleteScenePath(c[0]), core::string(c[1])) << c[0];
}
} // namespace
