// The script reference of script-holding objects against a stand-in backend: rebuilding the
// instance (wrapper binding, creation, refused statuses and their messages), script changes, scripts
// found for classes, cache reference counts, class names, and the scope that hides the thread's
// script context; and the reference's part in each transfer pass ("m_Script" written, read, safely
// read, described and remapped; the fields handed to the installed walk only with an instance).
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/Tests/ScriptingStandIn.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"

namespace
{
class ManagedRefTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_WasPlaying = Object::IsPlayMode();
        Object::SetPlayMode(true);
        InstallStandInScripting();
    }
    void TearDown() override
    {
        SetScriptFieldsTransferFunctions(nullptr);
        for (Object* object : m_Objects)
            DeleteObject(object);
        UninstallStandInScripting();
        Object::SetPlayMode(m_WasPlaying);
    }
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    bool m_WasPlaying = false;
    std::vector<Object*> m_Objects;
};

// Runs one step of the host's script reference as if it were the host's whole transfer body.
struct ManagedRefProbe
{
    SerStandInHost* host;
    ManagedRefTransferStep step;
    static const char* GetTypeString() { return "Probe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        host->m_ManagedRef.Transfer(*host, transfer, step);
    }
};

struct FieldWalkCall
{
    const char* pass;
    void* instance;
    void* scriptClass;
    ScriptAssetCache* cache;
};
std::vector<FieldWalkCall> s_FieldWalkCalls;

template <class TransferFunction>
void ManagedRefTransferTest_Record(const char* pass, void* instance, void* scriptClass, ScriptAssetCache* cache)
{
    s_FieldWalkCalls.push_back({pass, instance, scriptClass, cache});
}

const ScriptFieldsTransferFunctions kRecordingWalk = {
    [](StreamReadTransfer&, void* i, void* c, ScriptAssetCache* k)
    { ManagedRefTransferTest_Record<StreamReadTransfer>("stream read", i, c, k); },
    [](StreamWriteTransfer&, void* i, void* c, ScriptAssetCache* k)
    { ManagedRefTransferTest_Record<StreamWriteTransfer>("stream write", i, c, k); },
    [](SafeReadTransfer&, void* i, void* c, ScriptAssetCache* k)
    { ManagedRefTransferTest_Record<SafeReadTransfer>("safe read", i, c, k); },
    [](TypeTreeTransfer&, void* i, void* c, ScriptAssetCache* k)
    { ManagedRefTransferTest_Record<TypeTreeTransfer>("type tree", i, c, k); },
    [](PPtrRemapTransfer&, void* i, void* c, ScriptAssetCache* k)
    { ManagedRefTransferTest_Record<PPtrRemapTransfer>("remap", i, c, k); },
};

// One stored integer field under a given name (a layout without "m_Script", or a script field
// stored under a former name).
struct ManagedRefStoredInt
{
    const char* name;
    SInt32 value;
    static const char* GetTypeString() { return "Probe"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(value, name);
    }
};

class MapOneIDFunctor : public GenerateIDFunctor
{
public:
    MapOneIDFunctor(SInt32 from, SInt32 to) : m_From(from), m_To(to) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(metaFlags);
        return instanceID == m_From ? m_To : instanceID;
    }
    std::vector<SInt32> seen;
    std::vector<UInt32> flags;

private:
    SInt32 m_From, m_To;
};

const CapturedLogRecord* FindRecord(const ScopedLogCapture& log, const char* text,
                                    std::vector<CapturedLogRecord>& storage)
{
    storage = log.Records();
    for (const CapturedLogRecord& record : storage)
        if (record.message.find(text) != std::string::npos)
            return &record;
    return nullptr;
}
} // namespace

