// Handles and wrappers: what keeps a script object alive, one wrapper per native object however
// many threads ask, and destruction that leaves the script side a wrapper whose native object is
// gone rather than a dangling address.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/TestScripts.h"

namespace scriptingtests
{
namespace
{
__attribute__((noinline)) void WrapperTests_ScrubStack()
{
    // Old frames may still hold copies of pointers that a conservative scan would see.
    volatile char buffer[32768];
    std::memset(const_cast<char*>(buffer), 0, sizeof(buffer));
}

void WrapperTests_Collect()
{
    WrapperTests_ScrubStack();
    ScriptingGCCollect();
    ScriptingGCCollect();
}

__attribute__((noinline)) void WrapperTests_MakeHandles(std::vector<ManagedObjectHandle>& out, int count,
                                                        ManagedObjectHandle::Kind kind)
{
    for (int i = 0; i < count; ++i)
    {
        ManagedObjectHandle handle;
        ManagedObjectHandle::Acquire(handle, aotrun::New<Calculator>(), kind);
        out.push_back(handle);
    }
}

int WrapperTests_CountLive(const std::vector<ManagedObjectHandle>& handles)
{
    int live = 0;
    for (const ManagedObjectHandle& handle : handles)
        live += GetManagedObjectHandleTarget(handle) != nullptr ? 1 : 0;
    return live;
}

// The script runtime manager's table, as far as these tests need it.
ScriptingClassPtr WrapperTests_ClassForType(UInt32 runtimeTypeIndex)
{
    if (runtimeTypeIndex == ScriptingTestThing::GetTypeStatic()->runtimeTypeIndex)
        return ThingWrapper::StaticClass();
    return nullptr;
}

struct WrapperTests_ScopedClassTable
{
    WrapperTests_ScopedClassTable() { SetScriptingClassForNativeTypeLookup(WrapperTests_ClassForType); }
    ~WrapperTests_ScopedClassTable() { SetScriptingClassForNativeTypeLookup(nullptr); }
};

void* WrapperTests_CachedPtr(ScriptingObjectPtr wrapper)
{
    return static_cast<EngineObject*>(wrapper)->m_CachedPtr;
}
} // namespace

TEST(ManagedObjectHandles, AcquireSetsKindHandleAndCacheByKind)
{
    struct AcquireCase
    {
        ManagedObjectHandle::Kind kind;
        bool withObject;
        bool expectCached;
    };
    const AcquireCase cases[] = {
        {ManagedObjectHandle::kWeak, false, false},
        {ManagedObjectHandle::kStrong, false, false},
        {ManagedObjectHandle::kWeak, true, false},
        {ManagedObjectHandle::kStrong, true, true},
    };
    for (const AcquireCase& c : cases)
    {
        SCOPED_TRACE(int(c.kind) * 10 + int(c.withObject));
        ScriptingObjectPtr object = c.withObject ? ScriptingObjectNew(Calculator::StaticClass()) : nullptr;
        ManagedObjectHandle handle;
        ManagedObjectHandle::Acquire(handle, object, c.kind);
        EXPECT_EQ(handle.kind, UInt32(c.kind));
        EXPECT_EQ(handle.gcHandle != kScriptingGCHandleNone, c.withObject);
        EXPECT_EQ(handle.object, c.expectCached ? object : nullptr);
        EXPECT_EQ(GetManagedObjectHandleTarget(handle), object);
        ManagedObjectHandle::Release(handle);
        EXPECT_EQ(handle.kind, UInt32(ManagedObjectHandle::kEmpty));
        EXPECT_EQ(handle.gcHandle, kScriptingGCHandleNone);
        EXPECT_EQ(GetManagedObjectHandleTarget(handle), nullptr);
    }
    ManagedObjectHandle empty;
    ManagedObjectHandle::Release(empty); // frees nothing
    EXPECT_EQ(empty.gcHandle, kScriptingGCHandleNone);
}

TEST(ManagedObjectHandles, WeakTargetsReadNullAfterACollectionStrongOnesKeepTheirObject)
{
    std::vector<ManagedObjectHandle> weak, strong;
    WrapperTests_MakeHandles(weak, 200, ManagedObjectHandle::kWeak);
    WrapperTests_MakeHandles(strong, 200, ManagedObjectHandle::kStrong);
    for (size_t i = 0; i < strong.size(); ++i)
        static_cast<Calculator*>(strong[i].object)->m_Calls = int32_t(i);
    WrapperTests_Collect();
    // The stack scan is conservative: a stray word may keep a few weak targets alive.
    EXPECT_LE(WrapperTests_CountLive(weak), 20);
    for (size_t i = 0; i < strong.size(); ++i)
    {
        auto* calculator = static_cast<Calculator*>(GetManagedObjectHandleTarget(strong[i]));
        ASSERT_EQ(calculator, strong[i].object);
        ASSERT_EQ(calculator->m_Calls, int32_t(i));
        ASSERT_EQ(ScriptingGCHandleGetTarget(strong[i].gcHandle), calculator);
    }
    // FreeGCHandle leaves the record as it was; after it the object is the collector's.
    for (ManagedObjectHandle& handle : strong)
    {
        ManagedObjectHandle::FreeGCHandle(handle);
        EXPECT_EQ(handle.kind, UInt32(ManagedObjectHandle::kStrong));
        EXPECT_EQ(ScriptingGCHandleGetTarget(handle.gcHandle), nullptr);
    }
    for (ManagedObjectHandle& handle : weak)
        ManagedObjectHandle::Release(handle);
}

TEST(ScriptingWrappers, CreatedFromTheNearestNativeTypeWithAScriptClass)
{
    WrapperTests_ScopedClassTable table;
    ScriptingTestThing* thing = CreateScriptingTestObject<ScriptingTestThing>();
    ScriptingTestChildThing* child = CreateScriptingTestObject<ScriptingTestChildThing>();
    ScriptingTestUnwrapped* unwrapped = CreateScriptingTestObject<ScriptingTestUnwrapped>();
    ScriptingTestSelfCreated* selfCreated = CreateScriptingTestObject<ScriptingTestSelfCreated>();

    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(thing);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), ThingWrapper::StaticClass());
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), thing);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), thing->GetInstanceID());
    EXPECT_EQ(GetOrCreateScriptingWrapper(thing), wrapper);
    EXPECT_EQ(thing->GetCachedScriptingObject(), wrapper);

    ScriptingObjectPtr childWrapper = GetOrCreateScriptingWrapper(child);
    ASSERT_NE(childWrapper, nullptr);
    EXPECT_NE(childWrapper, wrapper);
    EXPECT_EQ(ScriptingObjectGetClass(childWrapper), ThingWrapper::StaticClass());

    EXPECT_EQ(GetOrCreateScriptingWrapper(unwrapped), nullptr);   // no script class below the root
    EXPECT_EQ(GetOrCreateScriptingWrapper(selfCreated), nullptr); // its script side creates itself
    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(nullptr), 0);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(ScriptingObjectNew(ThingWrapper::StaticClass())), 0);

    for (::Object* object : {static_cast<::Object*>(thing), static_cast<::Object*>(child),
                             static_cast<::Object*>(unwrapped), static_cast<::Object*>(selfCreated)})
        DestroyObjectCore(object);
    // Destroyed: the wrapper stays, its native object does not.
    EXPECT_EQ(WrapperTests_CachedPtr(wrapper), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), 0);
}

