// Native halves of KovraEngine.ScriptableObject: creation by type or class name, and the native
// counterpart of an instance made with new.
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
void ScriptableObject_CUSTOM_CreateScriptableObject(ScriptingObjectPtr instance)
{
    CreateNativeForScriptableObject(instance);
}
ScriptingObjectPtr ScriptableObject_CUSTOM_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromType(type, true);
}
ScriptingObjectPtr ScriptableObject_CUSTOM_CreateScriptableObjectInstanceFromName(ScriptingStringPtr className)
{
    return CreateScriptableObjectFromName(ScriptingStringToCoreString(className).c_str());
}
} // namespace

void RegisterScriptableObjectBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.ScriptableObject::CreateScriptableObject",
         reinterpret_cast<const void*>(&ScriptableObject_CUSTOM_CreateScriptableObject)},
        {"KovraEngine.ScriptableObject::CreateScriptableObjectInstanceFromType",
         reinterpret_cast<const void*>(&ScriptableObject_CUSTOM_CreateScriptableObjectInstanceFromType)},
        {"KovraEngine.ScriptableObject::CreateScriptableObjectInstanceFromName",
         reinterpret_cast<const void*>(&ScriptableObject_CUSTOM_CreateScriptableObjectInstanceFromName)},
    };
    RegisterInternalCallEntries(entries);
}
