// Script runtime manager: its serialized form, the assembly list and map (full and bare names, the
// search after assembly 0, names listed twice), the two lookups between native types and script
// classes, and what waking and destroying install and remove.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTableLists.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ManagerTestScripts.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"

namespace managertests
{

namespace
{
std::string RuntimeManagerTest_Text(const dynamic_array<UInt8>& bytes, size_t offset, size_t length)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, length);
}

SInt32 RuntimeManagerTest_Int(const dynamic_array<UInt8>& bytes, size_t offset)
{
    SInt32 value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::string s_runtimeManagerTestTrace;
void RuntimeManagerTest_CatchTrace(const LogRecord& record, LogType)
{
    s_runtimeManagerTestTrace = record.strippedStackTrace;
}
} // namespace

TEST(ScriptRuntimeManager, StreamFormCarriesScriptsNamesAndKindsAlignedAfterTheArrays)
{
    ScriptRuntimeManager* manager = CreateManagerTestManager();
    dynamic_array<core::string> names{"a.dll", "KovraEngine.CoreModule.dll"};
    dynamic_array<SInt32> kinds{0, 6};
    manager->SetAssemblyList(names, kinds);
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(*manager);

    // m_Scripts: count 0. m_AssemblyNames: count 2, "a.dll" (no padding between elements), then
    // "KovraEngine.CoreModule.dll" (26 bytes) and padding to 4. m_AssemblyTypes: count 2, two words.
    const size_t namesAt = 4;
    ASSERT_EQ(bytes.size(), namesAt + 4 + (4 + 5) + (4 + 26) + 1 + 4 + 8);
    EXPECT_EQ(RuntimeManagerTest_Int(bytes, 0), 0);
    EXPECT_EQ(RuntimeManagerTest_Int(bytes, namesAt), 2);
    EXPECT_EQ(RuntimeManagerTest_Int(bytes, namesAt + 4), 5);
    EXPECT_EQ(RuntimeManagerTest_Text(bytes, namesAt + 8, 5), "a.dll");
    EXPECT_EQ(RuntimeManagerTest_Int(bytes, namesAt + 13), 26);
    const size_t kindsAt = namesAt + 4 + 9 + 30 + 1;
    EXPECT_EQ(kindsAt % 4, 0u);
    EXPECT_EQ(RuntimeManagerTest_Int(bytes, kindsAt), 2);
    EXPECT_EQ(RuntimeManagerTest_Int(bytes, kindsAt + 8), 6);

    ScriptRuntimeManager* copy = CreateManagerTestManager();
    MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
    StreamReadTransfer read(0);
    read.GetCachedReader().InitRead(reader, 0, bytes.size());
    copy->VirtualTransfer(read);
    EXPECT_EQ(read.GetCachedReader().End(), bytes.size());
    EXPECT_EQ(copy->GetAssemblyCount(), 2);

    TypeTree tree(kMemTypeTree);
    TypeTreeTransfer typeTree(tree, 0, manager, sizeof(ScriptRuntimeManager));
    manager->VirtualTransfer(typeTree);
    EXPECT_EQ(tree.Root()->m_Version, 3);
    const char* const fieldNames[] = {"m_Scripts", "m_AssemblyNames", "m_AssemblyTypes"};
    TypeTreeIterator field = tree.Root().Children();
    for (const char* fieldName : fieldNames)
    {
        ASSERT_FALSE(field.IsNull()) << fieldName;
        EXPECT_STREQ(field.Name(), fieldName);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    // Script references name the script asset class, whose readers resolve them.
    TypeTreeIterator scripts = tree.Root().Children();
    TypeTreeIterator element = scripts.Children().IsNull() ? scripts : scripts.Children().Children();
    while (!element.IsNull() && std::strcmp(element.Name(), "data") != 0)
        element = element.Next();
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "PPtr<ScriptAsset>");

    DestroyManagerTestManager(copy);
    DestroyManagerTestManager(manager);
}