TEST(ScriptingWrappers, WithoutTheClassTableNoWrapperIsCreated)
{
    ScriptingTestThing* thing = CreateScriptingTestObject<ScriptingTestThing>();
    EXPECT_EQ(GetOrCreateScriptingWrapper(thing), nullptr);
    DestroyObjectCore(thing);
}

TEST(ScriptingWrappers, TwoBindsGiveOneWrapper)
{
    ScriptingTestThing* thing = CreateScriptingTestObject<ScriptingTestThing>();
    ScriptingObjectPtr first = ScriptingObjectNew(ThingWrapper::StaticClass());
    ScriptingObjectPtr second = ScriptingObjectNew(ThingWrapper::StaticClass());
    EXPECT_EQ(GetOrBindCachedScriptingObject(first, thing), first);
    EXPECT_EQ(GetOrBindCachedScriptingObject(second, thing), first);
    EXPECT_EQ(WrapperTests_CachedPtr(first), thing);
    EXPECT_EQ(WrapperTests_CachedPtr(second), nullptr);
    EXPECT_EQ(thing->GetCachedScriptingObject(), first);
    EXPECT_EQ(ScriptingObjectNewBound(ThingWrapper::StaticClass(), thing), first);

    // A class without m_CachedPtr cannot wrap anything.
    ScriptingTestThing* other = CreateScriptingTestObject<ScriptingTestThing>();
    {
        ScopedLogCapture log;
        EXPECT_EQ(GetOrBindCachedScriptingObject(ScriptingObjectNew(Empty::StaticClass()), other), nullptr);
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(other->GetCachedScriptingObject(), nullptr);
    DestroyObjectCore(thing);
    DestroyObjectCore(other);
}

TEST(ScriptingWrappers, ConcurrentRequestsForOneObjectEndWithOneWrapper)
{
    WrapperTests_ScopedClassTable table;
    constexpr int kThreads = 6;
    constexpr int kObjects = 50;
    std::vector<ScriptingTestThing*> things;
    for (int i = 0; i < kObjects; ++i)
        things.push_back(CreateScriptingTestObject<ScriptingTestThing>());
    std::vector<std::vector<ScriptingObjectPtr>> seen(kThreads, std::vector<ScriptingObjectPtr>(kObjects));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ScriptingThreadAttachScope attach(ScriptingDomainGet());
                ++ready;
                while (ready.load() < kThreads)
                {
                }
                for (int i = 0; i < kObjects; ++i)
                    seen[t][i] = GetOrCreateScriptingWrapper(things[i]);
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kObjects; ++i)
    {
        ASSERT_NE(seen[0][i], nullptr);
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << "object " << i << " thread " << t;
        EXPECT_EQ(things[i]->GetCachedScriptingObject(), seen[0][i]);
        DestroyObjectCore(things[i]);
    }
}

