// The proxy registry. Its two walks are defined with the proxies (ScriptingProxies.cpp).
#include "Runtime/Scripting/Proxies/ScriptingProxyRegistry.h"

#include "Runtime/Core/Callbacks/LazyStatic.h"

namespace
{
// Room for the proxies of a usual build before the first growth; doubled whenever full.
constexpr size_t kProxyRegistryInitialCapacity = 128;

// Order -1: created by the static registration run before any proxy node (order 0) appends.
LazyStaticObject<ScriptingProxyRegistry> s_proxyRegistry(kMemScriptingNativeRuntime, "Scripting",
                                                         "ScriptingProxyRegistry", -1);

} // namespace

ScriptingProxyRegistry::ScriptingProxyRegistry() : m_Entries(kMemDynamicArray)
{
    m_Entries.reserve(kProxyRegistryInitialCapacity);
}

ScriptingProxyRegistry& GetScriptingProxyRegistry()
{
    return s_proxyRegistry.Get();
}

void RegisterScriptingProxy(ScriptingProxyRegistry& registry, const char* name, ScriptingProxyCallback init,
                            ScriptingProxyCallback reset)
{
    dynamic_array<ScriptingProxyEntry>& entries = registry.m_Entries;
    if (entries.size() == entries.capacity())
        entries.reserve(entries.capacity() * 2);
    entries.push_back(ScriptingProxyEntry{core::string(name), init, reset});
}
