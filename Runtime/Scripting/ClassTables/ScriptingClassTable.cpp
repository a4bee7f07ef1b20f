// Filling, building and releasing scripting class tables, and the scripting manager's rebuild and
// clear lists. A failed lookup never stops a build: each absent required entry is logged by its
// lookup, in table order, and stays null; an absent optional entry costs one failed lookup at
// build time and nothing afterwards (readers test one pointer).
#include "Runtime/Scripting/Internal/ScriptingClassTable.h"

#include <cstring>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTableLists.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
CallbackArray& ScriptingClassTable_RebuildList()
{
    static CallbackArray s_rebuildList;
    return s_rebuildList;
}

CallbackArray& ScriptingClassTable_ClearList()
{
    static CallbackArray s_clearList;
    return s_clearList;
}

void* ScriptingClassTable_Lookup(const char* assemblyName, const ScriptingClassTableEntry& entry)
{
    switch (entry.kind)
    {
        case ScriptingClassTableEntryKind::RequiredClass:
            return RequireScriptingClass(assemblyName, entry.nameSpace, entry.className);
        case ScriptingClassTableEntryKind::OptionalClass:
            return FindScriptingClass(assemblyName, entry.nameSpace, entry.className);
        case ScriptingClassTableEntryKind::RequiredMethod:
            return RequireScriptingClassMethod(assemblyName, entry.nameSpace, entry.className, entry.methodName);
        case ScriptingClassTableEntryKind::OptionalMethod:
            return FindScriptingClassMethod(assemblyName, entry.nameSpace, entry.className, entry.methodName);
    }
    return nullptr;
}
} // namespace

void FillScriptingClassTable(const ScriptingClassTableInfo& info, void* record)
{
    char* slots = static_cast<char*>(record);
    for (UInt32 i = 0; i < info.entryCount; ++i)
    {
        void* found = ScriptingClassTable_Lookup(info.assemblyName, info.entries[i]);
        // The record is a struct of named handle members; copying bytes keeps the writes
        // well-defined whatever the member's pointer type.
        std::memcpy(slots + i * sizeof(void*), &found, sizeof(void*));
    }
}

void* BuildScriptingClassTable(const ScriptingClassTableInfo& info, void** current)
{
    ReleaseScriptingClassTable(current);
    const size_t size = info.entryCount * sizeof(void*);
    void* record = AllocateMemory(size, 8, kMemScriptManager);
    std::memset(record, 0, size);
    // Published before any lookup: a lookup that reaches code reading this table sees a record
    // (with the entries not filled yet null), never a freed one.
    *current = record;
    FillScriptingClassTable(info, record);
    return record;
}

void ReleaseScriptingClassTable(void** current)
{
    FreeMemory(*current, kMemScriptManager);
    *current = nullptr;
}

void* GetScriptingClassTable(const ScriptingClassTableInfo& info, void** current, void (*build)(),
                             void (*release)())
{
    if (*current != nullptr)
        return *current;
    BuildScriptingClassTable(info, current);
    RegisterScriptingClassTable(build, release);
    return *current;
}

void RegisterScriptingClassTable(ScriptingClassTableCallback builder, ScriptingClassTableCallback releaser)
{
    CallbackArray& rebuildList = ScriptingClassTable_RebuildList();
    CallbackArray& clearList = ScriptingClassTable_ClearList();
    if (!rebuildList.IsRegistered(builder))
        rebuildList.Register(builder);
    if (!clearList.IsRegistered(releaser))
        clearList.Register(releaser);
}

void RebuildScriptingClassTables()
{
    ScriptingClassTable_RebuildList().Invoke();
}

void ClearScriptingClassTables()
{
    ScriptingClassTable_ClearList().Invoke();
}

int GetScriptingClassTableRebuildCount()
{
    return ScriptingClassTable_RebuildList().GetCount();
}

int GetScriptingClassTableClearCount()
{
    return ScriptingClassTable_ClearList().GetCount();
}
