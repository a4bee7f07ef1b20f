// Native plug-in interfaces: the registry behind the table, the start-up registrations, the graphics
// interface (renderer, device events, event IDs), the profiler-callbacks interface with its slots and
// marker-event nodes, the shader-compiler configuration and the rendering hook queries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Profiler/Profiler.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/RenderingServices.h"
#include "Runtime/Core/Tests/FreshProcessCheck.h"

namespace
{
int s_PiDummy[3];
} // namespace

TEST(PluginInterfaces, FirstRegistrationWinsAndStartUpRegistersBothInterfaces)
{
    const PluginInterfaceTable& table = GetPluginInterfaceTable();
    EXPECT_EQ(table.GetPluginInterfaceByHalves(1, 2), nullptr) << "no registry before start-up";
    RunStaticInitCallbacks();
    EXPECT_NE(table.GetPluginInterface(kPluginGraphicsInterfaceGUID), nullptr);
    EXPECT_NE(table.GetPluginInterface(kPluginProfilerCallbacksGUID), nullptr);

    table.RegisterPluginInterface({5, 6}, &s_PiDummy[0]);
    table.RegisterPluginInterfaceByHalves(5, 6, &s_PiDummy[1]);
    table.RegisterPluginInterfaceByHalves(6, 5, &s_PiDummy[2]);
    EXPECT_EQ(table.GetPluginInterfaceByHalves(5, 6), &s_PiDummy[0]);
    EXPECT_EQ(table.GetPluginInterface({6, 5}), &s_PiDummy[2]);
    EXPECT_EQ(table.GetPluginInterface({5, 7}), nullptr);

    RunStaticCleanupCallbacks();
    EXPECT_EQ(table.GetPluginInterface(kPluginGraphicsInterfaceGUID), nullptr) << "the registry is gone";
}

namespace
{
std::vector<std::pair<int, int>> s_PiDeviceEvents;
template <int N>
void PiDeviceEvent(int eventType)
{
    s_PiDeviceEvents.push_back({N, eventType});
}
template <int... N>
void PiRegisterMany(const PluginGraphicsInterface& graphics, std::integer_sequence<int, N...>)
{
    (graphics.RegisterDeviceEventCallback(PiDeviceEvent<N + 10>), ...);
}
template <int... N>
void PiUnregisterMany(const PluginGraphicsInterface& graphics, std::integer_sequence<int, N...>)
{
    (graphics.UnregisterDeviceEventCallback(PiDeviceEvent<N + 10>), ...);
}

// The graphics interface as start-up registers it; null when the registry has none.
const PluginGraphicsInterface* PiGraphicsInterface()
{
    CreatePluginInterfaceRegistry();
    RegisterPluginGraphicsInterface();
    return static_cast<const PluginGraphicsInterface*>(
        GetPluginInterfaceTable().GetPluginInterface(kPluginGraphicsInterfaceGUID));
}
} // namespace

TEST(PluginInterfaces, GraphicsInterfaceRendererEventsAndEventIDs)
{
    // The renderer and the event-ID counter belong to the process, not to a device: plug-ins keep
    // their ID ranges across device re-creation, so the starting values show only in a new process.
    ExpectInFreshProcess(
        [] {
            const PluginGraphicsInterface* fresh = PiGraphicsInterface();
            if (fresh == nullptr)
                return;
            const int renderer = fresh->GetRenderer();
            const UInt32 first = fresh->ReserveEventIDRange(5);
            std::fprintf(stderr, "renderer %d ids %u %u\n", renderer, first, fresh->ReserveEventIDRange(2));
        },
        "renderer 4 ids 16 18\n");
    const PluginGraphicsInterface* graphics = PiGraphicsInterface();
    ASSERT_NE(graphics, nullptr);
    const UInt32 reserved = graphics->ReserveEventIDRange(5);
    EXPECT_GE(reserved, 16u);
    EXPECT_EQ(graphics->ReserveEventIDRange(2), reserved + 2) << "ranges follow each other";

    // A renderer other than the one stored now, so that storing it shows.
    const int renderer = graphics->GetRenderer() == 16 ? 17 : 16;
    s_PiDeviceEvents.clear();
    graphics->RegisterDeviceEventCallback(PiDeviceEvent<1>);
    graphics->RegisterDeviceEventCallback(PiDeviceEvent<2>);
    DispatchPluginDeviceEvent(kPluginDeviceEventInitialize, renderer);
    EXPECT_EQ(graphics->GetRenderer(), renderer);
    DispatchPluginDeviceEvent(3, 8);
    EXPECT_EQ(graphics->GetRenderer(), renderer) << "only initialise events carry the renderer";
    EXPECT_EQ(s_PiDeviceEvents, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {1, 3}, {2, 3}}));
    graphics->UnregisterDeviceEventCallback(PiDeviceEvent<1>);
    s_PiDeviceEvents.clear();
    DispatchPluginDeviceEvent(3, 8);
    EXPECT_EQ(s_PiDeviceEvents, (std::vector<std::pair<int, int>>{{2, 3}}));

    // 127 more fill the array of 128; the next one is refused with the array's message.
    PiRegisterMany(*graphics, std::make_integer_sequence<int, 127>());
    ScopedLogCapture log;
    graphics->RegisterDeviceEventCallback(PiDeviceEvent<1>);
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    PiUnregisterMany(*graphics, std::make_integer_sequence<int, 127>());
    graphics->UnregisterDeviceEventCallback(PiDeviceEvent<2>);
    DestroyPluginInterfaceRegistry();
}