TEST(ScriptRuntimeManager, AddedScriptsStaySortedOnceEachAndAreWritten)
{
    ScriptRuntimeManager* manager = CreateManagerTestManager();
    const SInt32 added[] = {7, -4, 3, 7, 0, -4, 5};
    for (SInt32 id : added)
        manager->AddScript(PPtr<ScriptAsset>(id));
    std::vector<SInt32> listed;
    for (const PPtr<ScriptAsset>& script : manager->GetScripts())
        listed.push_back(script.GetInstanceID());
    EXPECT_EQ(listed, (std::vector<SInt32>{-4, 3, 5, 7}));

    const dynamic_array<UInt8> bytes = StreamWriteToBytes(*manager);
    ASSERT_GE(bytes.size(), 4u + 4 * 12);
    EXPECT_EQ(RuntimeManagerTest_Int(bytes, 0), 4);
    DestroyManagerTestManager(manager);
}

TEST(ScriptRuntimeManager, ClassesAreFoundByAssemblyFileOrBareNameAndAfterAssemblyZero)
{
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    struct Case
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        aotrun::Class* expected;
    };
    const Case cases[] = {
        {"KovraEngine.CoreModule.dll", "KovraEngine", "Object", EngineObject::StaticClass()},
        {"KovraEngine.CoreModule", "KovraEngine", "Object", EngineObject::StaticClass()},
        {"TestScripts", "ManagerTests", "Mover", Mover::StaticClass()},
        // Assembly 0 lacks it; the core module's kind word has bit 1 set.
        {"KovraEngine.dll", "KovraEngine", "Object", EngineObject::StaticClass()},
        // The test scripts' kind word has neither bit: not searched.
        {"KovraEngine.dll", "ManagerTests", "Mover", nullptr},
        // Only assembly 0 falls back.
        {"TestScripts.dll", "KovraEngine", "Object", nullptr},
        {"KovraEngine.MissingModule.dll", "KovraEngine", "Object", nullptr},
        {"Unlisted.dll", "KovraEngine", "Object", nullptr},
        // Never through the list: the class library is always the runtime's.
        {"mscorlib.dll", "System", "String",
         ScriptingClassFromName(ScriptingGetCorlib(), "System", "String")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.assembly << " " << c.nameSpace << "." << c.name);
        EXPECT_EQ(ScriptingClassFromAssembly(c.assembly, c.nameSpace, c.name), c.expected);
    }

    EXPECT_EQ(manager->GetAssemblyName(1), "KovraEngine.CoreModule.dll");
    EXPECT_EQ(manager->GetAssemblyName(3), "") << "listed but not opened";
    EXPECT_EQ(manager->GetAssemblyName(-1), "");
    EXPECT_EQ(manager->GetAssemblyName(4), "");
    EXPECT_EQ(manager->GetAssemblyImage(3), nullptr);
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(ScriptingClassGetImage(Mover::StaticClass())), 2);
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(nullptr), -1);
    DestroyManagerTestManager(manager);
}

TEST(ScriptRuntimeManager, AnAssemblyListedTwiceKeepsItsFirstIndex)
{
    // Listed at 0 and at 2: only through index 0 does a lookup search the core module after it.
    ScriptRuntimeManager* manager = CreateManagerTestManager();
    manager->SetAssemblyList(
        dynamic_array<core::string>{"TestScripts.dll", "KovraEngine.CoreModule.dll", "TestScripts.dll"},
        dynamic_array<SInt32>{0, 2, 0});
    {
        ScopedLogCapture capture;
        manager->AwakeWithMode(kDidLoadFromDisk);
    }
    EXPECT_EQ(ScriptingClassFromAssembly("TestScripts.dll", "KovraEngine", "Object"),
              EngineObject::StaticClass());
    EXPECT_EQ(ScriptingClassFromAssembly("TestScripts", "KovraEngine", "Object"),
              EngineObject::StaticClass());
    DestroyManagerTestManager(manager);
}