TEST_F(ManagedRefTest, RebuildFromClassBindsCreatesOrRefuses)
{
    struct Case
    {
        const char* what;
        StandInClass* scriptClass;
        bool withWrapper;
        bool failCreation;
        bool throwInConstructor;
        bool playing;
        bool expectInstance;
        bool expectCreateCall;
        const char* expectWarning; // null: no log at all
    };
    const Case cases[] = {
        {"usable class, no wrapper: a new bound instance", &g_StandInMover, false, false, false, true, true,
         true, nullptr},
        {"usable class with a wrapper: the wrapper is bound", &g_StandInMover, true, false, false, true, true,
         false, nullptr},
        {"plain serializable class is accepted", &g_StandInPlain, false, false, false, true, true, true,
         nullptr},
        {"abstract class: the subclass's error text", &g_StandInAbstract, false, false, false, true, false,
         false, "The stand-in script has status -4"},
        {"abstract class outside play mode: silent", &g_StandInAbstract, false, false, false, false, false,
         false, nullptr},
        {"creation fails in play mode", &g_StandInMover, false, true, false, true, false, true,
         "The script 'Game.Mover' could not be instantiated!"},
        {"creation fails outside play mode: silent", &g_StandInMover, false, true, false, false, false, true,
         nullptr},
        {"constructor throws: logged, instance kept", &g_StandInMover, false, false, true, true, true, true,
         nullptr},
        {"no class: nothing to build", nullptr, false, false, false, true, false, false,
         "The stand-in script has status -1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StandInScriptingState& state = InstallStandInScripting();
        state.failCreation = c.failCreation;
        state.throwInConstructor = c.throwInConstructor;
        Object::SetPlayMode(c.playing);
        SerStandInHost* host = NewStandInHost();
        StandInScriptObject* wrapper = c.withWrapper ? NewStandInScriptObject(&g_StandInMover) : nullptr;
        ScopedLogCapture log;
        host->m_ManagedRef.RebuildInstanceFromClass(*host, c.scriptClass, wrapper, nullptr);

        EXPECT_EQ(host->m_Instance != nullptr, c.expectInstance);
        if (c.withWrapper)
        {
            EXPECT_EQ(host->m_Instance, wrapper);
            ASSERT_EQ(state.bound.size(), 1u);
            EXPECT_EQ(state.bound[0].second, host);
        }
        EXPECT_EQ(state.createdFor.size(), c.expectCreateCall ? 1u : 0u);
        EXPECT_EQ(state.exceptionContexts,
                  c.throwInConstructor ? std::vector<SInt32>{host->GetInstanceID()} : std::vector<SInt32>{});
        std::vector<CapturedLogRecord> records;
        if (c.expectWarning == nullptr)
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            const CapturedLogRecord* record = FindRecord(log, c.expectWarning, records);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->mode, kLogModeScriptingWarning);
            EXPECT_EQ(record->instanceID, host->GetInstanceID());
        }
        // The cache stays attached, with this reference counted, whatever happened to the instance.
        if (c.scriptClass != nullptr)
        {
            ASSERT_NE(FindStandInCache(c.scriptClass), nullptr);
            EXPECT_EQ(FindStandInCache(c.scriptClass)->references, 1);
            EXPECT_EQ(host->m_ManagedRef.GetScriptClass(), c.scriptClass);
        }
        DeleteObject(host);
        if (c.scriptClass != nullptr)
        {
            EXPECT_EQ(FindStandInCache(c.scriptClass)->references, 0);
        }
    }
}

TEST_F(ManagedRefTest, ScriptChangesRebuildAndTheSameScriptDoesNot)
{
    Object::SetPlayMode(false); // no script is not worth a warning here
    StandInScriptingState& state = StandInScripting();
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInScriptAsset* spinner = Keep(NewStandInScriptAsset("Spinner", "", 0));
    SerStandInHost* host = Keep(NewStandInHost());
    StandInManagedRef& ref = host->m_ManagedRef;

    ref.SetScript(*host, mover->GetInstanceID(), nullptr);
    EXPECT_EQ(ref.GetScript(), mover->GetInstanceID());
    void* first = host->m_Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<StandInScriptObject*>(first)->scriptClass, &g_StandInMover);

    // The same reference again: no rebuild, the subclass hears of it.
    ref.SetScript(*host, mover->GetInstanceID(), nullptr);
    EXPECT_EQ(host->m_Instance, first);
    EXPECT_EQ(ref.missingScriptReports, 1);
    EXPECT_EQ(state.createdFor.size(), 1u);

    // Another script: the old cache loses this reference, the new one gains it.
    ref.SetScript(*host, spinner->GetInstanceID(), nullptr);
    ASSERT_NE(host->m_Instance, nullptr);
    EXPECT_NE(host->m_Instance, first);
    EXPECT_EQ(FindStandInCache(&g_StandInMover)->references, 0);
    EXPECT_EQ(FindStandInCache(&g_StandInSpinner)->references, 1);

    // No script: the instance is released and not recreated; nothing would be transferred.
    ref.SetScript(*host, 0, nullptr);
    EXPECT_EQ(ref.GetScript(), 0);
    EXPECT_TRUE(ref.HasNoInstance(*host));
    EXPECT_EQ(FindStandInCache(&g_StandInSpinner)->references, 0);
    EXPECT_EQ(state.createdFor.size(), 2u);

    // A refused script is stored as none.
    ref.acceptScripts = false;
    ref.SetScript(*host, mover->GetInstanceID(), nullptr);
    EXPECT_EQ(ref.GetScript(), 0);
    EXPECT_TRUE(ref.HasNoInstance(*host));

    // A reference to something that is not a script asset gives no class.
    ref.acceptScripts = true;
    SerStandInHost* other = Keep(NewStandInHost());
    ref.SetScript(*host, other->GetInstanceID(), nullptr);
    EXPECT_EQ(ref.GetScriptClass(), nullptr);
    EXPECT_TRUE(ref.HasNoInstance(*host));
}

