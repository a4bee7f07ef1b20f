// The entry points behind the script API's JSON utility. Every call builds its own transfer, its
// own command list (no cache: the class is compiled for the call) and its own copy of the text.
#include <new>

#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// Option bit of every script-object transfer of these entry points.
constexpr UInt32 kScriptJSONEntryOptions = 0x4000;
} // namespace

void WriteScriptObjectJSON(ScriptingObjectPtr object, core::string& out, UInt32 flags, UInt32 options)
{
    if (object == nullptr)
        return;
    JSONWrite writer(options | kScriptJSONEntryOptions);
    TransferScriptFields(writer, object, ScriptingObjectGetClass(object), nullptr);
    writer.OutputToString(out, flags);
}

core::string ScriptObjectToJSON(ScriptingObjectPtr object, UInt32 flags)
{
    core::string text;
    WriteScriptObjectJSON(object, text, flags, 0);
    return text;
}

JSONRead* ParseJSONForScriptObject(char* text, core::string& outError, UInt32 options)
{
    void* memory = AllocateMemory(sizeof(JSONRead), 8, kMemTempAlloc);
    JSONRead* reader = new (memory) JSONRead(text, options | kScriptJSONEntryOptions, true);
    if (reader->HasParseError())
    {
        outError = "JSON parse error: ";
        outError += reader->GetParseErrorText();
        DestroyJSONReader(reader);
        return nullptr;
    }
    if (!reader->IsRootObject())
    {
        outError = "JSON must represent an object type.";
        DestroyJSONReader(reader);
        return nullptr;
    }
    return reader;
}

void DestroyJSONReader(JSONRead* reader)
{
    if (reader == nullptr)
        return;
    reader->~JSONRead();
    FreeMemory(reader, kMemTempAlloc);
}

ScriptingObjectPtr CreateScriptObjectFromJSON(char* text, ScriptingClassPtr klass, core::string& outError,
                                              UInt32 options)
{
    JSONRead* reader = ParseJSONForScriptObject(text, outError, options);
    if (reader == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewWithCtor(klass, &exception);
    if (exception != nullptr)
        LogManagedException(exception);
    if (object != nullptr)
        TransferScriptFields(*reader, object, klass, nullptr);
    DestroyJSONReader(reader);
    return object;
}

bool OverwriteScriptObjectFromJSON(char* text, ScriptingObjectPtr object, core::string& outError, UInt32 options)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    JSONRead* reader = ParseJSONForScriptObject(text, outError, options);
    if (reader == nullptr)
        return false;
    TransferScriptFields(*reader, object, klass, nullptr);
    DestroyJSONReader(reader);
    return true;
}

ScriptingObjectPtr ScriptObjectFromJSON(const core::string& text, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                        ScriptingExceptionPtr* outException)
{
    // The parse works in place on a copy that lives until the end of the call.
    core::string copy(text.c_str(), text.size(), kMemTempAlloc);
    core::string error;
    ScriptingObjectPtr result = object;
    if (object != nullptr)
        OverwriteScriptObjectFromJSON(copy.data(), object, error, 0);
    else
        result = CreateScriptObjectFromJSON(copy.data(), klass, error, 0);
    if (!error.empty())
    {
        if (outException != nullptr)
            *outException = CreateArgumentException("%s", error.c_str());
        return nullptr;
    }
    return result;
}