TEST(ScriptRuntimeManager, NativeTypesMapToTheirOwnScriptClassOrTheNearestBaseOne)
{
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    struct Case
    {
        const TypeDescriptor* type;
        aotrun::Class* expected;
        bool ownsPair; // the class stands for this native type in the reverse lookup
    };
    const Case cases[] = {
        {Object::GetTypeStatic(), EngineObject::StaticClass(), true},
        {GameObject::GetTypeStatic(), EngineGameObject::StaticClass(), true},
        {Kovra::Component::GetTypeStatic(), EngineComponent::StaticClass(), true},
        {Behaviour::GetTypeStatic(), EngineBehaviour::StaticClass(), true},
        {StandInScriptBehaviour::GetTypeStatic(), EngineScriptBehaviour::StaticClass(), true},
        {SearchTargetComponent::GetTypeStatic(), SearchTarget::StaticClass(), true},
        // No class of its own: its base's.
        {Transform::GetTypeStatic(), EngineComponent::StaticClass(), false},
        {TextAsset::GetTypeStatic(), EngineObject::StaticClass(), false},
        // "KovraEngine.Reverb" is no engine object; "KovraEngine.Audio" comes before "KovraEngine.Video".
        {ReverbComponent::GetTypeStatic(), ReverbAudio::StaticClass(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type->className);
        EXPECT_EQ(manager->GetScriptClassForRuntimeType(c.type->runtimeTypeIndex), c.expected);
        EXPECT_EQ(manager->GetNativeTypeForScriptClass(c.expected) == c.type, c.ownsPair);
    }
    EXPECT_EQ(manager->GetNativeTypeForScriptClass(ReverbVideo::StaticClass()), nullptr);
    EXPECT_EQ(manager->GetNativeTypeForScriptClass(Mover::StaticClass()), nullptr) << "exact classes only";
    EXPECT_EQ(manager->GetScriptClassForRuntimeType(TypeRegistry::GetTypeCount()), nullptr);

    const CommonScriptingClasses& common = manager->GetCommonClasses();
    const struct
    {
        ScriptingClassPtr scriptClass;
        const char* pseudoType;
    } pseudoCases[] = {{common.boolean, "bool"}, {common.int32, "int"}, {common.floatSingle, "float"}};
    for (const auto& c : pseudoCases)
    {
        ASSERT_NE(c.scriptClass, nullptr);
        EXPECT_EQ(manager->GetNativeTypeForScriptClass(c.scriptClass), FindNativeTypeByName(c.pseudoType));
    }
    DestroyManagerTestManager(manager);
}

// The script-field layer above builds its tables from the common classes at the wake-up and must
// release them while those classes still exist: on a second wake-up and on destruction.
std::vector<std::string> s_runtimeManagerFieldHookEvents;
void RuntimeManagerTest_FieldHook(const char* what)
{
    const bool classesLive = GetCoreModuleScriptingClasses().object != nullptr;
    s_runtimeManagerFieldHookEvents.push_back(std::string(what) + (classesLive ? " with classes" : " without"));
}
void RuntimeManagerTest_FieldInitialize()
{
    RuntimeManagerTest_FieldHook("build");
}
void RuntimeManagerTest_FieldCleanup()
{
    RuntimeManagerTest_FieldHook("release");
}

TEST(ScriptRuntimeManager, ScriptFieldTablesAreBuiltAtEachWakeUpAndReleasedBeforeTheClassesGo)
{
    const ScriptFieldSerializationHooks hooks = {&RuntimeManagerTest_FieldInitialize,
                                                 &RuntimeManagerTest_FieldCleanup};
    SetScriptFieldSerializationHooks(&hooks);
    s_runtimeManagerFieldHookEvents.clear();
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    EXPECT_EQ(s_runtimeManagerFieldHookEvents, (std::vector<std::string>{"build with classes"}));
    {
        ScopedLogCapture capture;
        manager->AwakeWithMode(kDidLoadFromDisk);
    }
    EXPECT_EQ(s_runtimeManagerFieldHookEvents,
              (std::vector<std::string>{"build with classes", "release with classes", "build with classes"}));
    DestroyManagerTestManager(manager);
    EXPECT_EQ(s_runtimeManagerFieldHookEvents.size(), 4u);
    EXPECT_EQ(s_runtimeManagerFieldHookEvents.back(), "release with classes");

    // A manager that never woke built nothing and releases nothing.
    s_runtimeManagerFieldHookEvents.clear();
    DestroyManagerTestManager(CreateManagerTestManager());
    EXPECT_TRUE(s_runtimeManagerFieldHookEvents.empty());
    SetScriptFieldSerializationHooks(nullptr);
}

// How often each failed-lookup line was logged.
std::map<std::string, int> RuntimeManagerTest_LookupFailures(const ScopedLogCapture& capture)
{
    std::map<std::string, int> counts;
    for (const CapturedLogRecord& record : capture.Records())
        if (record.message.find("Unable to find") != std::string::npos)
            ++counts[record.message];
    return counts;
}

// The synchronization-context step reads the core table before the scripting manager's set-up runs
// the table builders: a table must not be looked up (and its misses logged) a second time.
TEST(ScriptRuntimeManager, EachWakeUpBuildsTheClassTablesOnceAfterTheAssembliesAreOpen)
{
    ASSERT_EQ(GetScriptRuntimeManagerPtr(), nullptr);
    // No table left over from earlier tests: the first wake-up builds every one.
    ClearScriptingClassTables();

    enum class WakeKind
    {
        First,
        Again,
        AfterTeardown
    };
    std::map<std::string, int> firstFailures;
    ScriptRuntimeManager* manager = CreateManagerTestManager();
    for (WakeKind kind : {WakeKind::First, WakeKind::Again, WakeKind::AfterTeardown})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        if (kind == WakeKind::AfterTeardown)
        {
            DestroyManagerTestManager(manager);
            manager = CreateManagerTestManager();
        }
        ManagerTestEvents().clear();
        std::map<std::string, int> failures;
        {
            ScopedLogCapture capture;
            manager->AwakeWithMode(kDidLoadFromDisk);
            failures = RuntimeManagerTest_LookupFailures(capture);
        }
        // The test assemblies lack most core-module entries, so the wake-up has misses to report.
        const bool coreMissReported =
            failures.count("Unable to find method ExecutePendingTasks in [KovraEngine.CoreModule.dll]"
                           "KovraEngine.KovraSynchronizationContext") == 1;
        EXPECT_TRUE(coreMissReported);
        for (const auto& [message, count] : failures)
            EXPECT_EQ(count, 1) << message;
        if (kind == WakeKind::First)
            firstFailures = failures;
        else
            EXPECT_EQ(failures, firstFailures);

        const CoreModuleScriptingClasses& core = GetCoreModuleScriptingClasses();
        EXPECT_NE(core.stackTraceUtility_SetProjectFolder, nullptr);
        EXPECT_NE(core.kovraSynchronizationContext_InitializeSynchronizationContext, nullptr);
        EXPECT_EQ(core.kovraSynchronizationContext_ExecutePendingTasks, nullptr);
        const std::vector<std::string> expected = {"synchronization context", "unhandled exception catcher",
                                                   "project folder"};
        EXPECT_EQ(ManagerTestEvents(), expected);
    }
    DestroyManagerTestManager(manager);
}

