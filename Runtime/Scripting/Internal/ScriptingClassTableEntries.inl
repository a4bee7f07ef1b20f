// Expands a table's .def file into ScriptingClassTableEntry initialisers:
//   #include "Runtime/Scripting/Internal/ScriptingClassTableEntries.inl"
//   const ScriptingClassTableEntry kEntries[] = {
//   #include "Runtime/Scripting/ClassTables/XModuleScriptingClasses.def"
//   };
//   #include "Runtime/Scripting/Internal/ScriptingClassTableEntriesEnd.inl"
#define KOVRA_CLASS_ENTRY(kind, nameSpace, className, member)                                                \
    {nameSpace, className, nullptr, ScriptingClassTableEntryKind::kind##Class},
#define KOVRA_METHOD_ENTRY(kind, nameSpace, className, methodName, member)                                   \
    {nameSpace, className, methodName, ScriptingClassTableEntryKind::kind##Method},
