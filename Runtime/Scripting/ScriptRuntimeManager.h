// ScriptRuntimeManager: the global manager (slot kScriptingManager, persistent class ID 116) read from the project
// data when the global managers load. Its serialized fields list the build's script assets and
// script assemblies; waking it opens those assemblies, fills the scripting manager (class tables of
// every module, common classes, proxies), builds the two lookups between native types and script
// classes, and installs the hooks through which the bridge finds classes by assembly name and
// logging obtains script stack traces. Destroying it undoes all of that, in reverse.
// Main thread: woken and destroyed during engine start and shutdown; the lookups are read-only
// afterwards and read without locks.
#pragma once
#include "Runtime/Scripting/ScriptingManager.h"

struct ScriptRuntimeAssemblyMap;

class ScriptRuntimeManager : public ScriptingManager
{
    KOVRA_DECLARE_OBJECT(ScriptRuntimeManager, ScriptingManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ScriptRuntimeManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptRuntimeManager() override;

    // The wake-up: assemblies, synchronization context, unhandled-exception catcher, scripting
    // manager set-up, project folder of stack traces, class tables, stack-trace provider, then the
    // engine's loaded-assemblies callbacks.
    void AwakeWithMode(int awakeMode) override;

    // The script class of a native type: its own, else its nearest base type's; null for an index
    // outside the table (before wake-up every index is outside).
    ScriptingClassPtr GetScriptClassForRuntimeType(UInt32 runtimeTypeIndex) const;
    // The native type a script class stands for (exact class only); null when none.
    const TypeDescriptor* GetNativeTypeForScriptClass(ScriptingClassPtr scriptClass) const;

    // A copy of the assembly's name when the index names an opened assembly, else empty.
    core::string GetAssemblyName(int index) const;
    int GetAssemblyIndexFromImage(ScriptingImagePtr image) const; // -1 when not listed
    ScriptingImagePtr GetAssemblyImage(int index) const;          // null outside the list
    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyNames.size()); }
    // Class lookup by assembly file or bare name. A class missing from assembly 0 is also searched
    // in the opened assemblies whose kind word has bit 1 or 2 set, in list order.
    ScriptingClassPtr ClassFromAssembly(const char* assemblyName, const char* nameSpace,
                                        const char* name) const;

    // Replaces the assembly list as loading would (tools that write project data, and tests).
    void SetAssemblyList(const dynamic_array<core::string>& names, const dynamic_array<SInt32>& kinds);

    // Set from the first step of destruction on: exception texts are then no longer extracted
    // through script code.
    bool IsDestroying() const { return m_IsDestroying; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void OpenAssemblies();
    void BuildClassTables();
    void ClearRuntimeLookups();

    ScriptRuntimeAssemblyMap* m_AssemblyMap; // full and bare assembly names to their index
    bool m_IsDestroying = false;
    bool m_IsAwake = false; // only a woken manager tears scripting down again
};

// Script-field serialization sits above this library: it installs what the wake-up runs once the
// class tables are built (its converter tables are made from them), what tearing scripting down
// runs to release them again (each object's fields go through its script reference). Null
// uninstalls; the hooks must outlive the manager.
struct ScriptFieldSerializationHooks
{
    void (*initialize)();
    void (*cleanup)();
};
void SetScriptFieldSerializationHooks(const ScriptFieldSerializationHooks* hooks);
const ScriptFieldSerializationHooks* GetScriptFieldSerializationHooks();

ScriptRuntimeManager& GetScriptRuntimeManager();    // asserts that it exists
ScriptRuntimeManager* GetScriptRuntimeManagerPtr(); // null before it is loaded
