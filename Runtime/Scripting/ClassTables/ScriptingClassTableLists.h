// The scripting manager's two class-table lists: the rebuild list (functions that build a module's
// table of script classes and methods) and the clear list (functions that release one). A table's
// get operation registers its builder and releaser the first time it builds the table; the
// scripting manager runs the rebuild list when the script assemblies are loaded and the clear list
// when they go away. Main thread only, like the tables.
#pragma once

typedef void (*ScriptingClassTableCallback)();

// Appends the builder to the rebuild list and the releaser to the clear list, each only when that
// function is not there yet, so a table that is released and built again is registered once.
// A full list (128 entries) logs "Callback registration failed. Increase kMaxCallback.".
void RegisterScriptingClassTable(ScriptingClassTableCallback builder, ScriptingClassTableCallback releaser);

// Runs every builder, in registration order, so that each table is there for the loaded assemblies.
// The class tables' builders build only a table that is not current: one already read since the
// assemblies were opened is kept, and its lookups are not repeated.
void RebuildScriptingClassTables();
// Runs every releaser, in registration order: each table is freed and its pointer nulled.
void ClearScriptingClassTables();

// Number of functions on each list.
int GetScriptingClassTableRebuildCount();
int GetScriptingClassTableClearCount();
