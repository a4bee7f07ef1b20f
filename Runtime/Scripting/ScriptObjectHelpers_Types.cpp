// Script object helpers about classes: the native type behind a script class, and the helpers
// script-field serialization calls (object creation with logged constructors, generic collection
// classes, the unsupported-enum message).
#include "Runtime/Scripting/ScriptObjectHelpers.h"

#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "kits/aotrun/Aotrun.h"

namespace
{
bool ScriptObjectTypes_IsCorlibClass(ScriptingClassPtr klass, const char* nameSpace, const char* name)
{
    return klass != nullptr && ScriptingClassGetImage(klass) == ScriptingGetCorlib() &&
           std::strcmp(ScriptingClassGetNamespace(klass), nameSpace) == 0 &&
           std::strcmp(ScriptingClassGetName(klass), name) == 0;
}
} // namespace

const TypeDescriptor* GetNativeTypeForScriptClassHierarchy(ScriptingClassPtr klass)
{
    const CoreModuleScriptingClasses& core = GetCoreModuleScriptingClasses();
    if (core.object == nullptr)
        return nullptr;
    const bool isScriptComponentClass =
        (core.scriptBehaviour != nullptr && ScriptingClassHasParent(klass, core.scriptBehaviour)) ||
        (core.scriptableObject != nullptr && ScriptingClassHasParent(klass, core.scriptableObject));
    const TypeDescriptor* scriptBehaviourType = FindNativeTypeByName("ScriptBehaviour");
    for (ScriptingClassPtr at = klass; at != nullptr && ScriptingClassHasParent(at, core.object);
         at = ScriptingClassGetParent(at))
    {
        const char* name = ScriptingClassGetName(at);
        // The native side of every scriptable object is a script component without a game object.
        if (std::strcmp(name, "ScriptableObject") == 0 &&
            std::strcmp(ScriptingClassGetNamespace(at), "KovraEngine") == 0)
            name = "ScriptBehaviour";
        const TypeDescriptor* type = FindNativeTypeByName(name);
        if (type == nullptr)
            continue;
        const bool isScriptComponentType =
            scriptBehaviourType != nullptr && type->IsDerivedFrom(scriptBehaviourType);
        if (isScriptComponentType == isScriptComponentClass)
            return type;
    }
    return nullptr;
}

ScriptingObjectPtr ScriptingObjectNewLogged(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewWithCtor(klass, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0);
    return object;
}

void InvokeDefaultConstructorLogged(ScriptingObjectPtr object)
{
    ScriptingExceptionPtr exception = nullptr;
    // The bridge has no form of this yet; it is the kit's one operation for it.
    aotrun::ObjectInvokeDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0);
}

bool IsGenericListClass(ScriptingClassPtr klass)
{
    return ScriptObjectTypes_IsCorlibClass(klass, "System.Collections.Generic", "List`1");
}

bool IsGenericDictionaryClass(ScriptingClassPtr klass)
{
    return ScriptObjectTypes_IsCorlibClass(klass, "System.Collections.Generic", "Dictionary`2");
}

ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass)
{
    if (!IsGenericListClass(klass))
        return nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(klass, fields);
    if (fields.empty() || ScriptingFieldGetOffset(fields[0]) != 16)
        return nullptr;
    return fields[0];
}

core::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    ScriptingClassPtr fieldClass = ScriptingTypeGetClass(ScriptingFieldGetType(field));
    ScriptingClassPtr underlying = fieldClass != nullptr && ScriptingClassIsEnum(fieldClass)
                                       ? ScriptingClassGetEnumBaseType(fieldClass)
                                       : fieldClass;
    return Format("Unsupported enum type '%s' used for field '%s' in class '%s'",
                  underlying != nullptr ? ScriptingClassGetName(underlying) : "",
                  ScriptingFieldGetName(field), ScriptingClassGetName(ScriptingFieldGetParent(field)));
}