TEST_F(ManagedRefTest, RebuildTakesTheScriptsClassAndExecutionOrder)
{
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 250));
    SerStandInHost* host = Keep(NewStandInHost());
    // The class argument loses against the given script's own class.
    host->m_ManagedRef.SetScriptReference(mover->GetInstanceID());
    host->m_ManagedRef.RebuildInstanceFromClass(*host, &g_StandInSpinner, nullptr, mover);
    EXPECT_EQ(host->m_ManagedRef.GetScriptClass(), &g_StandInMover);
    EXPECT_EQ(host->m_ManagedRef.GetExecutionOrder(), 250);
    EXPECT_EQ(host->m_ManagedRef.GetScriptStatus(), 0);
    EXPECT_EQ(FindStandInCache(&g_StandInSpinner), nullptr);
}

TEST_F(ManagedRefTest, FullClassNameFromLoadedScriptElseFromTheClass)
{
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Assets", 0));
    SerStandInHost* host = Keep(NewStandInHost());
    StandInManagedRef& ref = host->m_ManagedRef;
    EXPECT_EQ(ref.GetScriptFullClassName(), "");

    ref.SetScript(*host, mover->GetInstanceID(), nullptr);
    // The loaded asset names itself (its namespace here differs from its class's on purpose).
    EXPECT_EQ(ref.GetScriptFullClassName(), "Assets.Mover");
    EXPECT_EQ(ref.GetDebugName(), "Assets.Mover");
    // A reference to an ID nothing is loaded under: the cache's class.
    ref.SetScriptReference(123456);
    EXPECT_EQ(ref.GetScriptFullClassName(), "Game.Mover");
    ref.RebuildInstanceFromClass(*host, &g_StandInSpinner, nullptr, nullptr);
    EXPECT_EQ(ref.GetScriptFullClassName(), "Spinner");

    // No scripting: no class, no name, status -1, order 0, and nothing is created.
    UninstallStandInScripting();
    EXPECT_EQ(ref.GetScriptFullClassName(), "");
    EXPECT_EQ(ref.GetScriptClass(), nullptr);
    EXPECT_EQ(ref.GetScriptStatus(), -1);
    EXPECT_EQ(ref.GetExecutionOrder(), 0);
}

