// The proxy registry: one named entry per script class proxy, in registration order, with the
// callbacks that fill and empty the proxy's cache. The generated proxies register from static
// registration nodes of order 0; the registry itself is created by a node of order -1, so it exists
// before the first proxy registers. The scripting manager runs every init callback once the script
// assemblies are loaded and every reset callback before they go away. Entries are never removed.
// Written during static start-up and on the main thread only; read without a lock.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"

typedef void (*ScriptingProxyCallback)();

struct ScriptingProxyEntry
{
    core::string name; // "::Scripting::<namespace with :: for .>::<class>Proxy"
    ScriptingProxyCallback init;  // fills the proxy's cache; may be null
    ScriptingProxyCallback reset; // empties it; may be null
};

class ScriptingProxyRegistry
{
public:
    ScriptingProxyRegistry();

    size_t GetCount() const { return m_Entries.size(); }
    const ScriptingProxyEntry& GetEntry(size_t index) const { return m_Entries[index]; }

private:
    friend void RegisterScriptingProxy(ScriptingProxyRegistry& registry, const char* name,
                                       ScriptingProxyCallback init, ScriptingProxyCallback reset);
    dynamic_array<ScriptingProxyEntry> m_Entries;
};

ScriptingProxyRegistry& GetScriptingProxyRegistry();
// Appends an entry; the registry grows as needed.
void RegisterScriptingProxy(ScriptingProxyRegistry& registry, const char* name, ScriptingProxyCallback init,
                            ScriptingProxyCallback reset);
// Walk the registry from the first entry to the last, calling each non-null callback. The size is
// read again after every call, so entries added by a callback are walked too.
void RunScriptingProxyInits();
void RunScriptingProxyResets();