namespace
{
struct PiCalls
{
    std::vector<std::string> calls;
};
PiCalls s_PiCalls;

void PiCategory(const PluginProfilerCategory* category, void* userData)
{
    s_PiCalls.calls.push_back("category " + std::to_string(category->id) + " " +
                              std::to_string(reinterpret_cast<intptr_t>(userData)));
}
void PiCategoryOther(const PluginProfilerCategory*, void*) {}
void PiMarker(const ProfilerMarkerDesc* marker, void*)
{
    s_PiCalls.calls.push_back(std::string("marker ") + marker->name);
}
void PiMarkerEvent(const ProfilerMarkerDesc*, UInt16 eventType, UInt16, const void*, void* userData)
{
    s_PiCalls.calls.push_back("event " + std::to_string(eventType) + " " +
                              std::to_string(reinterpret_cast<intptr_t>(userData)));
}

class PluginProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateProfiler();
        CreatePluginInterfaceRegistry();
        CreatePluginProfilerCallbacks();
        profiler = static_cast<const PluginProfilerCallbacksInterface*>(
            GetPluginInterfaceTable().GetPluginInterface(kPluginProfilerCallbacksGUID));
        s_PiCalls.calls.clear();
    }
    void TearDown() override
    {
        DestroyPluginProfilerCallbacks();
        DestroyPluginInterfaceRegistry();
        DestroyProfiler();
    }
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& call : s_PiCalls.calls)
            n += call.rfind(prefix, 0) == 0;
        return n;
    }

    const PluginProfilerCallbacksInterface* profiler = nullptr;
};

void* PiData(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}
} // namespace

TEST_F(PluginProfilerTest, FourCategorySlotsAndTheirReuse)
{
    ASSERT_NE(profiler, nullptr);
    EXPECT_EQ(profiler->RegisterCategoryCallback(PiCategory, PiData(1)), 0);
    EXPECT_EQ(Count("category "), size_t(kProfilerCategoryCount)) << "every category reported at once";
    EXPECT_EQ(s_PiCalls.calls.front(), "category 0 1");
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(profiler->RegisterCategoryCallback(PiCategory, PiData(i)), 0);
    EXPECT_EQ(profiler->RegisterCategoryCallback(PiCategory, PiData(5)), -1) << "a fifth is refused";
    EXPECT_EQ(profiler->UnregisterCategoryCallback(PiCategoryOther, PiData(2)), -1);
    EXPECT_EQ(profiler->UnregisterCategoryCallback(PiCategory, PiData(2)), 0);
    EXPECT_EQ(profiler->RegisterCategoryCallback(PiCategory, PiData(5)), 0) << "the freed slot is taken";
    EXPECT_EQ(profiler->UnregisterMarkerCallback(PiMarker, nullptr), 0) << "nothing matched is still 0";
}

TEST_F(PluginProfilerTest, MarkerAndMarkerEventCallbacks)
{
    EXPECT_EQ(profiler->RegisterMarkerCallback(PiMarker, nullptr), 0);
    const ProfilerMarkerDesc* marker = ProfilerCreateMarker("Plugin.Test", 0, 0);
    const ProfilerMarkerDesc* other = ProfilerCreateMarker("Plugin.Other", 0, 0);
    EXPECT_EQ(s_PiCalls.calls, (std::vector<std::string>{"marker Plugin.Test", "marker Plugin.Other"}));

    EXPECT_EQ(profiler->RegisterMarkerEventCallback(marker, PiMarkerEvent, PiData(1)), 0);
    EXPECT_EQ(profiler->RegisterMarkerEventCallback(marker, PiMarkerEvent, PiData(2)), 0);
    EXPECT_EQ(profiler->RegisterMarkerEventCallback(other, PiMarkerEvent, PiData(3)), 0);
    s_PiCalls.calls.clear();
    ProfilerEmitMarkerEvent(marker, 7, 0, nullptr);
    EXPECT_EQ(s_PiCalls.calls, (std::vector<std::string>{"event 7 2", "event 7 1"})) << "newest first";

    // Null user data: the first recorded node with that callback, whatever its data.
    EXPECT_EQ(profiler->UnregisterMarkerEventCallback(marker, PiMarkerEvent, nullptr), 0);
    s_PiCalls.calls.clear();
    ProfilerEmitMarkerEvent(marker, 7, 0, nullptr);
    EXPECT_EQ(s_PiCalls.calls, (std::vector<std::string>{"event 7 2"}));
    EXPECT_EQ(profiler->UnregisterMarkerEventCallback(marker, PiMarkerEvent, PiData(9)), -1);
    // No marker: every node with the callback, on every marker.
    EXPECT_EQ(profiler->UnregisterMarkerEventCallback(nullptr, PiMarkerEvent, nullptr), 0);
    s_PiCalls.calls.clear();
    ProfilerEmitMarkerEvent(marker, 7, 0, nullptr);
    ProfilerEmitMarkerEvent(other, 7, 0, nullptr);
    EXPECT_TRUE(s_PiCalls.calls.empty());
    // Removed nodes are freed by the frame passes (the sanitizers see a leak or a double free).
    ProfilerFrameBoundary();
    ProfilerFrameBoundary();
}

