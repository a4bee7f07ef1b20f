// The installed hook tables of the scripting and graphics layers (see the headers).
#include <atomic>

#include "Runtime/Resources/AsyncUploadHooks.h"
#include "Runtime/Resources/ResourcesScriptingHooks.h"

namespace
{
// Atomic: the loading thread reads both tables while the main thread owns their installation.
std::atomic<const ResourcesScriptingHooks*> s_resourcesScriptingHooks{nullptr};
std::atomic<const AsyncUploadHooks*> s_asyncUploadHooks{nullptr};
} // namespace

void SetResourcesScriptingHooks(const ResourcesScriptingHooks* hooks)
{
    s_resourcesScriptingHooks.store(hooks, std::memory_order_release);
}

const ResourcesScriptingHooks* GetResourcesScriptingHooks()
{
    return s_resourcesScriptingHooks.load(std::memory_order_acquire);
}

void SetAsyncUploadHooks(const AsyncUploadHooks* hooks)
{
    s_asyncUploadHooks.store(hooks, std::memory_order_release);
}

const AsyncUploadHooks* GetAsyncUploadHooks()
{
    return s_asyncUploadHooks.load(std::memory_order_acquire);
}
