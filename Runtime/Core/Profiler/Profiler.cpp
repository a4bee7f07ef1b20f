// The profiler object and its callback registry. One recursive lock guards everything: callbacks run
// under it, so an unlink that returns guarantees the callback is not running on another thread;
// nodes unlinked by a callback during an emit are freed when the outermost emit ends.
#include "Runtime/Core/Profiler/Profiler.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Profiler/ProfilerCallbackRegistry.h"

namespace
{
const char* const kProfilerCategoryNames[kProfilerCategoryCount] = {
    "Render",    "Scripts", "UI",         "Physics",   "Physics2D",
    "Animation", "Audio",   "Video",      "Particles", "Lighting",
    "Network",   "Loading", "FileIO",     "Memory",    "GarbageCollection",
    "Jobs",      "Threads", "PlayerLoop", "Input",     "Text",
    "Camera",    "Culling", "Shadows",    "Timeline",  "Analytics",
    "Profiler",  "Wait",    "Internal",   "Other"};

struct ProfilerEventNode
{
    ProfilerMarkerEventCallback callback; // null once unlinked during an emit
    void* userData;
    ProfilerEventNode* next;
};

struct ProfilerMarkerRecord
{
    ProfilerMarkerDesc desc; // first: the public pointer is this record
    ProfilerEventNode* chain = nullptr;
    std::string name;
};

template <typename Function>
struct ProfilerCallbackPair
{
    Function function;
    void* userData;
    bool operator==(const ProfilerCallbackPair& other) const
    {
        return function == other.function && userData == other.userData;
    }
};

template <typename Function>
bool Profiler_AddUnique(std::vector<ProfilerCallbackPair<Function>>& list, Function function, void* userData)
{
    const ProfilerCallbackPair<Function> pair{function, userData};
    for (const auto& existing : list)
        if (existing == pair)
            return false;
    list.push_back(pair);
    return true;
}

template <typename Function>
void Profiler_Remove(std::vector<ProfilerCallbackPair<Function>>& list, Function function, void* userData)
{
    const ProfilerCallbackPair<Function> pair{function, userData};
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == pair)
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

struct ProfilerState
{
    std::recursive_mutex lock;
    ProfilerCategoryDesc categories[kProfilerCategoryCount];
    std::unordered_map<std::string, ProfilerMarkerRecord*> markersByName;
    std::vector<ProfilerCallbackPair<ProfilerCategoryCreatedCallback>> categoryCallbacks;
    std::vector<ProfilerCallbackPair<ProfilerMarkerCreatedCallback>> markerCallbacks;
    std::vector<ProfilerCallbackPair<ProfilerFrameCallback>> frameCallbacks;
    int emitDepth = 0;
    std::vector<ProfilerEventNode*> deferredFree;

    ProfilerState()
    {
        for (UInt16 i = 0; i < kProfilerCategoryCount; ++i)
            categories[i] = ProfilerCategoryDesc{i, kProfilerCategoryNames[i]};
    }

    ~ProfilerState()
    {
        for (auto& entry : markersByName)
        {
            for (ProfilerEventNode* node = entry.second->chain; node != nullptr;)
            {
                ProfilerEventNode* next = node->next;
                KOVRA_DELETE(node, kMemProfiler);
                node = next;
            }
            KOVRA_DELETE(entry.second, kMemProfiler);
        }
    }

    // The record behind a marker pointer, or null for a pointer this profiler did not hand out.
    ProfilerMarkerRecord* FindRecord(const ProfilerMarkerDesc* marker)
    {
        if (marker == nullptr || marker->name == nullptr)
            return nullptr;
        auto found = markersByName.find(marker->name);
        if (found == markersByName.end() || &found->second->desc != marker)
            return nullptr;
        return found->second;
    }
};

std::atomic<ProfilerState*> s_profiler{nullptr};

ProfilerState* Profiler_Get()
{
    return s_profiler.load(std::memory_order_acquire);
}
} // namespace

void CreateProfiler()
{
    if (Profiler_Get() != nullptr)
        return;
    s_profiler.store(KOVRA_NEW(ProfilerState, kMemProfiler)(), std::memory_order_release);
}

void DestroyProfiler()
{
    ProfilerState* state = s_profiler.exchange(nullptr, std::memory_order_acq_rel);
    KOVRA_DELETE(state, kMemProfiler);
}

bool IsProfilerAvailable()
{
    return Profiler_Get() != nullptr;
}

const ProfilerCategoryDesc* ProfilerGetCategory(UInt16 categoryId)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr || categoryId >= kProfilerCategoryCount)
        return nullptr;
    return &state->categories[categoryId];
}

