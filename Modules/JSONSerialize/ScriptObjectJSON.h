// JSON of script objects: the converter tables that run a script class's compiled commands with
// the JSON transfers (writing and reading passes), the hooks the script runtime calls to set them
// up, and the entry points behind the script API's JSON utility. Everything here runs on the thread
// that calls it; the tables are built once at start-up and only read afterwards.
#pragma once
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/serialization/script-fields/ConverterTables.h"

class JSONRead;
class JSONWrite;
class ScriptAssetCache;
struct ScriptCommandCache;

// Fill a zeroed table of the writing / reading pass (the rows of the current ScriptFieldClasses).
void BuildJSONWriteConverterTable(ConverterTable& table);
void BuildJSONReadConverterTable(ConverterTable& table);
// Builds and registers the reading table, then the writing one (hosts that build the tables
// themselves; the player hands the two builders to the script runtime manager's wake-up instead).
void RegisterJSONConverterTables();
// Command-cache extender: compiles the reading and then the writing key into a new cache.
void AddJSONCommandLists(ScriptingClassPtr klass, ScriptCommandCache& cache, UInt8* depthWarning);
// The module's initialisation hook (runs once: installs the extender) and its clean-up hook
// (only after the initialisation: removes it). The table registration is handed to the script
// runtime manager's end-of-initialisation callbacks by the caller of these hooks.
void InitializeJSONScriptModule();
void CleanupJSONScriptModule();

// The entries of the two passes.
void TransferScriptFields(JSONWrite& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache);
void TransferScriptFields(JSONRead& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache);

// --- entry points ---------------------------------------------------------------------------------
// Bit 0 of flags: pretty layout. A null object leaves out unchanged.
void WriteScriptObjectJSON(ScriptingObjectPtr object, core::string& out, UInt32 flags, UInt32 options);
core::string ScriptObjectToJSON(ScriptingObjectPtr object, UInt32 flags);

// A reader over text (parsed in place: the text is rewritten and must outlive the reader), or null
// with outError set when the text is no JSON or its root is no object. Free with DestroyJSONReader.
JSONRead* ParseJSONForScriptObject(char* text, core::string& outError, UInt32 options);
void DestroyJSONReader(JSONRead* reader);
// A new constructed object of klass filled from text; null (nothing created) with outError set.
ScriptingObjectPtr CreateScriptObjectFromJSON(char* text, ScriptingClassPtr klass, core::string& outError,
                                              UInt32 options);
// Fills object from text; false (the object untouched) with outError set.
bool OverwriteScriptObjectFromJSON(char* text, ScriptingObjectPtr object, core::string& outError,
                                   UInt32 options);
// Fills object when given, else creates one of klass. On a fault: null and a new
// System.ArgumentException carrying the message in *outException (for the caller to raise).
ScriptingObjectPtr ScriptObjectFromJSON(const core::string& text, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                        ScriptingExceptionPtr* outException);

// Registers the native halves of KovraEngine.JsonUtility (ToJsonInternal, FromJsonInternal); call
// before the script runtime starts.
void RegisterJSONUtilityBindings();
