// Class tables: the fill routine's four lookup kinds and their messages, the core-module and module
// tables' counts of required entries (each absent one logs in table order, optional ones stay
// silent), get/build/release with the scripting manager's lists, and one table per rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTableLists.h"
#include "Runtime/Scripting/Internal/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ClassTableTestScripts.h"

namespace
{
std::vector<std::string> ClassTableTests_Messages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogRecord& record : capture.Records())
    {
        EXPECT_EQ(LogTypeFromMode(record.mode), kLogTypeError) << record.message;
        messages.push_back(record.message);
    }
    return messages;
}

size_t ClassTableTests_CountStartingWith(const std::vector<std::string>& messages, const char* prefix)
{
    size_t count = 0;
    for (const std::string& message : messages)
        count += message.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

bool ClassTableTests_Mentions(const std::vector<std::string>& messages, const char* text)
{
    for (const std::string& message : messages)
    {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

TEST(ScriptingClassTable, FillsEveryEntryByItsKindAndLogsOnlyRequiredMisses)
{
    using Kind = ScriptingClassTableEntryKind;
    const ScriptingClassTableEntry entries[] = {
        {"TestScripts", "Widget", nullptr, Kind::RequiredClass},
        {"TestScripts", "Gadget", nullptr, Kind::RequiredClass},
        {"TestScripts", "Gizmo", nullptr, Kind::OptionalClass},
        {"TestScripts", "Widget", "Poke", Kind::RequiredMethod},
        {"TestScripts", "Widget", "Prod", Kind::RequiredMethod},
        {"TestScripts", "Gadget", "Poke", Kind::RequiredMethod},
        {"TestScripts", "Widget", "Prod", Kind::OptionalMethod},
        {"TestScripts", "Widget", "Poke", Kind::OptionalMethod},
    };
    const ScriptingClassTableInfo info = {"TestScripts.dll", entries, 8};
    void* slots[8];
    for (void*& slot : slots)
        slot = &slots; // garbage that the fill must overwrite, misses included

    ScopedLogCapture capture;
    FillScriptingClassTable(info, slots);

    ScriptingClassPtr widget = tabletests::Widget::StaticClass();
    ScriptingMethodPtr poke = ScriptingFindMethod(widget, "Poke", -1, 0);
    ASSERT_NE(poke, nullptr);
    const void* expected[] = {widget, nullptr, nullptr, poke, nullptr, nullptr, nullptr, poke};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slots[i], expected[i]) << "entry " << i;
    // One message per absent required entry, in table order; the build went on after each.
    const std::vector<std::string> messages = ClassTableTests_Messages(capture);
    const std::vector<std::string> expectedMessages = {
        "Unable to find type [TestScripts.dll]TestScripts.Gadget",
        "Unable to find method Prod in [TestScripts.dll]TestScripts.Widget",
        "Unable to find method Poke in [TestScripts.dll]TestScripts.Gadget",
    };
    ASSERT_EQ(messages.size(), expectedMessages.size());
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].rfind(expectedMessages[i], 0), 0u) << messages[i];
}

TEST(CoreModuleScriptingClasses, BuildLogsEachAbsentRequiredEntryAndFindsThePresentOnes)
{
    ScopedLogCapture capture;
    BuildCoreModuleScriptingClasses();
    const CoreModuleScriptingClasses& table = GetCoreModuleScriptingClasses();
    const std::vector<std::string> messages = ClassTableTests_Messages(capture);

    // 185 required classes, of which the test assembly has Object, EarlyUpdate and its step
    // UpdatePreloading, and the runtime's class library KovraException; 73 required methods, of
    // which the test assembly has two of Application's and one of SupportedRenderingFeatures'.
    // Optional entries (84 classes, 3 methods) never log.
    EXPECT_EQ(ClassTableTests_CountStartingWith(messages, "Unable to find type ["), 185u - 4u);
    EXPECT_EQ(ClassTableTests_CountStartingWith(messages, "Unable to find method "), 73u - 3u);
    EXPECT_EQ(messages.size(), 181u + 70u);

    EXPECT_TRUE(ClassTableTests_Mentions(messages, "Unable to find type [KovraEngine.CoreModule.dll]KovraEngine.Transform"));
    EXPECT_TRUE(ClassTableTests_Mentions(
        messages, "Unable to find method SetProjectFolder in [KovraEngine.CoreModule.dll]KovraEngine.StackTraceUtility"));
    // A nested class whose enclosing class exists: null, and logged because step classes are required.
    EXPECT_TRUE(ClassTableTests_Mentions(
        messages, "Unable to find type [KovraEngine.CoreModule.dll]KovraEngine.Experimental.PlayerLoop.EarlyUpdate/ClearLines"));
    EXPECT_EQ(table.earlyUpdate_ClearLines, nullptr);
    EXPECT_FALSE(ClassTableTests_Mentions(messages, "KovraEngine.Vector3"));
    EXPECT_FALSE(ClassTableTests_Mentions(messages, "AppendDiagnosticSwitchToList"));

    EXPECT_EQ(table.transform, nullptr);
    EXPECT_EQ(table.vector3, nullptr);
    EXPECT_EQ(table.object, tabletests::EngineObject::StaticClass());
    EXPECT_EQ(table.earlyUpdate, tabletests::EarlyUpdate::StaticClass());
    EXPECT_EQ(table.earlyUpdate_UpdatePreloading, tabletests::EarlyUpdate::UpdatePreloading::StaticClass());
    EXPECT_EQ(table.application_InvokeFocusChanged,
              ScriptingFindMethod(tabletests::Application::StaticClass(), "InvokeFocusChanged", -1, 0));
    EXPECT_EQ(table.application_CallLowMemory, nullptr);
    EXPECT_EQ(sizeof(CoreModuleScriptingClasses), 345 * sizeof(void*));
}

