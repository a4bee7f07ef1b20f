// Script caches: the kind of a class, the fixed method entries with their signature rules and error
// texts, the engine message entries with their parameter rules, the execution order, one shared
// record per class with its reference count, and entries the animation module names.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"

namespace behaviourtests
{
namespace
{
// A record of its own (not in the map), freed at the end of the scope.
class CacheTest_Built
{
public:
    CacheTest_Built(aotrun::Class* klass, Object* context = nullptr, SInt32 order = 0)
        : m_Cache(BuildScriptCache(klass, context, order))
    {
    }
    ~CacheTest_Built() { m_Cache->Release(); }
    CacheTest_Built(const CacheTest_Built&) = delete;
    CacheTest_Built& operator=(const CacheTest_Built&) = delete;
    ScriptAssetCache* operator->() const { return m_Cache; }
    ScriptAssetCache& operator*() const { return *m_Cache; }

private:
    ScriptAssetCache* m_Cache;
};

const char* CacheTest_MethodName(ScriptingMethodPtr method)
{
    return method != nullptr ? ScriptingMethodGetName(method) : "(none)";
}

int s_cacheTestNewCaches = 0;
void CacheTest_CountNewCache(ScriptAssetCache*)
{
    ++s_cacheTestNewCaches;
}

std::string CacheTest_Messages(const ScopedLogCapture& capture)
{
    std::string all;
    for (const CapturedLogRecord& record : capture.Records())
        all += record.message + "|";
    return all;
}
} // namespace

TEST(ScriptAssetCache, KindOfAClass)
{
    const struct
    {
        const char* what;
        aotrun::Class* klass;
        SInt32 kind;
    } cases[] = {
        {"no class", nullptr, kScriptKindNoClass},
        {"abstract", AbstractBehaviour::StaticClass(), kScriptKindAbstract},
        {"generic definition", GenericBehaviourDefinition(), kScriptKindGeneric},
        {"neither component nor scriptable object", PlainObject::StaticClass(), kScriptKindWrongBase},
        {"component", Recorder::StaticClass(), kScriptKindBehaviour},
        {"component through a base", EarlyRecorder::StaticClass(), kScriptKindBehaviour},
        {"scriptable object", SettingsRecorder::StaticClass(), kScriptKindScriptableObject},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedLogCapture capture;
        CacheTest_Built cache(c.klass);
        EXPECT_EQ(cache->GetKind(), c.kind);
        EXPECT_EQ(cache->GetClass(), c.klass);
        EXPECT_EQ(cache->GetKey(), ~static_cast<UInt64>(reinterpret_cast<uintptr_t>(c.klass)));
        // An unusable class has no table at all: nothing can be called on it.
        EXPECT_EQ(cache->GetMethodTable() == nullptr, c.kind < 0);
        EXPECT_EQ(capture.Count(), 0u) << CacheTest_Messages(capture);
    }
}

TEST(ScriptAssetCache, FixedEntriesOfARecordingScript)
{
    CacheTest_Built cache(Recorder::StaticClass());
    ASSERT_NE(cache->GetMethodTable(), nullptr);
    EXPECT_EQ(cache->GetMethodCount(),
              static_cast<size_t>(kScriptMethodFixedCount + GetMessageHandlerTable().GetMessageCount()));
    const struct
    {
        int index;
        const char* name; // null: empty
    } entries[] = {
        {kScriptMethodUpdate, "Update"},         {kScriptMethodLateUpdate, "LateUpdate"},
        {kScriptMethodFixedUpdate, "FixedUpdate"}, {kScriptMethodAwake, "Awake"},
        {kScriptMethodInternalAwake, nullptr},   {kScriptMethodPlainStart, "Start"},
        {kScriptMethodPlainMain, nullptr},       {kScriptMethodOnRenderObject, nullptr},
        {kScriptMethodOnEnable, "OnEnable"},     {kScriptMethodOnEnableInternal, nullptr},
        {kScriptMethodOnDisable, "OnDisable"},   {kScriptMethodOnDisableInternal, nullptr},
        {kScriptMethodStart, "Start"},           {kScriptMethodMain, nullptr},
        {kScriptMethodOnRenderImage, nullptr},   {kScriptMethodOnGUI, nullptr},
        {kScriptMethodOnDestroy, "OnDestroy"},   {kScriptMethodOnAudioFilterRead, nullptr},
    };
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.index);
        EXPECT_STREQ(CacheTest_MethodName(cache->GetMethod(entry.index)), entry.name ? entry.name : "(none)");
    }
}

