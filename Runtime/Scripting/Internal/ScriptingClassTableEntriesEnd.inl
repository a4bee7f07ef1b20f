// Ends an expansion begun with ScriptingClassTableEntries.inl.
#undef KOVRA_CLASS_ENTRY
#undef KOVRA_METHOD_ENTRY