TEST(CoreModuleScriptingClasses, GetBuildsOnceRegistersOnceAndARebuildKeepsOneTable)
{
    ReleaseCoreModuleScriptingClasses();
    const MemoryLabelStats empty = GetMemoryLabelStats(kMemScriptManager);
    const CoreModuleScriptingClasses* first = nullptr;
    {
        ScopedLogCapture capture;
        first = &GetCoreModuleScriptingClasses();
        EXPECT_GT(capture.Count(), 0u); // the build's messages
    }
    const int rebuilders = GetScriptingClassTableRebuildCount();
    const int releasers = GetScriptingClassTableClearCount();
    {
        ScopedLogCapture capture;
        EXPECT_EQ(&GetCoreModuleScriptingClasses(), first);
        EXPECT_EQ(capture.Count(), 0u); // no lookup ran
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemScriptManager).allocationCount, empty.allocationCount + 1);

    // Released and built again: registered once all the same.
    ReleaseCoreModuleScriptingClasses();
    EXPECT_EQ(GetMemoryLabelStats(kMemScriptManager).allocationCount, empty.allocationCount);
    {
        ScopedLogCapture capture;
        GetCoreModuleScriptingClasses();
        BuildCoreModuleScriptingClasses(); // over a current table: the previous one is freed
    }
    EXPECT_EQ(GetScriptingClassTableRebuildCount(), rebuilders);
    EXPECT_EQ(GetScriptingClassTableClearCount(), releasers);
    EXPECT_EQ(GetMemoryLabelStats(kMemScriptManager).allocationCount, empty.allocationCount + 1);
    EXPECT_EQ(GetCoreModuleScriptingClasses().object, tabletests::EngineObject::StaticClass());
}

