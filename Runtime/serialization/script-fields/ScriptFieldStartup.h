// Script-field serialization joins the script runtime: when the script runtime manager wakes, the
// converter table of every pass in the installed list is built from the classes the runtime just
// loaded; when it tears scripting down they are released again. Script components transfer their
// instance's fields through the entries installed with it, one per pass. The script caches keep
// each class's compiled commands and free them with the cache.
// Main thread, at start-up and shutdown.
#pragma once
#include <cstddef>

#include "Runtime/serialization/script-fields/ConverterTables.h"

struct CommonScriptingClasses;

// One pass of the list: the key whose pass number is the table's slot in the store, and what fills
// the table.
struct ScriptConverterTableBuilder
{
    ScriptTransferKind key;
    void (*build)(ConverterTable& table);
};

// The engine's binary passes (stream read and write, type tree, reference remap, safe read), in the
// order the wake-up builds them. A pass joins with one row here.
const ScriptConverterTableBuilder* GetEngineConverterTableBuilders(size_t* outCount);

// Looks the script classes up, then builds and registers one table per builder, in list order.
void BuildScriptConverterTables(const ScriptConverterTableBuilder* builders, size_t count);
// The same from a given class set (hosts without a script runtime manager: tools, benchmarks).
void BuildScriptConverterTablesFrom(const ScriptFieldClasses& classes, const ScriptConverterTableBuilder* builders,
                                    size_t count);
// The rows and classes the runtime's common classes give (numbers, booleans, characters, strings,
// delegates, fixed buffers, the core library); the engine's own classes are left as they are.
void FillCommonScriptFieldClasses(const CommonScriptingClasses& common, ScriptFieldClasses& classes);
// Releases the tables of the builders' passes and forgets the classes they were built from.
void ReleaseScriptConverterTables(const ScriptConverterTableBuilder* builders, size_t count);

// Installs the wake-up and teardown of the script runtime manager for the list (kept by pointer:
// it must outlive the installation) and the script caches' deleter of compiled commands.
void InstallScriptFieldSerialization(const ScriptConverterTableBuilder* builders, size_t count);
// Removes the manager hooks; the deleter stays, as caches may still hold commands.
void UninstallScriptFieldSerialization();