TEST_F(ManagedRefTest, ScriptsAreFoundForClassesThroughTheRuntimesList)
{
    StandInScriptingState& state = StandInScripting();
    SerStandInHost* notAScript = Keep(NewStandInHost());
    SerStandInScriptAsset* spinner = Keep(NewStandInScriptAsset("Spinner", "", 0));
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInScriptAsset* abstract = Keep(NewStandInScriptAsset("Base", "Game", 0));
    state.scriptList = {0, notAScript->GetInstanceID(), spinner->GetInstanceID(), mover->GetInstanceID(),
                        abstract->GetInstanceID()};
    SerStandInHost* host = Keep(NewStandInHost());
    StandInManagedRef& ref = host->m_ManagedRef;

    struct Case
    {
        const char* what;
        StandInClass* scriptClass;
        Object* expected;
        const char* message;
    };
    const Case cases[] = {
        {"listed class", &g_StandInMover, mover, nullptr},
        {"class without a listed script", &g_StandInPlain, nullptr, nullptr},
        {"abstract class", &g_StandInAbstract, nullptr, "Can not create instance of abstract class 'Base'."},
        {"no class", nullptr, nullptr, "Instance couldn't be created because type was null."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedLogCapture log;
        EXPECT_EQ(ref.FindScriptForClass(c.scriptClass), c.expected);
        if (c.message == nullptr)
            EXPECT_EQ(log.Count(), 0u);
        else
            EXPECT_TRUE(log.Contains(c.message));
    }

    // A listed class takes its script; an unlisted one is built from the class alone.
    ref.SetScriptFromClass(*host, &g_StandInMover, nullptr);
    EXPECT_EQ(ref.GetScript(), mover->GetInstanceID());
    EXPECT_NE(host->m_Instance, nullptr);
    SerStandInHost* plainHost = Keep(NewStandInHost());
    plainHost->m_ManagedRef.SetScriptFromClass(*plainHost, &g_StandInPlain, nullptr);
    EXPECT_EQ(plainHost->m_ManagedRef.GetScript(), 0);
    EXPECT_EQ(plainHost->m_ManagedRef.GetScriptClass(), &g_StandInPlain);
    EXPECT_NE(plainHost->m_Instance, nullptr);
    plainHost->m_ManagedRef.SetScriptFromClass(*plainHost, nullptr, nullptr);
    EXPECT_EQ(plainHost->m_ManagedRef.missingScriptReports, 1);

    // Copies follow the source's script, else its class.
    SerStandInHost* copy = Keep(NewStandInHost());
    copy->m_ManagedRef.CopyScriptFrom(*copy, ref);
    EXPECT_EQ(copy->m_ManagedRef.GetScript(), mover->GetInstanceID());
    SerStandInHost* plainCopy = Keep(NewStandInHost());
    plainCopy->m_ManagedRef.CopyScriptFrom(*plainCopy, plainHost->m_ManagedRef);
    EXPECT_EQ(plainCopy->m_ManagedRef.GetScript(), 0);
    EXPECT_EQ(plainCopy->m_ManagedRef.GetScriptClass(), &g_StandInPlain);
    EXPECT_EQ(FindStandInCache(&g_StandInPlain)->references, 2);
}

TEST_F(ManagedRefTest, CanInstantiateByStatus)
{
    struct Case
    {
        SInt32 status;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {0, true, nullptr},
        {3, true, nullptr},
        {-2, true, nullptr},
        {-4, false, "Can not create instance of abstract class 'Mover'."},
        {-1, false, "Incompatible class Mover : can't be instantiated."},
        {-3, false, "Incompatible class Mover : can't be instantiated."},
        {-7, false, "Incompatible class Mover : can't be instantiated."},
    };
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInHost* host = Keep(NewStandInHost());
    GetScriptAssetClass(mover); // creates the class's cache
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        FindStandInCache(&g_StandInMover)->status = c.status;
        ScopedLogCapture log;
        EXPECT_EQ(host->m_ManagedRef.CanInstantiate(mover, &g_StandInMover), c.ok);
        if (c.message == nullptr)
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Records()[0].message, c.message);
            EXPECT_EQ(log.Records()[0].mode, kLogModeError);
        }
    }
}

TEST_F(ManagedRefTest, ThreadStateScopeClearsOnlyASetContext)
{
    StandInScriptingState& state = StandInScripting();
    int first = 0;
    int second = 0;
    struct Case
    {
        void* first;
        void* second;
        void* insideFirst;
        void* insideSecond;
    };
    const Case cases[] = {
        {&first, &second, nullptr, nullptr},
        {&first, nullptr, nullptr, nullptr},
        {nullptr, &second, nullptr, &second}, // the second alone is left as it is
    };
    for (const Case& c : cases)
    {
        state.threadFirst = c.first;
        state.threadSecond = c.second;
        {
            ScriptingThreadStateScope scope;
            EXPECT_EQ(state.threadFirst, c.insideFirst);
            EXPECT_EQ(state.threadSecond, c.insideSecond);
        }
        EXPECT_EQ(state.threadFirst, c.first);
        EXPECT_EQ(state.threadSecond, c.second);
    }
    UninstallStandInScripting();
    state.threadFirst = &first;
    {
        ScriptingThreadStateScope scope; // no backend: nothing to hide
        EXPECT_EQ(state.threadFirst, &first);
    }
}

