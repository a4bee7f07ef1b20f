#include "Runtime/GfxDevice/PluginInterfaces.h"

#include <atomic>
#include <map>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Profiler/ProfilerCallbackRegistry.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Threads/SpinLock.h"
#include "Runtime/Core/Threads/ThreadRegistry.h"
#include "Runtime/GfxDevice/RenderingServices.h"

namespace
{
// ---- Registry ----

struct PluginGUIDLess
{
    bool operator()(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b) const
    {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    }
};
typedef std::map<PluginInterfaceGUID, void*, PluginGUIDLess> PluginRegistryMap;

Mutex s_PluginRegistryMutex;
PluginRegistryMap* s_PluginRegistry = nullptr;

void* PluginGetInterface(const PluginInterfaceGUID& guid)
{
    MutexLockGuard lock(s_PluginRegistryMutex);
    if (s_PluginRegistry == nullptr)
        return nullptr;
    const PluginRegistryMap::const_iterator it = s_PluginRegistry->find(guid);
    return it != s_PluginRegistry->end() ? it->second : nullptr;
}

void PluginRegisterInterface(const PluginInterfaceGUID& guid, void* pluginInterface)
{
    MutexLockGuard lock(s_PluginRegistryMutex);
    if (s_PluginRegistry == nullptr)
    {
        LOG_ERROR("Plug-in interface registered before the registry exists or after it is gone");
        return;
    }
    s_PluginRegistry->emplace(guid, pluginInterface); // the first registration wins
}

void* PluginGetInterfaceByHalves(UInt64 first, UInt64 second)
{
    return PluginGetInterface({first, second});
}

void PluginRegisterInterfaceByHalves(UInt64 first, UInt64 second, void* pluginInterface)
{
    PluginRegisterInterface({first, second}, pluginInterface);
}

const PluginInterfaceTable s_PluginInterfaceTable = {PluginGetInterface, PluginRegisterInterface,
                                                     PluginGetInterfaceByHalves, PluginRegisterInterfaceByHalves};

// ---- Graphics interface ----

std::atomic<int> s_PluginRenderer{4};
std::atomic<UInt32> s_PluginEventIDCounter{11};
Mutex s_PluginDeviceEventMutex;

CallbackArray1<int>& PluginDeviceEventCallbacks()
{
    static CallbackArray1<int> s_Callbacks;
    return s_Callbacks;
}

int PluginGetRenderer()
{
    return s_PluginRenderer.load(std::memory_order_acquire);
}

void PluginRegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    MutexLockGuard lock(s_PluginDeviceEventMutex);
    PluginDeviceEventCallbacks().Register(callback);
}

void PluginUnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    MutexLockGuard lock(s_PluginDeviceEventMutex);
    PluginDeviceEventCallbacks().Unregister(callback);
}

UInt32 PluginReserveEventIDRange(int count)
{
    return s_PluginEventIDCounter.fetch_add(static_cast<UInt32>(count), std::memory_order_seq_cst) +
           static_cast<UInt32>(count);
}

PluginGraphicsInterface s_PluginGraphicsInterface = {PluginGetRenderer, PluginRegisterDeviceEventCallback,
                                                     PluginUnregisterDeviceEventCallback, PluginReserveEventIDRange};

// ---- Profiler callbacks ----

struct PluginCategorySlot
{
    PluginProfilerCategoryCallback callback;
    void* userData;
};
struct PluginMarkerSlot
{
    PluginProfilerMarkerCallback callback;
    void* userData;
};
struct PluginMarkerEventNode
{
    PluginProfilerMarkerEventCallback callback;
    void* userData;
};
struct PluginMarkerEventRecord
{
    const ProfilerMarkerDesc* marker;
    PluginMarkerEventNode* node;
};

