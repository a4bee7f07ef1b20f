// Native halves of KovraEngine.JsonUtility: a script object's serializable fields to JSON text and
// back, through the JSON passes of the script-field tables. Failures reach the script as the
// exceptions the entry points hand back.
#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
ScriptingStringPtr JsonUtility_CUSTOM_ToJsonInternal(ScriptingObjectPtr object, bool prettyPrint)
{
    if (object == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("obj"));
    const core::string text = ScriptObjectToJSON(object, prettyPrint ? 1u : 0u);
    return ScriptingStringNewLen(text.c_str(), text.size());
}

ScriptingObjectPtr JsonUtility_CUSTOM_FromJsonInternal(ScriptingStringPtr json, ScriptingObjectPtr objectToOverwrite,
                                                       ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result =
        ScriptObjectFromJSON(json != nullptr ? ScriptingStringToCoreString(json) : core::string(), objectToOverwrite,
                             klass, &exception);
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return result;
}
} // namespace

void RegisterJSONUtilityBindings()
{
    RegisterInternalCall("KovraEngine.JsonUtility::ToJsonInternal",
                         reinterpret_cast<const void*>(&JsonUtility_CUSTOM_ToJsonInternal));
    RegisterInternalCall("KovraEngine.JsonUtility::FromJsonInternal",
                         reinterpret_cast<const void*>(&JsonUtility_CUSTOM_FromJsonInternal));
}
