// The machinery behind every scripting class table (the core-module table and the module tables):
// a table is a record of pointer-sized entries, described by a constant array of lookup keys in the
// same order, and filled by one routine that runs the lookup of each entry's kind. Used by the
// table definitions in ClassTables/ and by their tests.
// The one invariant: the record is published (the current pointer set) before its first lookup, and
// every entry is attempted even when earlier ones failed.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

enum class ScriptingClassTableEntryKind : UInt8
{
    RequiredClass,  // RequireScriptingClass: an absent class is logged
    OptionalClass,  // FindScriptingClass: null without a message
    RequiredMethod, // RequireScriptingClassMethod: an absent class or method is logged
    OptionalMethod, // FindScriptingClassMethod: null without a message
};

struct ScriptingClassTableEntry
{
    const char* nameSpace;
    const char* className;  // "Outer/Inner" for nested classes, "Name`N" for generic ones
    const char* methodName; // null for class entries; methods match any parameter count
    ScriptingClassTableEntryKind kind;
};

// Describes one table: its assembly file and its entries, in the record's order.
struct ScriptingClassTableInfo
{
    const char* assemblyName;
    const ScriptingClassTableEntry* entries;
    UInt32 entryCount;
};

// Fills the entryCount pointer-sized slots at record by the lookups of their kinds, in order.
void FillScriptingClassTable(const ScriptingClassTableInfo& info, void* record);

// Build: releases the current record if any, allocates a zero-filled one (label "ScriptManager",
// 8-byte alignment), publishes it in *current, then fills it. Returns the new record.
void* BuildScriptingClassTable(const ScriptingClassTableInfo& info, void** current);
// Frees *current (null does nothing) and sets it to null.
void ReleaseScriptingClassTable(void** current);
// Get: *current, built first and its builder and releaser registered (each once) when it is null.
// The builder given for the rebuild list is one that builds the table only when it is missing (the
// table's own get): tables are released when the assemblies go away, so a current one was looked up
// in the loaded assemblies, and building it again would only repeat its lookups and their messages.
void* GetScriptingClassTable(const ScriptingClassTableInfo& info, void** current, void (*build)(),
                             void (*release)());