TEST(ScriptAssetCache, RefusedSignaturesLeaveTheirEntryEmptyWithTheirMessage)
{
    Object* context = CreateGameObject("Signature context");
    ScopedLogCapture capture;
    CacheTest_Built cache(SignatureErrors::StaticClass(), context);
    const struct
    {
        int index;
        bool set;
        const char* message; // null: no message of its own
    } entries[] = {
        {kScriptMethodUpdate, false, "Script error (SignatureErrors): Update() can not take parameters."},
        {kScriptMethodOnEnable, false, "Script error (SignatureErrors): OnEnable() can not be a coroutine."},
        // An enumerator Start is a coroutine start: only the coroutine entry holds it, silently.
        {kScriptMethodPlainStart, false, nullptr},
        {kScriptMethodStart, true, nullptr},
        {kScriptMethodOnRenderImage, false,
         "Script error (SignatureErrors): OnRenderImage.\nThe function must have exactly 2 parameters.\n"
         "The function will be ignored."},
        {kScriptMethodOnAudioFilterRead, false,
         "Script error(SignatureErrors): OnAudioFilterRead.\nThe function parameters have to be of type: "
         "Single[] and Int32.\nThe function will be ignored."},
        {kScriptMethodLateUpdate, true, nullptr},
        {kScriptMethodOnDestroy, true, nullptr},
    };
    size_t expectedMessages = 0;
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.index);
        EXPECT_EQ(cache->GetMethod(entry.index) != nullptr, entry.set);
        if (entry.message == nullptr)
            continue;
        ++expectedMessages;
        bool found = false;
        for (const CapturedLogRecord& record : capture.Records())
            if (record.message == entry.message)
            {
                found = true;
                EXPECT_EQ(record.mode, kLogModeResourceError | kLogModeLog);
                EXPECT_EQ(record.instanceID, context->GetInstanceID());
            }
        EXPECT_TRUE(found) << CacheTest_Messages(capture);
    }
    EXPECT_EQ(capture.Count(), expectedMessages) << CacheTest_Messages(capture);
    DestroyObjectImmediate(context);
}

TEST(ScriptAssetCache, AcceptedImageAndAudioCallbacks)
{
    ScopedLogCapture capture;
    CacheTest_Built cache(GoodCallbacks::StaticClass());
    EXPECT_STREQ(CacheTest_MethodName(cache->GetMethod(kScriptMethodOnRenderImage)), "OnRenderImage");
    EXPECT_STREQ(CacheTest_MethodName(cache->GetMethod(kScriptMethodOnAudioFilterRead)), "OnAudioFilterRead");
    EXPECT_STREQ(CacheTest_MethodName(cache->GetMethod(kScriptMethodPlainStart)), "Start");
    EXPECT_EQ(capture.Count(), 0u) << CacheTest_Messages(capture);
}

TEST(ScriptAssetCache, DerivedMethodHidesTheBaseOne)
{
    CacheTest_Built cache(DerivedMover::StaticClass());
    EXPECT_EQ(ScriptingMethodGetClass(cache->GetMethod(kScriptMethodUpdate)), DerivedMover::StaticClass());
    EXPECT_EQ(ScriptingMethodGetClass(cache->GetMethod(kScriptMethodFixedUpdate)), BaseMover::StaticClass());
}