TEST_F(PluginProfilerTest, EverythingFailsWithoutAProfiler)
{
    DestroyProfiler();
    EXPECT_EQ(profiler->RegisterCategoryCallback(PiCategory, nullptr), -1);
    EXPECT_EQ(profiler->RegisterMarkerCallback(PiMarker, nullptr), -1);
    EXPECT_EQ(profiler->UnregisterMarkerCallback(PiMarker, nullptr), -1);
    EXPECT_EQ(profiler->RegisterFrameCallback([](void*) {}, nullptr), -1);
    EXPECT_EQ(profiler->RegisterThreadCallback([](void*, const char*) {}, nullptr), -1);
    CreateProfiler(); // TearDown destroys it
}

TEST(PluginInterfaces, ReservedKeywordsAndCompilerMasks)
{
    // The shader subsystem's keyword registry, as the rendering services answer it.
    struct KeywordServices : RenderingServices
    {
        int GetShaderKeywordIndex(const char* name) override
        {
            return std::string(name) == "INSTANCING_ON" ? 25 : std::string(name) == "HIGH" ? 200 : -1;
        }
    } services;
    RenderingServices* previous = SetRenderingServices(&services);
    KovraShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    UInt64 keywords[4] = {1ull << 25, 0, 0, 0};
    EXPECT_FALSE(UsesReservedKeywords(keywords));
    configure.AddReservedKeyword(nullptr);
    configure.AddReservedKeyword("UNKNOWN");
    EXPECT_FALSE(UsesReservedKeywords(keywords));
    configure.AddReservedKeyword("INSTANCING_ON");
    EXPECT_TRUE(UsesReservedKeywords(keywords));
    configure.AddReservedKeyword("HIGH");
    EXPECT_EQ(configure.m_ReservedKeywords[3], 1ull << 8);
    configure.AddProgramTypeMask(0x3);
    configure.AddProgramTypeMask(0x8);
    configure.AddPlatformMask(0x10);
    EXPECT_EQ(configure.m_ProgramTypeMask, 0xBu);
    EXPECT_EQ(configure.m_PlatformMask, 0x10u);
    SetRenderingServices(previous);
    configure = KovraShaderCompilerExtPluginConfigure();
}

TEST(PluginInterfaces, HookQueriesAndExtensionMasks)
{
    struct QueryCase
    {
        int mode;
        bool empty;
        bool withTrueHook;
    };
    const QueryCase cases[] = {{1, false, true}, {0, true, false}, {2, false, false}, {3, false, false}};
    dynamic_array<RenderingExtensionHook>& hooks = GetRenderingExtensionHooks();
    static int s_queries;
    for (const QueryCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        hooks.clear();
        EXPECT_EQ(QueryRenderingHooks(1, c.mode), c.empty);
        hooks.push_back({nullptr, nullptr, [](int) { ++s_queries; return false; }});
        hooks.push_back({nullptr, nullptr, [](int event) { ++s_queries; return event == 1; }});
        s_queries = 0;
        EXPECT_EQ(QueryRenderingHooks(1, c.mode), c.withTrueHook);
        EXPECT_EQ(s_queries, c.mode <= 2 ? 2 : 0);
    }
    static std::vector<int> s_events;
    s_events.clear();
    hooks.clear();
    hooks.push_back({nullptr, [](int event, void*) { s_events.push_back(event); }, nullptr});
    InvokeRenderingHooks(1, nullptr);
    InvokeRenderingHooks(0, nullptr);
    EXPECT_EQ(s_events, (std::vector<int>{1, 0}));
    hooks.clear();

    dynamic_array<ShaderCompilerExtension>& extensions = GetShaderCompilerExtensions();
    EXPECT_FALSE(AnyExtensionForProgramType(3));
    extensions.push_back({nullptr, 0x8, 0x1, 0});
    EXPECT_TRUE(AnyExtensionForProgramType(3));
    EXPECT_FALSE(AnyExtensionForProgramType(0));
    EXPECT_TRUE(AnyExtensionForPlatform(0));
    EXPECT_FALSE(AnyExtensionForPlatform(40));
    extensions.clear();
}
