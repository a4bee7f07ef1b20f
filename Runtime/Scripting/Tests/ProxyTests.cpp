// Script class proxies: the registry's 502 entries in group order and named by the rule, the
// registry walks, and the caches (class, pinned empty array, field offsets) that a rebuild fills and
// a reset empties, silently for absent classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Tests/FreshProcessCheck.h"
#include "Runtime/Scripting/Internal/ScriptingProxyCaches.h"
#include "Runtime/Scripting/Proxies/ScriptingProxies.h"
#include "Runtime/Scripting/Proxies/ScriptingProxyRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ClassTableTestScripts.h"

namespace
{
UInt32 ProxyTests_IndexOf(const char* name)
{
    const ScriptingProxyRegistry& registry = GetScriptingProxyRegistry();
    for (UInt32 i = 0; i < registry.GetCount(); ++i)
    {
        if (std::strcmp(registry.GetEntry(i).name.c_str(), name) == 0)
            return i;
    }
    return ~0u;
}

const ScriptingProxyCache& ProxyTests_Cache(const char* name)
{
    const UInt32 index = ProxyTests_IndexOf(name);
    EXPECT_LT(index, GetScriptingProxyCount()) << name;
    return GetScriptingProxyCache(index < GetScriptingProxyCount() ? index : 0);
}

void ProxyTests_ExpectEmpty(const ScriptingProxyCache& cache)
{
    EXPECT_EQ(cache.klass, nullptr);
    EXPECT_EQ(cache.array.gcHandle, kScriptingGCHandleNone);
    EXPECT_EQ(cache.array.kind, ManagedObjectHandle::kEmpty);
    EXPECT_EQ(cache.array.object, nullptr);
}

int s_proxyTestsInits = 0;
void ProxyTests_CountingInit()
{
    ++s_proxyTestsInits;
}
void ProxyTests_RegisteringInit()
{
    ++s_proxyTestsInits;
    RegisterScriptingProxy(GetScriptingProxyRegistry(), "::Scripting::TestScripts::LateProxy", &ProxyTests_CountingInit,
                           nullptr);
}
} // namespace