TEST_F(ManagedRefTest, TypeTreeDescribesTheScriptReference)
{
    SerStandInHost* host = Keep(NewStandInHost());
    ManagedRefProbe probe{host, ManagedRefTransferStep::kScriptReference};
    TypeTree tree;
    GenerateTypeTreeForValue(probe, tree, 0, "Probe");
    ASSERT_EQ(tree.GetNodeCount(), 4u);
    const TypeTreeIterator script = tree.Root().Children();
    EXPECT_STREQ(script.Name(), "m_Script");
    EXPECT_STREQ(script.Type(), "PPtr<ScriptAsset>");
    EXPECT_EQ(script->m_MetaFlag, 0u);
    EXPECT_EQ(script->m_ByteSize, 12);
    EXPECT_STREQ(script.Children().Name(), "m_FileID");
    EXPECT_STREQ(script.Children().Next().Name(), "m_PathID");
}

TEST_F(ManagedRefTest, StreamReadAssignsTheReadScriptAndOnlyAChangeRebuilds)
{
    StandInScriptingState& state = StandInScripting();
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInHost* source = Keep(NewStandInHost());
    source->m_ManagedRef.SetScript(*source, mover->GetInstanceID(), nullptr);
    ManagedRefProbe written{source, ManagedRefTransferStep::kScriptReference};
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(written);
    ASSERT_EQ(bytes.size(), 12u);

    SerStandInHost* target = Keep(NewStandInHost());
    ManagedRefProbe read{target, ManagedRefTransferStep::kScriptReference};
    const size_t createdBefore = state.createdFor.size();
    EXPECT_EQ(StreamReadValue(read, bytes), 12u);
    EXPECT_EQ(target->m_ManagedRef.GetScript(), mover->GetInstanceID());
    EXPECT_NE(target->m_Instance, nullptr);
    EXPECT_EQ(state.createdFor.size(), createdBefore + 1);

    void* instance = target->m_Instance;
    StreamReadValue(read, bytes);
    EXPECT_EQ(target->m_Instance, instance);
    EXPECT_EQ(state.createdFor.size(), createdBefore + 1);
    EXPECT_EQ(target->m_ManagedRef.missingScriptReports, 1);

    // A stored 0 releases the instance and leaves the reference without script.
    SerStandInHost* none = Keep(NewStandInHost());
    ManagedRefProbe empty{none, ManagedRefTransferStep::kScriptReference};
    StreamReadValue(read, StreamWriteToBytes(empty));
    EXPECT_EQ(target->m_ManagedRef.GetScript(), 0);
    EXPECT_EQ(target->m_Instance, nullptr);
}

TEST_F(ManagedRefTest, SafeReadAssignsTheStoredScriptAndAMissingNodeKeepsTheCurrentOne)
{
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInHost* source = Keep(NewStandInHost());
    source->m_ManagedRef.SetScript(*source, mover->GetInstanceID(), nullptr);
    ManagedRefProbe written{source, ManagedRefTransferStep::kScriptReference};
    TypeTree stored;
    GenerateTypeTreeForValue(written, stored, 0, "Probe");
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(written);

    SerStandInHost* target = Keep(NewStandInHost());
    ManagedRefProbe read{target, ManagedRefTransferStep::kScriptReference};
    SafeReadValue(read, stored, bytes, "Probe");
    EXPECT_EQ(target->m_ManagedRef.GetScript(), mover->GetInstanceID());
    EXPECT_NE(target->m_Instance, nullptr);

    // A stored layout without "m_Script": SetScript still runs, with the unchanged reference.
    ManagedRefStoredInt other{"other", 5};
    TypeTree otherTree;
    GenerateTypeTreeForValue(other, otherTree, 0, "Probe");
    const int reportsBefore = target->m_ManagedRef.missingScriptReports;
    SafeReadValue(read, otherTree, StreamWriteToBytes(other), "Probe");
    EXPECT_EQ(target->m_ManagedRef.GetScript(), mover->GetInstanceID());
    EXPECT_EQ(target->m_ManagedRef.missingScriptReports, reportsBefore + 1);
}