TEST(ModuleScriptingClasses, EachAbsentRequiredEntryLogsOnceOnTheFirstGetAndOptionalOnesNever)
{
    // Per table: its size and how many type and method messages its first build gives over the test
    // assembly (which has GUIContent, GUIStyle and two IMGUI methods, ContactPoint2D, DownloadHandler
    // without methods and VideoClip; every other class of these assemblies is absent).
    struct TableCase
    {
        const char* name;
        void (*release)();
        const void* (*get)();
        size_t size;
        size_t typeMessages;
        size_t methodMessages;
    };
#define KOVRA_TABLE_CASE(Table, size, types, methods)                                                        \
    {#Table, &Release##Table##ScriptingClasses,                                                              \
     []() -> const void* { return &Get##Table##ScriptingClasses(); }, size, types, methods}
    const TableCase cases[] = {
        KOVRA_TABLE_CASE(AudioModule, 11, 3, 7),
        KOVRA_TABLE_CASE(DirectorModule, 4, 1, 3),
        KOVRA_TABLE_CASE(UIModule, 1, 0, 1),
        KOVRA_TABLE_CASE(IMGUIModule, 14, 1, 9),
        KOVRA_TABLE_CASE(PhysicsModule, 9, 7, 0),
        KOVRA_TABLE_CASE(TextRenderingModule, 6, 0, 1),
        KOVRA_TABLE_CASE(KovraWebRequestModule, 7, 0, 2),
        KOVRA_TABLE_CASE(AssetBundleModule, 4, 3, 0),
        KOVRA_TABLE_CASE(KovraAnalyticsModule, 8, 3, 5),
        KOVRA_TABLE_CASE(VideoModule, 22, 9, 8),
        KOVRA_TABLE_CASE(AnimationModule, 35, 19, 1),
        KOVRA_TABLE_CASE(XRModule, 54, 3, 15),
        KOVRA_TABLE_CASE(GameCenterModule, 26, 5, 21),
        KOVRA_TABLE_CASE(Physics2DModule, 6, 1, 0),
    };
#undef KOVRA_TABLE_CASE
    for (const TableCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.release();
        const void* first = nullptr;
        {
            ScopedLogCapture capture;
            first = c.get();
            const std::vector<std::string> messages = ClassTableTests_Messages(capture);
            EXPECT_EQ(ClassTableTests_CountStartingWith(messages, "Unable to find type ["), c.typeMessages);
            EXPECT_EQ(ClassTableTests_CountStartingWith(messages, "Unable to find method "), c.methodMessages);
            EXPECT_EQ(messages.size(), c.typeMessages + c.methodMessages);
        }
        ScopedLogCapture capture;
        EXPECT_EQ(c.get(), first);
        EXPECT_EQ(capture.Count(), 0u);
    }
    EXPECT_EQ(sizeof(AudioModuleScriptingClasses), 11 * sizeof(void*));
    EXPECT_EQ(sizeof(XRModuleScriptingClasses), 54 * sizeof(void*));
}

TEST(ModuleScriptingClasses, MissingVideoPlayerLogsItsClassThenEachMethodInTableOrder)
{
    ReleaseVideoModuleScriptingClasses();
    ScopedLogCapture capture;
    const VideoModuleScriptingClasses& table = GetVideoModuleScriptingClasses();
    const std::vector<std::string> messages = ClassTableTests_Messages(capture);
    const char* const events[] = {"ClockResyncOccurred", "ErrorReceived",    "FrameDropped",    "FrameReady",
                                  "LoopPointReached",    "PrepareCompleted", "SeekCompleted", "Started"};
    std::vector<std::string> expected = {"Unable to find type [KovraEngine.VideoModule.dll]KovraEngine.Video.VideoPlayer"};
    for (const char* event : events)
        expected.push_back(std::string("Unable to find method Invoke") + event +
                           "Callback_Internal in [KovraEngine.VideoModule.dll]KovraEngine.Video.VideoPlayer");
    std::vector<std::string> videoPlayerMessages;
    for (const std::string& message : messages)
    {
        if (message.find("KovraEngine.Video.VideoPlayer") != std::string::npos)
            videoPlayerMessages.push_back(message.substr(0, message.find("VideoPlayer") + 11));
    }
    EXPECT_EQ(videoPlayerMessages, expected);
    EXPECT_EQ(table.videoClip, tabletests::VideoClip::StaticClass());
    EXPECT_EQ(table.videoPlayer, nullptr);
    EXPECT_EQ(table.videoPlayer_InvokeStartedCallback_Internal, nullptr);
}

TEST(ModuleScriptingClasses, OptionalMissesAreSilentAndTheTwoDimensionalPhysicsTableRebuildsInPlace)
{
    ReleaseKovraWebRequestModuleScriptingClasses();
    ReleaseAudioModuleScriptingClasses();
    ReleasePhysics2DModuleScriptingClasses();
    ScopedLogCapture capture;
    GetKovraWebRequestModuleScriptingClasses();
    GetAudioModuleScriptingClasses();
    const Physics2DModuleScriptingClasses& physics = GetPhysics2DModuleScriptingClasses();
    const std::vector<std::string> messages = ClassTableTests_Messages(capture);
    EXPECT_FALSE(ClassTableTests_Mentions(messages, "ReceiveData"));
    EXPECT_FALSE(ClassTableTests_Mentions(messages, "WebCamDevice"));
    EXPECT_FALSE(ClassTableTests_Mentions(messages, "Collider2D"));
    EXPECT_TRUE(ClassTableTests_Mentions(messages, "Unable to find type [KovraEngine.Physics2DModule.dll]KovraEngine.Collision2D"));
    EXPECT_EQ(physics.collision2D, nullptr);
    EXPECT_EQ(physics.contactPoint2D, tabletests::ContactPoint2D::StaticClass());

    const SInt64 allocations = GetMemoryLabelStats(kMemScriptManager).allocationCount;
    BuildPhysics2DModuleScriptingClasses();
    EXPECT_EQ(GetMemoryLabelStats(kMemScriptManager).allocationCount, allocations);
    EXPECT_EQ(GetPhysics2DModuleScriptingClasses().contactPoint2D, tabletests::ContactPoint2D::StaticClass());
}

TEST(ScriptingClassTableLists, ClearReleasesAndRebuildBuildsEachMissingTableOnce)
{
    ScopedLogCapture capture;
    GetCoreModuleScriptingClasses();
    GetPhysics2DModuleScriptingClasses();
    ClearScriptingClassTables();
    EXPECT_EQ(GetMemoryLabelStats(kMemScriptManager).allocationCount, 0);

    const int registered = GetScriptingClassTableRebuildCount();
    RebuildScriptingClassTables();
    EXPECT_EQ(GetMemoryLabelStats(kMemScriptManager).allocationCount, registered);
    EXPECT_EQ(GetScriptingClassTableRebuildCount(), registered);
    capture.Clear();
    EXPECT_EQ(GetCoreModuleScriptingClasses().object, tabletests::EngineObject::StaticClass());
    EXPECT_EQ(GetPhysics2DModuleScriptingClasses().contactPoint2D, tabletests::ContactPoint2D::StaticClass());
    EXPECT_EQ(capture.Count(), 0u); // the gets found the rebuilt tables

    // Over current tables the list builds nothing again: no lookup (nor its message) is repeated.
    RebuildScriptingClassTables();
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(GetMemoryLabelStats(kMemScriptManager).allocationCount, registered);
}