struct PluginProfilerState
{
    SpinLock categoryLock;
    PluginCategorySlot categories[kPluginProfilerCallbackSlots] = {};
    SpinLock markerLock;
    PluginMarkerSlot markers[kPluginProfilerCallbackSlots] = {};
    ReadWriteLock eventLock;
    dynamic_array<PluginMarkerEventRecord> events{kMemGfxDevice};
    Mutex releaseLock;
    dynamic_array<PluginMarkerEventNode*> released[2] = {dynamic_array<PluginMarkerEventNode*>(kMemGfxDevice),
                                                         dynamic_array<PluginMarkerEventNode*>(kMemGfxDevice)};
    int currentRelease = 0;
};
PluginProfilerState* s_PluginProfiler = nullptr;

void PluginCategoryTrampoline(const ProfilerCategoryDesc* category, void* userData)
{
    const PluginCategorySlot* slot = static_cast<const PluginCategorySlot*>(userData);
    if (slot->callback == nullptr || category == nullptr)
        return;
    const PluginProfilerCategory record = {category->id, 0, 0, category->name};
    slot->callback(&record, slot->userData);
}

void PluginMarkerTrampoline(const ProfilerMarkerDesc* marker, void* userData)
{
    const PluginMarkerSlot* slot = static_cast<const PluginMarkerSlot*>(userData);
    if (slot->callback != nullptr)
        slot->callback(marker, slot->userData);
}

void PluginMarkerEventTrampoline(const ProfilerMarkerDesc* marker, UInt16 eventType, UInt16 eventDataCount,
                                 const void* eventData, void* userData)
{
    const PluginMarkerEventNode* node = static_cast<const PluginMarkerEventNode*>(userData);
    node->callback(marker, eventType, eventDataCount, eventData, node->userData);
}

// A node unlinked from its chain may still be running on another thread for the event being
// emitted: it is freed one to two frames later.
void PluginReleaseNodesOfPreviousFrame(void*)
{
    PluginProfilerState* state = s_PluginProfiler;
    if (state == nullptr)
        return;
    MutexLockGuard lock(state->releaseLock);
    const int other = 1 - state->currentRelease;
    for (PluginMarkerEventNode* node : state->released[other])
        delete node;
    state->released[other].clear();
    state->currentRelease = other;
}

bool PluginProfilerReady()
{
    return s_PluginProfiler != nullptr && IsProfilerAvailable();
}

// The first free of the fixed slots, filled; null when all are taken.
template <class Slot, class Callback>
Slot* PluginTakeSlot(SpinLock& lock, Slot (&slots)[kPluginProfilerCallbackSlots], Callback callback, void* userData)
{
    SpinLockGuard guard(lock);
    for (Slot& candidate : slots)
    {
        if (candidate.callback == nullptr)
        {
            candidate = {callback, userData};
            return &candidate;
        }
    }
    return nullptr;
}

// The slot holding exactly {callback, userData}; null when none does.
template <class Slot, class Callback>
Slot* PluginFindSlot(SpinLock& lock, Slot (&slots)[kPluginProfilerCallbackSlots], Callback callback, void* userData)
{
    SpinLockGuard guard(lock);
    for (Slot& candidate : slots)
        if (callback != nullptr && candidate.callback == callback && candidate.userData == userData)
            return &candidate;
    return nullptr;
}

template <class Slot>
void PluginClearSlot(SpinLock& lock, Slot* slot)
{
    SpinLockGuard guard(lock);
    *slot = Slot();
}

int PluginRegisterCategoryCallback(PluginProfilerCategoryCallback callback, void* userData)
{
    if (!PluginProfilerReady() || callback == nullptr)
        return -1;
    PluginCategorySlot* slot =
        PluginTakeSlot(s_PluginProfiler->categoryLock, s_PluginProfiler->categories, callback, userData);
    if (slot == nullptr)
        return -1;
    ProfilerCallbackRegistry::AddCategoryCreatedCallback(PluginCategoryTrampoline, slot);
    return 0;
}