const ProfilerMarkerDesc* ProfilerCreateMarker(const char* name, UInt16 categoryId, UInt16 flags)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr || name == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    auto found = state->markersByName.find(name);
    if (found != state->markersByName.end())
        return &found->second->desc;
    ProfilerMarkerRecord* record = KOVRA_NEW(ProfilerMarkerRecord, kMemProfiler)();
    record->name = name;
    record->desc = ProfilerMarkerDesc{
        record->name.c_str(),
        categoryId < kProfilerCategoryCount ? categoryId : UInt16(kProfilerCategoryCount - 1), flags};
    state->markersByName.emplace(record->name, record);
    // A copy: a callback may add or remove marker-created callbacks.
    const auto callbacks = state->markerCallbacks;
    for (const auto& callback : callbacks)
        callback.function(&record->desc, callback.userData);
    return &record->desc;
}

void ProfilerEmitMarkerEvent(const ProfilerMarkerDesc* marker, UInt16 eventType, UInt16 eventDataCount,
                             const void* eventData)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    ProfilerMarkerRecord* record = state->FindRecord(marker);
    if (record == nullptr)
        return;
    ++state->emitDepth;
    for (ProfilerEventNode* node = record->chain; node != nullptr; node = node->next)
    {
        if (node->callback != nullptr)
            node->callback(marker, eventType, eventDataCount, eventData, node->userData);
    }
    if (--state->emitDepth == 0)
    {
        for (ProfilerEventNode* node : state->deferredFree)
            KOVRA_DELETE(node, kMemProfiler);
        state->deferredFree.clear();
    }
}

void ProfilerFrameBoundary()
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    const auto callbacks = state->frameCallbacks;
    for (const auto& callback : callbacks)
        callback.function(callback.userData);
}

void ProfilerCallbackRegistry::AddCategoryCreatedCallback(ProfilerCategoryCreatedCallback callback,
                                                          void* userData)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr || callback == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    if (!Profiler_AddUnique(state->categoryCallbacks, callback, userData))
        return;
    for (const ProfilerCategoryDesc& category : state->categories)
        callback(&category, userData);
}

void ProfilerCallbackRegistry::RemoveCategoryCreatedCallback(ProfilerCategoryCreatedCallback callback,
                                                             void* userData)
{
    if (ProfilerState* state = Profiler_Get())
    {
        std::lock_guard<std::recursive_mutex> lock(state->lock);
        Profiler_Remove(state->categoryCallbacks, callback, userData);
    }
}

void ProfilerCallbackRegistry::AddMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback,
                                                        void* userData)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr || callback == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    Profiler_AddUnique(state->markerCallbacks, callback, userData);
}

void ProfilerCallbackRegistry::RemoveMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback,
                                                           void* userData)
{
    if (ProfilerState* state = Profiler_Get())
    {
        std::lock_guard<std::recursive_mutex> lock(state->lock);
        Profiler_Remove(state->markerCallbacks, callback, userData);
    }
}

void ProfilerCallbackRegistry::PushMarkerEventCallback(const ProfilerMarkerDesc* marker,
                                                       ProfilerMarkerEventCallback callback, void* userData)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr || callback == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    ProfilerMarkerRecord* record = state->FindRecord(marker);
    ENGINE_ASSERT(record != nullptr);
    if (record == nullptr)
        return;
    record->chain = KOVRA_NEW(ProfilerEventNode, kMemProfiler){callback, userData, record->chain};
}

void ProfilerCallbackRegistry::UnlinkMarkerEventCallback(const ProfilerMarkerDesc* marker,
                                                         ProfilerMarkerEventCallback callback, void* userData)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    ProfilerMarkerRecord* record = state->FindRecord(marker);
    if (record == nullptr)
        return;
    for (ProfilerEventNode** link = &record->chain; *link != nullptr; link = &(*link)->next)
    {
        ProfilerEventNode* node = *link;
        if (node->callback != callback || node->userData != userData)
            continue;
        *link = node->next;
        if (state->emitDepth > 0)
        {
            // An emit may be standing on this node: keep its next link valid until the emit ends.
            node->callback = nullptr;
            state->deferredFree.push_back(node);
        }
        else
        {
            KOVRA_DELETE(node, kMemProfiler);
        }
        return;
    }
}

void ProfilerCallbackRegistry::AddFrameCallback(ProfilerFrameCallback callback, void* userData)
{
    ProfilerState* state = Profiler_Get();
    if (state == nullptr || callback == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    Profiler_AddUnique(state->frameCallbacks, callback, userData);
}

void ProfilerCallbackRegistry::RemoveFrameCallback(ProfilerFrameCallback callback, void* userData)
{
    if (ProfilerState* state = Profiler_Get())
    {
        std::lock_guard<std::recursive_mutex> lock(state->lock);
        Profiler_Remove(state->frameCallbacks, callback, userData);
    }
}