TEST(ScriptRuntimeManager, WakingInstallsTheLookupsAndDestroyingRemovesThem)
{
    GetEngineCallbacks().logMessage.Register(&RuntimeManagerTest_CatchTrace);
    GameObject* before = CreateGameObject("before");
    EXPECT_EQ(GetOrCreateScriptingWrapper(before), nullptr) << "no class table yet";

    ManagerTestEvents().clear();
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    EXPECT_EQ(GetScriptRuntimeManagerPtr(), manager);
    const std::vector<std::string> expected = {"synchronization context", "unhandled exception catcher",
                                               "project folder"};
    EXPECT_EQ(ManagerTestEvents(), expected);
    const core::string folder = GetCurrentDirectory();
    EXPECT_EQ(StackTraceUtility::s_ProjectFolder,
              folder.empty() ? std::string() : std::string(folder.c_str()) + "/");

    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(before);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), EngineGameObject::StaticClass());

    s_runtimeManagerTestTrace.clear();
    {
        ScopedLogCapture capture;
        LOG_ERROR("with a script trace");
    }
    EXPECT_EQ(s_runtimeManagerTestTrace, "ManagerTests.Mover.Update ()\n");

    DestroyManagerTestManager(manager);
    EXPECT_EQ(GetScriptRuntimeManagerPtr(), nullptr);
    s_runtimeManagerTestTrace.clear();
    {
        ScopedLogCapture capture;
        LOG_ERROR("without a script trace");
    }
    EXPECT_EQ(s_runtimeManagerTestTrace, "");
    GameObject* after = CreateGameObject("after");
    EXPECT_EQ(GetOrCreateScriptingWrapper(after), nullptr) << "the class table went with the manager";
    GetEngineCallbacks().logMessage.Unregister(&RuntimeManagerTest_CatchTrace);
    DestroyObjectImmediate(before);
    DestroyObjectImmediate(after);
}
} // namespace managertests