int PluginUnregisterCategoryCallback(PluginProfilerCategoryCallback callback, void* userData)
{
    if (!PluginProfilerReady())
        return -1;
    PluginCategorySlot* slot =
        PluginFindSlot(s_PluginProfiler->categoryLock, s_PluginProfiler->categories, callback, userData);
    if (slot == nullptr)
        return -1;
    ProfilerCallbackRegistry::RemoveCategoryCreatedCallback(PluginCategoryTrampoline, slot);
    PluginClearSlot(s_PluginProfiler->categoryLock, slot);
    return 0;
}

int PluginRegisterMarkerCallback(PluginProfilerMarkerCallback callback, void* userData)
{
    if (!PluginProfilerReady() || callback == nullptr)
        return -1;
    PluginMarkerSlot* slot = PluginTakeSlot(s_PluginProfiler->markerLock, s_PluginProfiler->markers, callback, userData);
    if (slot == nullptr)
        return -1;
    ProfilerCallbackRegistry::AddMarkerCreatedCallback(PluginMarkerTrampoline, slot);
    return 0;
}

int PluginUnregisterMarkerCallback(PluginProfilerMarkerCallback callback, void* userData)
{
    if (!PluginProfilerReady())
        return -1;
    PluginMarkerSlot* slot = PluginFindSlot(s_PluginProfiler->markerLock, s_PluginProfiler->markers, callback, userData);
    if (slot != nullptr)
    {
        ProfilerCallbackRegistry::RemoveMarkerCreatedCallback(PluginMarkerTrampoline, slot);
        PluginClearSlot(s_PluginProfiler->markerLock, slot);
    }
    return 0; // nothing matched is not a failure here
}

int PluginRegisterMarkerEventCallback(const ProfilerMarkerDesc* marker, PluginProfilerMarkerEventCallback callback,
                                      void* userData)
{
    if (!PluginProfilerReady() || marker == nullptr || callback == nullptr)
        return -1;
    PluginMarkerEventNode* node = new PluginMarkerEventNode{callback, userData};
    // The profiler may have come up after this state: the release pass is (re)attached here, once.
    ProfilerCallbackRegistry::AddFrameCallback(PluginReleaseNodesOfPreviousFrame, nullptr);
    ReadWriteLock::WriteLockGuard lock(s_PluginProfiler->eventLock);
    ProfilerCallbackRegistry::PushMarkerEventCallback(marker, PluginMarkerEventTrampoline, node);
    s_PluginProfiler->events.push_back({marker, node});
    return 0;
}

int PluginUnregisterMarkerEventCallback(const ProfilerMarkerDesc* marker, PluginProfilerMarkerEventCallback callback,
                                        void* userData)
{
    if (!PluginProfilerReady())
        return -1;
    PluginProfilerState& state = *s_PluginProfiler;
    int removed = 0;
    {
        ReadWriteLock::WriteLockGuard lock(state.eventLock);
        for (size_t i = 0; i < state.events.size();)
        {
            const PluginMarkerEventRecord record = state.events[i];
            const bool matches = (marker == nullptr || record.marker == marker) &&
                                 record.node->callback == callback &&
                                 (userData == nullptr || record.node->userData == userData);
            if (!matches)
            {
                ++i;
                continue;
            }
            ProfilerCallbackRegistry::UnlinkMarkerEventCallback(record.marker, PluginMarkerEventTrampoline,
                                                                record.node);
            state.events.erase(state.events.begin() + i);
            {
                MutexLockGuard release(state.releaseLock);
                state.released[state.currentRelease].push_back(record.node);
            }
            ++removed;
            if (marker != nullptr)
                break; // one marker: only the first matching node
        }
    }
    return removed != 0 ? 0 : -1;
}

int PluginRegisterFrameCallback(PluginProfilerFrameCallback callback, void* userData)
{
    if (!PluginProfilerReady() || callback == nullptr)
        return -1;
    ProfilerCallbackRegistry::AddFrameCallback(callback, userData);
    return 0;
}