TEST(ScriptAssetCache, MessageEntriesAndParameterRules)
{
    GetMessageHandlerTable().EnsureBuilt(); // messages have their indices only once the table is built
    const int hit = kScriptMethodFixedCount + TestHitMessage().GetIndex();
    const int touch = kScriptMethodFixedCount + TestTouchMessage().GetIndex();
    const int ping = kScriptMethodFixedCount + TestPingMessage().GetIndex();
    const EngineMessage* quietMessage = GetMessageHandlerTable().FindMessage("OnTestQuiet");
    ASSERT_NE(quietMessage, nullptr);
    const int quiet = kScriptMethodFixedCount + quietMessage->GetIndex();
    const struct
    {
        const char* what;
        aotrun::Class* klass;
        bool hit, touch, ping;
        const char* messages; // every message, each followed by '|'
    } cases[] = {
        {"exact parameter classes", MessageReceiver::StaticClass(), true, true, true, ""},
        {"System.Object parameters", LooseReceiver::StaticClass(), true, true, false, ""},
        {"by reference, wrong class, parameter without one", RefReceiver::StaticClass(), false, false, false,
         "Script error: OnTestHit\nref keyword is not allowed in Collision parameter.\nThe message will be "
         "ignored.|"
         "Script error: OnTestTouch\nThis message parameter has to be of type: GameObject\nThe message will be "
         "ignored.|"
         "Script error: OnTestPing\nThe message may not have any parameters.\nThe message will be ignored.|"},
        {"out parameter, two parameters", OutReceiver::StaticClass(), false, false, true,
         "Script error: OnTestHit\nout keyword is not allowed in Collision parameter.\nThe message will be "
         "ignored.|"
         "Script error: OnTestTouch\nThe message must have 0 or 1 parameters.\nThe message will be ignored.|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedLogCapture capture;
        CacheTest_Built cache(c.klass);
        EXPECT_EQ(cache->GetMethod(hit) != nullptr, c.hit);
        EXPECT_EQ(cache->GetMethod(touch) != nullptr, c.touch);
        EXPECT_EQ(cache->GetMethod(ping) != nullptr, c.ping);
        // Not a script message: a method of its name is never entered.
        EXPECT_EQ(cache->GetMethod(quiet), nullptr);
        std::string messages = CacheTest_Messages(capture);
        // Message order follows the message table (by name), so compare as sets of lines.
        for (std::string expected = c.messages; !expected.empty();)
        {
            const size_t end = expected.find('|');
            const std::string one = expected.substr(0, end + 1);
            const size_t at = messages.find(one);
            EXPECT_NE(at, std::string::npos) << one;
            if (at != std::string::npos)
                messages.erase(at, one.size());
            expected.erase(0, end + 1);
        }
        EXPECT_EQ(messages, "");
    }
}

TEST(ScriptAssetCache, DeprecatedLevelMessageWarnsAndStillTakesTheMethod)
{
    const EngineMessage* levelMessage = GetMessageHandlerTable().FindMessage("OnLevelWasLoaded");
    ASSERT_NE(levelMessage, nullptr);
    ScopedLogCapture capture;
    CacheTest_Built cache(LevelListener::StaticClass());
    EXPECT_NE(cache->GetMethod(kScriptMethodFixedCount + levelMessage->GetIndex()), nullptr);
    ASSERT_EQ(capture.Count(), 1u) << CacheTest_Messages(capture);
    EXPECT_EQ(capture.Records()[0].mode, kLogModeScriptingWarning);
    EXPECT_EQ(capture.Records()[0].message,
              "OnLevelWasLoaded was found on LevelListener\nThis message has been deprecated and will be removed "
              "in a later version of Kovra.\nAdd a delegate to SceneManager.sceneLoaded instead to get "
              "notifications after scene loading has completed");
}

TEST(ScriptAssetCache, ExecutionOrderComesFromTheClassUnlessGiven)
{
    EXPECT_EQ(CacheTest_Built(EarlyRecorder::StaticClass())->GetExecutionOrder(), -5);
    EXPECT_EQ(CacheTest_Built(LateRecorder::StaticClass())->GetExecutionOrder(), 5);
    EXPECT_EQ(CacheTest_Built(Recorder::StaticClass())->GetExecutionOrder(), 0);
    EXPECT_EQ(CacheTest_Built(LateRecorder::StaticClass(), nullptr, 12)->GetExecutionOrder(), 12);
}

TEST(ScriptAssetCache, OneSharedRecordPerClassBuiltOnce)
{
    GetEngineCallbacks().newScriptAssetCache.Register(&CacheTest_CountNewCache);
    s_cacheTestNewCaches = 0;
    aotrun::Class* klass = nested::Outer::Inner::StaticClass();
    ASSERT_EQ(FindScriptCache(klass), nullptr);
    const size_t before = GetScriptCacheCount();

    ScriptAssetCache* first = GetOrCreateScriptCache(klass, nullptr, 0);
    first->Retain();
    EXPECT_EQ(FindScriptCache(klass), first);
    EXPECT_EQ(first->GetReferenceCount(), 2); // the map and one holder
    ScriptAssetCache* second = GetOrCreateScriptCache(klass, nullptr, 0);
    EXPECT_EQ(second, first);
    second->Retain();
    EXPECT_EQ(s_cacheTestNewCaches, 1);
    EXPECT_EQ(GetScriptCacheCount(), before + 1);

    // A later holder's non-zero order replaces the record's.
    EXPECT_EQ(GetOrCreateScriptCache(klass, nullptr, 7)->GetExecutionOrder(), 7);

    first->Release();
    EXPECT_EQ(FindScriptCache(klass), second);
    second->Release(); // only the map held it now: the entry goes with the record
    EXPECT_EQ(FindScriptCache(klass), nullptr);
    EXPECT_EQ(GetScriptCacheCount(), before);

    // Gone from the map, so the next holder builds it again.
    ScriptAssetCache* again = GetOrCreateScriptCache(klass, nullptr, 0);
    again->Retain();
    EXPECT_EQ(s_cacheTestNewCaches, 2);
    again->Release();
    GetEngineCallbacks().newScriptAssetCache.Unregister(&CacheTest_CountNewCache);
}

TEST(ScriptAssetCache, UnusableClassesSkipTheNewCacheCallbacks)
{
    GetEngineCallbacks().newScriptAssetCache.Register(&CacheTest_CountNewCache);
    s_cacheTestNewCaches = 0;
    {
        CacheTest_Built plain(PlainObject::StaticClass());
        CacheTest_Built none(nullptr);
        CacheTest_Built usable(Recorder::StaticClass());
    }
    EXPECT_EQ(s_cacheTestNewCaches, 1);
    GetEngineCallbacks().newScriptAssetCache.Unregister(&CacheTest_CountNewCache);
}

namespace
{
// A state check of the kind the animation module registers: three engine objects expected.
ScriptingMethodPtr CacheTest_StateCheck(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    ScriptingClassPtr object = EngineObject::StaticClass();
    return CheckMethodSignature(method, klass, object, object, object, context) ? method : nullptr;
}
ScriptingMethodPtr CacheTest_AcceptAll(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    return method;
}
} // namespace

TEST(ScriptAssetCache, EntriesNamedByTheAnimationModule)
{
    const int entry = kScriptMethodFirstAnimationState;
    ASSERT_STREQ(GetScriptMethodSlotName(entry), "");
    {
        CacheTest_Built unnamed(StateListener::StaticClass());
        EXPECT_EQ(unnamed->GetMethod(entry), nullptr);
    }
    RegisterScriptMethodSlot(entry, &CacheTest_StateCheck, "OnStateEnter");
    {
        ScopedLogCapture capture;
        CacheTest_Built checked(StateListener::StaticClass());
        EXPECT_EQ(checked->GetMethod(entry), nullptr);
        ASSERT_EQ(capture.Count(), 1u) << CacheTest_Messages(capture);
        EXPECT_EQ(capture.Records()[0].message, "Script error (StateListener): OnStateEnter.\nThe function must "
                                                "have exactly 3 parameters.\nThe function will be ignored.");
    }
    RegisterScriptMethodSlot(entry, &CacheTest_AcceptAll, "OnStateEnter");
    {
        CacheTest_Built accepted(StateListener::StaticClass());
        EXPECT_STREQ(CacheTest_MethodName(accepted->GetMethod(entry)), "OnStateEnter");
    }
    RegisterScriptMethodSlot(entry, nullptr, "");
}

TEST(ScriptAssetCache, CoroutineMethodsAreThoseDeclaredToReturnAnEnumerator)
{
    EXPECT_TRUE(IsCoroutineMethod(ScriptingFindMethod(SignatureErrors::StaticClass(), "Start", 0, 0)));
    EXPECT_FALSE(IsCoroutineMethod(ScriptingFindMethod(Recorder::StaticClass(), "Start", 0, 0)));
    EXPECT_FALSE(IsCoroutineMethod(nullptr));
}
} // namespace behaviourtests