namespace
{
// Wrappers of a batch of native objects, remembered only through weak handles.
__attribute__((noinline)) void WrapperTests_WrapAll(const std::vector<ScriptingTestThing*>& things,
                                                    std::vector<ManagedObjectHandle>& outWeak)
{
    for (ScriptingTestThing* thing : things)
    {
        ManagedObjectHandle weak;
        ManagedObjectHandle::AcquireWeak(weak, GetOrCreateScriptingWrapper(thing));
        outWeak.push_back(weak);
    }
}
} // namespace

TEST(ScriptingWrappers, DestroyingNativeObjectsWhileAnotherThreadCollects)
{
    WrapperTests_ScopedClassTable table;
    constexpr int kObjects = 300;
    std::vector<ScriptingTestThing*> things;
    for (int i = 0; i < kObjects; ++i)
        things.push_back(CreateScriptingTestObject<ScriptingTestThing>());
    std::vector<ManagedObjectHandle> weak;
    WrapperTests_WrapAll(things, weak);

    // The native objects' strong handles alone keep their wrappers alive.
    WrapperTests_Collect();
    ASSERT_EQ(WrapperTests_CountLive(weak), kObjects);

    std::atomic<bool> stop{false};
    std::atomic<int> collections{0};
    std::thread collector(
        [&]
        {
            ScriptingThreadAttachScope attach(ScriptingDomainGet());
            while (!stop.load())
            {
                ScriptingGCCollect();
                ++collections;
            }
        });
    while (collections.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < kObjects; ++i)
    {
        ScriptingObjectPtr wrapper = GetManagedObjectHandleTarget(weak[i]);
        ASSERT_NE(wrapper, nullptr) << "wrapper " << i << " collected while its native object lived";
        ASSERT_EQ(WrapperTests_CachedPtr(wrapper), things[i]);
        DestroyObjectCore(things[i]);
        ASSERT_EQ(WrapperTests_CachedPtr(wrapper), nullptr);
        if (i % 50 == 0)
            aotrun::New<Calculator>(); // allocations are collection points too
    }
    stop = true;
    collector.join();
    EXPECT_GT(collections.load(), 1);

    // Released by destruction: the wrappers are now the collector's.
    WrapperTests_Collect();
    EXPECT_LE(WrapperTests_CountLive(weak), kObjects / 10);
    for (ManagedObjectHandle& handle : weak)
        ManagedObjectHandle::Release(handle);
}

TEST(ScriptingWrappers, TrackedReferencesPointBackAtTheirRecord)
{
    ManagedObjectHandle handle;
    ScriptingObjectPtr tracked = GetOrCreateTrackedReference(handle, TrackedState::StaticClass());
    ASSERT_NE(tracked, nullptr);
    EXPECT_EQ(static_cast<TrackedState*>(tracked)->m_Handle, &handle);
    EXPECT_EQ(handle.kind, UInt32(ManagedObjectHandle::kStrong));
    EXPECT_EQ(GetOrCreateTrackedReference(handle, TrackedState::StaticClass()), tracked);

    // A stale weak record is released and replaced.
    ManagedObjectHandle stale;
    stale.kind = ManagedObjectHandle::kWeak;
    ScriptingObjectPtr fresh = GetOrCreateTrackedReference(stale, TrackedState::StaticClass());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(stale.kind, UInt32(ManagedObjectHandle::kStrong));
    EXPECT_EQ(stale.object, fresh);

    ManagedObjectHandle tooSmall;
    {
        ScopedLogCapture log;
        EXPECT_EQ(GetOrCreateTrackedReference(tooSmall, Empty::StaticClass()), nullptr);
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(tooSmall.kind, UInt32(ManagedObjectHandle::kEmpty));
    ManagedObjectHandle::Release(handle);
    ManagedObjectHandle::Release(stale);
}
} // namespace scriptingtests