int PluginUnregisterFrameCallback(PluginProfilerFrameCallback callback, void* userData)
{
    if (!PluginProfilerReady())
        return -1;
    ProfilerCallbackRegistry::RemoveFrameCallback(callback, userData);
    return 0;
}

int PluginRegisterThreadCallback(PluginProfilerThreadCallback callback, void* userData)
{
    ThreadRegistry* registry = GetThreadRegistry();
    if (!PluginProfilerReady() || registry == nullptr)
        return -1;
    return registry->AddThreadCreatedCallback(callback, userData) ? 0 : -1;
}

int PluginUnregisterThreadCallback(PluginProfilerThreadCallback callback, void* userData)
{
    ThreadRegistry* registry = GetThreadRegistry();
    if (!PluginProfilerReady() || registry == nullptr)
        return -1;
    return registry->RemoveThreadCreatedCallback(callback, userData) ? 0 : -1;
}

PluginProfilerCallbacksInterface s_PluginProfilerInterface = {
    PluginRegisterCategoryCallback,    PluginUnregisterCategoryCallback, PluginRegisterMarkerCallback,
    PluginUnregisterMarkerCallback,    PluginRegisterMarkerEventCallback, PluginUnregisterMarkerEventCallback,
    PluginRegisterFrameCallback,       PluginUnregisterFrameCallback,    PluginRegisterThreadCallback,
    PluginUnregisterThreadCallback,
};

// ---- Shader-compiler extensions and rendering hooks ----

void PluginStartRegistry(void*)
{
    CreatePluginInterfaceRegistry();
}
void PluginStopRegistry(void*)
{
    DestroyPluginInterfaceRegistry();
}
void PluginStartProfilerCallbacks(void*)
{
    CreatePluginProfilerCallbacks();
}
void PluginStopProfilerCallbacks(void*)
{
    DestroyPluginProfilerCallbacks();
}
void PluginStartGraphicsInterface(void*)
{
    RegisterPluginGraphicsInterface();
}

StaticInitRegistration s_PluginRegistryRegistration(PluginStartRegistry, PluginStopRegistry, -10);
StaticInitRegistration s_PluginProfilerRegistration(PluginStartProfilerCallbacks, PluginStopProfilerCallbacks, -9);
StaticInitRegistration s_PluginGraphicsRegistration(PluginStartGraphicsInterface, nullptr, 0);
} // namespace

const PluginInterfaceTable& GetPluginInterfaceTable()
{
    return s_PluginInterfaceTable;
}

void CreatePluginInterfaceRegistry()
{
    MutexLockGuard lock(s_PluginRegistryMutex);
    if (s_PluginRegistry == nullptr)
        s_PluginRegistry = new PluginRegistryMap();
}

void DestroyPluginInterfaceRegistry()
{
    MutexLockGuard lock(s_PluginRegistryMutex);
    delete s_PluginRegistry;
    s_PluginRegistry = nullptr;
}

void RegisterPluginGraphicsInterface()
{
    PluginRegisterInterface(kPluginGraphicsInterfaceGUID, &s_PluginGraphicsInterface);
}

void DispatchPluginDeviceEvent(int eventType, int renderer)
{
    if (eventType == kPluginDeviceEventInitialize)
        s_PluginRenderer.store(renderer, std::memory_order_release);
    // The lock is recursive: a callback may unregister itself (the array compacts after the invoke)
    // while plug-in threads wait to register.
    MutexLockGuard lock(s_PluginDeviceEventMutex);
    PluginDeviceEventCallbacks().Invoke(eventType);
}

void CreatePluginProfilerCallbacks()
{
    if (s_PluginProfiler != nullptr)
        return;
    s_PluginProfiler = new PluginProfilerState();
    ProfilerCallbackRegistry::AddFrameCallback(PluginReleaseNodesOfPreviousFrame, nullptr);
    PluginRegisterInterface(kPluginProfilerCallbacksGUID, &s_PluginProfilerInterface);
}