TEST(ScriptingProxyName, FollowsTheNamingRule)
{
    struct NameCase
    {
        const char* nameSpace;
        const char* enclosing;
        const char* className;
        int arity;
        const char* name;
    };
    const NameCase cases[] = {
        {"KovraEngine", "", "Terrain", 0, "::Scripting::KovraEngine::TerrainProxy"},
        {"KovraEngine.Experimental.TerrainAPI", "", "TerrainUtility", 0,
         "::Scripting::KovraEngine::Experimental::TerrainAPI::TerrainUtilityProxy"},
        {"KovraEngine", "ParticleSystem", "Particle", 0, "::Scripting::KovraEngine::ParticleSystem::ParticleProxy"},
        {"KovraEngine.Experimental", "", "IntegratedSubsystem", 1,
         "::Scripting::KovraEngine::Experimental::IntegratedSubsystem_1Proxy"},
        {"KovraEngineInternal.Input", "", "NativeInputSystem", 0,
         "::Scripting::KovraEngineInternal::Input::NativeInputSystemProxy"},
        {"Kovra.Profiling", "ProfilerMarker", "AutoScope", 0, "::Scripting::Kovra::Profiling::ProfilerMarker::AutoScopeProxy"},
        {"KovraEngine.Events", "", "KovraEvent", 4, "::Scripting::KovraEngine::Events::KovraEvent_4Proxy"},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(MakeScriptingProxyName(c.nameSpace, c.enclosing, c.className, c.arity).c_str(), c.name);
}

TEST(ScriptingProxyRegistry, HoldsEveryProxyOnceInGroupOrderAfterStartUp)
{
    // Entries are never removed and other tests append their own, so the count start-up leaves
    // shows only in a process that has run nothing else; the start-up entries stay the first 502.
    ExpectInFreshProcess(
        [] {
            std::fprintf(stderr, "entries %zu proxies %u\n", GetScriptingProxyRegistry().GetCount(),
                         GetScriptingProxyCount());
        },
        "entries 502 proxies 502\n");
    const ScriptingProxyRegistry& registry = GetScriptingProxyRegistry();
    ASSERT_GE(registry.GetCount(), 502u);
    ASSERT_EQ(GetScriptingProxyCount(), 502u);
    for (UInt32 i = 0; i < 502u; ++i)
    {
        const ScriptingProxyInfo& info = GetScriptingProxyInfo(i);
        EXPECT_STREQ(registry.GetEntry(i).name.c_str(),
                     MakeScriptingProxyName(info.nameSpace, info.enclosingClass, info.className, info.genericArity)
                         .c_str());
        EXPECT_NE(registry.GetEntry(i).init, nullptr);
        EXPECT_NE(registry.GetEntry(i).reset, nullptr);
    }
    // Group boundaries: terrain first, the core group between the fourth and the fifth, XR last.
    const struct
    {
        UInt32 index;
        const char* name;
    } marks[] = {
        {0, "::Scripting::KovraEngine::DetailPrototypeProxy"},
        {82, "::Scripting::KovraEngine::Experimental::VFX::VisualEffectAssetProxy"},
        {83, "::Scripting::Kovra::Collections::AllocatorProxy"},
        {396, "::Scripting::KovraEngine::RaycastHit2DProxy"},
        {397, "::Scripting::KovraEngine::AI::NavMeshProxy"},
        {501, "::Scripting::KovraEngine::XR::XRNodeStateProxy"},
    };
    for (const auto& mark : marks)
        EXPECT_STREQ(registry.GetEntry(mark.index).name.c_str(), mark.name);
    const char* const named[] = {
        "::Scripting::KovraEngine::Experimental::IntegratedSubsystemDescriptor_1Proxy",
        "::Scripting::KovraEngine::Events::KovraEvent_1Proxy",
        "::Scripting::KovraEngine::ObjectProxy",
        "::Scripting::KovraEngine::SocialPlatforms::GameCenter::GameCenterPlatformProxy",
        "::Scripting::KovraEngine::Experimental::PlayerLoop::EarlyUpdate::UpdatePreloadingProxy",
    };
    for (const char* name : named)
        EXPECT_LT(ProxyTests_IndexOf(name), 502u) << name;

    // Runs of the static list after start-up (as InitializeModules does) and a second static
    // initialisation of the core group register nothing twice.
    const size_t before = registry.GetCount();
    InitializeCoreModuleProxies();
    RunStaticInitCallbacks();
    EXPECT_EQ(registry.GetCount(), before);
}

TEST(ScriptingProxyCaches, RebuildFillsFoundClassesSilentlyAndResetEmptiesEveryCache)
{
    // A reset before any fill frees nothing and leaves every cache empty.
    RunScriptingProxyResets();
    for (UInt32 i = 0; i < GetScriptingProxyCount(); ++i)
        ProxyTests_ExpectEmpty(GetScriptingProxyCache(i));
    EXPECT_EQ(GetGUIStyleProxyClass(), nullptr);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        {
            ScopedLogCapture capture;
            RunScriptingProxyInits();
            EXPECT_EQ(capture.Count(), 0u); // absent assemblies and classes log nothing
        }
        int found = 0;
        for (UInt32 i = 0; i < GetScriptingProxyCount(); ++i)
        {
            const ScriptingProxyCache& cache = GetScriptingProxyCache(i);
            if (cache.klass == nullptr)
            {
                ProxyTests_ExpectEmpty(cache);
                continue;
            }
            ++found;
            EXPECT_NE(cache.array.gcHandle, kScriptingGCHandleNone);
            EXPECT_EQ(cache.array.kind, ManagedObjectHandle::kStrong);
            ScriptingArrayPtr array = static_cast<ScriptingArrayPtr>(cache.array.object);
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(ScriptingArrayGetLength(array), 0u);
            EXPECT_EQ(aotrun::ClassGetElementClass(aotrun::ObjectGetClass(reinterpret_cast<aotrun::Object*>(array))),
                      cache.klass);
        }
        // The proxied classes of the test assembly: Object, Application, StackTraceUtility,
        // SupportedRenderingFeatures, EarlyUpdate and its step UpdatePreloading (found through its
        // enclosing class), GUIContent, GUIStyle, GUITargetAttribute, GUIUtility, ContactPoint2D,
        // DownloadHandler, VideoClip; and the class library's KovraException.
        EXPECT_EQ(found, 14);
        EXPECT_EQ(ProxyTests_Cache("::Scripting::KovraEngine::GUIContentProxy").klass,
                  tabletests::GUIContent::StaticClass());
        EXPECT_EQ(ProxyTests_Cache("::Scripting::KovraEngine::Experimental::PlayerLoop::EarlyUpdate::UpdatePreloadingProxy").klass,
                  tabletests::EarlyUpdate::UpdatePreloading::StaticClass());
        EXPECT_EQ(GetGUIStyleProxyClass(), tabletests::GUIStyle::StaticClass());
        EXPECT_EQ(GetObjectProxyCachedPtrField().offset, 16);
        // The three reference fields follow the 16-byte object header in declaration order.
        EXPECT_EQ(GetGUIContentProxyField(kGUIContentProxyText).offset, 16);
        EXPECT_EQ(GetGUIContentProxyField(kGUIContentProxyImage).offset, 24);
        EXPECT_EQ(GetGUIContentProxyField(kGUIContentProxyTooltip).offset, 32);
        EXPECT_NE(GetGUIContentProxyField(kGUIContentProxyTooltip).field, nullptr);
        // The nine terrain proxies: that assembly is not loaded.
        for (UInt32 i = 0; i < 9; ++i)
            ProxyTests_ExpectEmpty(GetScriptingProxyCache(i));
    }

    RunScriptingProxyResets();
    for (UInt32 i = 0; i < GetScriptingProxyCount(); ++i)
        ProxyTests_ExpectEmpty(GetScriptingProxyCache(i));
    EXPECT_EQ(GetGUIStyleProxyClass(), nullptr);
    EXPECT_EQ(GetObjectProxyCachedPtrField().offset, -1);
    EXPECT_STREQ(GetObjectProxyCachedPtrField().nativeName, "CachedPtr");
    const char* const nativeNames[] = {"Text", "Image", "Tooltip"};
    for (int i = 0; i < 3; ++i)
    {
        const ScriptingProxyFieldRecord& record = GetGUIContentProxyField(static_cast<GUIContentProxyField>(i));
        EXPECT_EQ(record.offset, -1);
        EXPECT_EQ(record.field, nullptr);
        EXPECT_STREQ(record.nativeName, nativeNames[i]);
    }
}

// Adds entries to the process's registry for good: the tests above read only the start-up ones.
TEST(ScriptingProxyRegistry, WalksSkipNullCallbacksAndReachEntriesAddedDuringTheWalk)
{
    ScriptingProxyRegistry& registry = GetScriptingProxyRegistry();
    const size_t before = registry.GetCount();
    RegisterScriptingProxy(registry, "::Scripting::TestScripts::NoResetProxy", &ProxyTests_RegisteringInit, nullptr);
    RegisterScriptingProxy(registry, "::Scripting::TestScripts::NoInitProxy", nullptr, &ProxyTests_CountingInit);
    s_proxyTestsInits = 0;
    RunScriptingProxyInits();
    // The registering init, then the entry it appended during the walk.
    EXPECT_EQ(s_proxyTestsInits, 2);
    ASSERT_EQ(registry.GetCount(), before + 3);
    EXPECT_STREQ(registry.GetEntry(before + 2).name.c_str(), "::Scripting::TestScripts::LateProxy");
    s_proxyTestsInits = 0;
    RunScriptingProxyResets(); // the null resets are skipped; the one reset counts
    EXPECT_EQ(s_proxyTestsInits, 1);
}
