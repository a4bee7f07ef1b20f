// Native plug-in interfaces: the table through which plug-ins linked into the player find engine
// interfaces by 128-bit identifier, the registry behind it (the first registration of an identifier
// wins), the graphics interface (renderer, device-event callbacks, event-ID ranges) and the
// profiler-callbacks interface. Both interfaces are registered by static start-up registrations
// (registry first, then the profiler state, then graphics). Also the process-wide lists through which
// plug-ins extend rendering and shader compilation, and the shader-compiler extension configuration.
// Plug-ins may call from their own threads: every entry point takes its own lock.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Platform/PlatformTypes.h"

struct ProfilerMarkerDesc;

struct PluginInterfaceGUID
{
    UInt64 first;
    UInt64 second;
};

// Function order fixed: plug-ins call through these slots.
struct PluginInterfaceTable
{
    void* (*GetPluginInterface)(const PluginInterfaceGUID& guid);
    void (*RegisterPluginInterface)(const PluginInterfaceGUID& guid, void* pluginInterface);
    void* (*GetPluginInterfaceByHalves)(UInt64 first, UInt64 second);
    void (*RegisterPluginInterfaceByHalves)(UInt64 first, UInt64 second, void* pluginInterface);
};
const PluginInterfaceTable& GetPluginInterfaceTable();

// The registry's lifetime (run by the start-up and shutdown registrations).
void CreatePluginInterfaceRegistry();
void DestroyPluginInterfaceRegistry();

inline constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
inline constexpr PluginInterfaceGUID kPluginProfilerCallbacksGUID = {0x572FDB38CE3C4B1Full, 0xA6071A9A7C4F52D8ull};

typedef void (*PluginDeviceEventCallback)(int eventType);

struct PluginGraphicsInterface
{
    int (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    UInt32 (*ReserveEventIDRange)(int count);
};
void RegisterPluginGraphicsInterface();

// The engine's device-event dispatch: stores the renderer of an initialise event (what GetRenderer
// answers; 4, none, until then) and calls every registered device-event callback.
void DispatchPluginDeviceEvent(int eventType, int renderer);
inline constexpr int kPluginDeviceEventInitialize = 0;

// What the profiler-callbacks interface passes for a category.
struct PluginProfilerCategory
{
    UInt16 id;
    UInt16 flags; // 0
    UInt32 colour;
    const char* name;
};
typedef void (*PluginProfilerCategoryCallback)(const PluginProfilerCategory* category, void* userData);
typedef void (*PluginProfilerMarkerCallback)(const ProfilerMarkerDesc* marker, void* userData);
typedef void (*PluginProfilerMarkerEventCallback)(const ProfilerMarkerDesc* marker, UInt16 eventType,
                                                  UInt16 eventDataCount, const void* eventData, void* userData);
typedef void (*PluginProfilerFrameCallback)(void* userData);
typedef void (*PluginProfilerThreadCallback)(void* userData, const char* threadName);

// Every function answers 0 on success and -1 on failure (and -1 when the engine has no profiler).
struct PluginProfilerCallbacksInterface
{
    int (*RegisterCategoryCallback)(PluginProfilerCategoryCallback callback, void* userData);
    int (*UnregisterCategoryCallback)(PluginProfilerCategoryCallback callback, void* userData);
    int (*RegisterMarkerCallback)(PluginProfilerMarkerCallback callback, void* userData);
    int (*UnregisterMarkerCallback)(PluginProfilerMarkerCallback callback, void* userData);
    int (*RegisterMarkerEventCallback)(const ProfilerMarkerDesc* marker, PluginProfilerMarkerEventCallback callback,
                                       void* userData);
    int (*UnregisterMarkerEventCallback)(const ProfilerMarkerDesc* marker,
                                         PluginProfilerMarkerEventCallback callback, void* userData);
    int (*RegisterFrameCallback)(PluginProfilerFrameCallback callback, void* userData);
    int (*UnregisterFrameCallback)(PluginProfilerFrameCallback callback, void* userData);
    int (*RegisterThreadCallback)(PluginProfilerThreadCallback callback, void* userData);
    int (*UnregisterThreadCallback)(PluginProfilerThreadCallback callback, void* userData);
};
inline constexpr int kPluginProfilerCallbackSlots = 4;
// The profiler-callbacks state: created (and its interface registered) at start-up; destroying it
// withdraws every registration from the profiler and frees the marker-event nodes.
void CreatePluginProfilerCallbacks();
void DestroyPluginProfilerCallbacks();

// Configuration that shader-compiler extension plug-ins fill.
class KovraShaderCompilerExtPluginConfigure
{
public:
    virtual ~KovraShaderCompilerExtPluginConfigure() = default;
    // Sets the bit of the keyword's index in the shader keyword registry; null or unknown names do
    // nothing.
    virtual void AddReservedKeyword(const char* keyword);
    virtual void AddProgramTypeMask(UInt32 mask) { m_ProgramTypeMask |= mask; }
    virtual void AddPlatformMask(UInt32 mask) { m_PlatformMask |= mask; }

    UInt64 m_ReservedKeywords[4] = {0, 0, 0, 0};
    UInt32 m_ProgramTypeMask = 0;
    UInt32 m_PlatformMask = 0;
};
KovraShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure();
// True when the 256-bit keyword set has any reserved keyword.
bool UsesReservedKeywords(const UInt64 keywords[4]);

struct RenderingExtensionHook
{
    void* owner;
    void (*eventHook)(int event, void* argument);
    bool (*queryHook)(int event);
};
struct ShaderCompilerExtension
{
    void* owner;
    UInt32 programTypeMask;
    UInt32 platformMask;
    UInt64 reserved;
};
static_assert(sizeof(ShaderCompilerExtension) == 24);
// The lists plug-in loading fills (nothing in the player does yet); created empty on first use.
dynamic_array<RenderingExtensionHook>& GetRenderingExtensionHooks();
dynamic_array<ShaderCompilerExtension>& GetShaderCompilerExtensions();

bool AnyExtensionForProgramType(int bit);
bool AnyExtensionForPlatform(int bit);
void InvokeRenderingHooks(int event, void* argument);
// Mode 2 calls every query hook (answers false); 1 answers whether any answers true; 0 whether none
// does; other modes answer false.
bool QueryRenderingHooks(int event, int mode);