void DestroyPluginProfilerCallbacks()
{
    PluginProfilerState* state = s_PluginProfiler;
    if (state == nullptr)
        return;
    ProfilerCallbackRegistry::RemoveFrameCallback(PluginReleaseNodesOfPreviousFrame, nullptr);
    for (PluginCategorySlot& slot : state->categories)
        if (slot.callback != nullptr)
            ProfilerCallbackRegistry::RemoveCategoryCreatedCallback(PluginCategoryTrampoline, &slot);
    for (PluginMarkerSlot& slot : state->markers)
        if (slot.callback != nullptr)
            ProfilerCallbackRegistry::RemoveMarkerCreatedCallback(PluginMarkerTrampoline, &slot);
    for (const PluginMarkerEventRecord& record : state->events)
    {
        ProfilerCallbackRegistry::UnlinkMarkerEventCallback(record.marker, PluginMarkerEventTrampoline, record.node);
        delete record.node;
    }
    for (dynamic_array<PluginMarkerEventNode*>& list : state->released)
        for (PluginMarkerEventNode* node : list)
            delete node;
    s_PluginProfiler = nullptr;
    delete state;
}

void KovraShaderCompilerExtPluginConfigure::AddReservedKeyword(const char* keyword)
{
    if (keyword == nullptr)
        return;
    const int index = GetRenderingServices().GetShaderKeywordIndex(keyword);
    if (index < 0 || index >= 256)
        return; // a keyword the registry does not know has no bit
    m_ReservedKeywords[index / 64] |= 1ull << (index % 64);
}

KovraShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    static KovraShaderCompilerExtPluginConfigure* s_Configure = new KovraShaderCompilerExtPluginConfigure();
    return *s_Configure;
}

bool UsesReservedKeywords(const UInt64 keywords[4])
{
    const KovraShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    for (int i = 0; i < 4; ++i)
        if (keywords[i] & configure.m_ReservedKeywords[i])
            return true;
    return false;
}

dynamic_array<RenderingExtensionHook>& GetRenderingExtensionHooks()
{
    static dynamic_array<RenderingExtensionHook>* s_Hooks = new dynamic_array<RenderingExtensionHook>(kMemGfxDevice);
    return *s_Hooks;
}

dynamic_array<ShaderCompilerExtension>& GetShaderCompilerExtensions()
{
    static dynamic_array<ShaderCompilerExtension>* s_Extensions =
        new dynamic_array<ShaderCompilerExtension>(kMemGfxDevice);
    return *s_Extensions;
}

bool AnyExtensionForProgramType(int bit)
{
    if (bit < 0 || bit >= 32)
        return false;
    for (const ShaderCompilerExtension& extension : GetShaderCompilerExtensions())
        if (extension.programTypeMask & (1u << bit))
            return true;
    return false;
}

bool AnyExtensionForPlatform(int bit)
{
    if (bit < 0 || bit >= 32)
        return false;
    for (const ShaderCompilerExtension& extension : GetShaderCompilerExtensions())
        if (extension.platformMask & (1u << bit))
            return true;
    return false;
}

void InvokeRenderingHooks(int event, void* argument)
{
    for (const RenderingExtensionHook& hook : GetRenderingExtensionHooks())
        if (hook.eventHook != nullptr)
            hook.eventHook(event, argument);
}

bool QueryRenderingHooks(int event, int mode)
{
    const dynamic_array<RenderingExtensionHook>& hooks = GetRenderingExtensionHooks();
    if (mode == 2)
    {
        for (const RenderingExtensionHook& hook : hooks)
            if (hook.queryHook != nullptr)
                hook.queryHook(event);
        return false;
    }
    if (mode != 0 && mode != 1)
        return false;
    bool any = false;
    for (const RenderingExtensionHook& hook : hooks)
        any = any || (hook.queryHook != nullptr && hook.queryHook(event));
    return mode == 1 ? any : !any;
}
