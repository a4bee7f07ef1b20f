// What the object model asks of the scripting backend about script components: delivering a message
// by method name, whether a component runs a given script, and the components a script class
// requires. The backend sits above this module, so it installs these answers as function pointers;
// until it does, no component receives a by-name message, no component runs a script and no script
// class requires anything.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"

class GameObject;
class Object;
class SerializableManagedRef;
namespace aotrun
{
class Class;
}

// Filled by the scripting backend; null members answer as if no scripting were present.
struct ScriptComponentHooks
{
    // Calls the method of that name, with the text as its argument, on every script component of the
    // game object that has one; true when at least one component received it.
    bool (*sendMessageToComponents)(GameObject& go, const char* methodName, const char* textArgument);
    // True when the script instance the reference holds is of the script's class or a class derived
    // from it (script: the script asset object).
    bool (*referenceRunsScript)(SerializableManagedRef& reference, const Object& script);
    // Appends the component classes the script class requires (its required-component attributes).
    void (*requiredComponentsOfScript)(const aotrun::Class* scriptClass,
                                       dynamic_array<aotrun::Class*>& outClasses);
};
// Null uninstalls. The hooks must outlive their installation.
void SetScriptComponentHooks(const ScriptComponentHooks* hooks);

// The message native platform code sends to a game object by name: the first game object active in
// the hierarchy with that name (in instance-ID order) gets the method called on its script
// components. Logs "SendMessage: object %s not found!" or "SendMessage: object %s does not have
// receiver for function %s!" and answers false when nothing received it.
bool SendMessage(const char* gameObjectName, const char* methodName, const char* textArgument);

// Clears outClasses, then fills it with the component classes the script class requires (empty
// without the backend's hooks), for the code that adds script components.
void GetRequiredComponentsOfScript(const aotrun::Class* scriptClass,
                                   dynamic_array<aotrun::Class*>& outClasses);