TEST_F(ManagedRefTest, RemapAssignsTheRemappedScriptOnlyWithWriteBack)
{
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInScriptAsset* spinner = Keep(NewStandInScriptAsset("Spinner", "", 0));
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "no write-back");
        SerStandInHost* host = Keep(NewStandInHost());
        host->m_ManagedRef.SetScript(*host, mover->GetInstanceID(), nullptr);
        MapOneIDFunctor functor(mover->GetInstanceID(), spinner->GetInstanceID());
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        ManagedRefProbe probe{host, ManagedRefTransferStep::kScriptReference};
        transfer.TransferRoot(probe, "Probe");
        ASSERT_EQ(functor.seen.size(), 1u);
        EXPECT_EQ(functor.seen[0], mover->GetInstanceID());
        EXPECT_EQ(functor.flags[0], 0u);
        EXPECT_EQ(host->m_ManagedRef.GetScript(), writeBack ? spinner->GetInstanceID() : mover->GetInstanceID());
        EXPECT_EQ(host->m_ManagedRef.GetScriptClass(), writeBack ? &g_StandInSpinner : &g_StandInMover);
        EXPECT_EQ(host->m_ManagedRef.missingScriptReports, 0);
    }
}

TEST_F(ManagedRefTest, FieldsGoToTheInstalledWalkOfEachPassOnlyWithAnInstance)
{
    s_FieldWalkCalls.clear();
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInHost* host = Keep(NewStandInHost());
    SerStandInHost* bare = Keep(NewStandInHost());
    host->m_ManagedRef.SetScript(*host, mover->GetInstanceID(), nullptr);
    ASSERT_NE(host->m_Instance, nullptr);

    auto runAllPasses = [](SerStandInHost* target)
    {
        ManagedRefProbe probe{target, ManagedRefTransferStep::kScriptFields};
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(probe);
        StreamReadValue(probe, bytes);
        TypeTree tree;
        GenerateTypeTreeForValue(probe, tree, 0, "Probe");
        SafeReadValue(probe, tree, bytes, "Probe");
        MapOneIDFunctor functor(0, 0);
        PPtrRemapTransfer remap(0, true);
        remap.SetGenerateIDFunctor(&functor);
        remap.TransferRoot(probe, "Probe");
    };

    // Nothing installed: the fields are skipped.
    runAllPasses(host);
    EXPECT_TRUE(s_FieldWalkCalls.empty());

    SetScriptFieldsTransferFunctions(&kRecordingWalk);
    runAllPasses(bare);
    EXPECT_TRUE(s_FieldWalkCalls.empty()) << "no instance, no fields";

    runAllPasses(host);
    const char* const expected[] = {"stream write", "stream read", "type tree", "safe read", "remap"};
    ASSERT_EQ(s_FieldWalkCalls.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(expected[i]);
        EXPECT_STREQ(s_FieldWalkCalls[i].pass, expected[i]);
        EXPECT_EQ(s_FieldWalkCalls[i].instance, host->m_Instance);
        EXPECT_EQ(s_FieldWalkCalls[i].scriptClass, &g_StandInMover);
        EXPECT_EQ(s_FieldWalkCalls[i].cache, host->m_ManagedRef.GetScriptCache());
    }
}

// The script's fields are read under its class name, so a rename registered for the class finds a
// field stored under its former name.
SInt32 s_RenamedSpeed = 0;

TEST_F(ManagedRefTest, SafeReadOfFieldsAppliesTheScriptClassesRenames)
{
    SerStandInScriptAsset* mover = Keep(NewStandInScriptAsset("Mover", "Game", 0));
    SerStandInHost* host = Keep(NewStandInHost());
    host->m_ManagedRef.SetScript(*host, mover->GetInstanceID(), nullptr);
    ASSERT_NE(host->m_Instance, nullptr);
    static const ScriptFieldsTransferFunctions readSpeed = {
        nullptr, nullptr,
        [](SafeReadTransfer& transfer, void*, void*, ScriptAssetCache*) { transfer.Transfer(s_RenamedSpeed, "m_Speed"); },
        nullptr, nullptr};
    SetScriptFieldsTransferFunctions(&readSpeed);
    RegisterFieldNameConversion("Mover", "m_OldSpeed", "m_Speed");

    ManagedRefStoredInt stored{"m_OldSpeed", 42};
    TypeTree storedTree;
    GenerateTypeTreeForValue(stored, storedTree, 0, "Probe");
    ManagedRefProbe probe{host, ManagedRefTransferStep::kScriptFields};
    s_RenamedSpeed = 0;
    SafeReadValue(probe, storedTree, StreamWriteToBytes(stored), "Probe");
    ClearFieldNameConversions();
    EXPECT_EQ(s_RenamedSpeed, 42);
}
