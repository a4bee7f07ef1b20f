// The scripting half of script API operations on engine objects: finding every loaded object of a
// script type, sending a message to the script components of a game object, delayed calls of a
// behaviour's methods by name, the guards of Destroy, and helpers that script-field serialization
// calls. Also the backend's answers to the object model's script-component questions
// (ScriptComponentHooks), installed while the script runtime manager is awake.
// Script components are the classes carrying the managed-object-host attribute; everything here
// reaches their script side through that host and its managed reference. Main thread only.
#pragma once
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class Object;
struct TypeDescriptor;

// --- script components ---------------------------------------------------------------------------
// True for the native classes whose behaviour lives in a script (script components, scriptable
// objects).
bool IsScriptComponentType(UInt32 runtimeTypeIndex);
// The script class a script component runs (the class of its script cache); null for other objects.
ScriptingClassPtr GetScriptComponentClass(Object* object);
// The script instance of a script component; null when it has none (or is not one).
ScriptingObjectPtr GetScriptComponentInstance(Object* object);

// By-name calls on a script component need its class's method cache, argument conversion and
// coroutine start, which the script component implementation supplies here. Until it is installed
// no component receives a message or a delayed call; without findMethod and callMethodWithArgument
// no component receives a message.
struct ScriptComponentCalls
{
    // The instance method of that name the component's class answers to; null when none.
    ScriptingMethodPtr (*findMethod)(Object& component, const char* methodName);
    // Calls it with the argument (converted to the parameter; a null argument for none). The call
    // may destroy the component and its game object.
    void (*callMethodWithArgument)(Object& component, ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // Calls the method of that name without arguments (a delayed call).
    void (*callMethodByName)(Object& component, const char* methodName);
};
// Null uninstalls. The calls must outlive their installation.
void SetScriptComponentCalls(const ScriptComponentCalls* calls);

// The object model's hooks: messages by name, the script a component runs, the components a script
// class requires. The script runtime manager installs them at wake-up and removes them when it goes.
void InstallScriptComponentHooks();
void UninstallScriptComponentHooks();

// --- scriptable objects --------------------------------------------------------------------------------
// A scriptable object is natively a ScriptBehaviour without a game object, holding the script
// instance. Each creation answers the instance (the wrapper) or null; a class that cannot be a
// scriptable object is refused with an error, and no native object is left behind.
// ScriptableObject.CreateInstance(Type): with awake set, reset and woken before it is returned.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr typeObject, bool awake);
// ScriptableObject.CreateInstance(string): "ClassName" or "Namespace.ClassName", through the script
// assets the script runtime manager lists; reset and woken.
ScriptingObjectPtr CreateScriptableObjectFromName(const char* className);
// The script constructor of ScriptableObject calls this: an instance made with new (no native object
// yet) is warned about and given one, reset and woken. Instances the engine creates are bound before
// their constructor runs and are left alone.
void CreateNativeForScriptableObject(ScriptingObjectPtr instance);

// --- type mapping ----------------------------------------------------------------------------------
// The native type behind a script class: the class and then its bases (while they derive from
// KovraEngine.Object) by name in the native class registry, ScriptableObject standing for
// ScriptBehaviour. A found type counts only when it is of the ScriptBehaviour family exactly when the
// script class derives from ScriptBehaviour or ScriptableObject. Null when none.
const TypeDescriptor* GetNativeTypeForScriptClassHierarchy(ScriptingClassPtr klass);

// --- object search ---------------------------------------------------------------------------------
enum FindObjectsMode : int
{
    kFindObjectsActive = 1, // Object.FindObjectsOfType: live scene objects only
    kFindObjectsAll = 2,    // Resources.FindObjectsOfTypeAll: assets and inactive objects too
};
// A new array of the requested class with the wrappers of every live object of that type, in
// instance-ID order, filtered by the mode. Null (with an error) for an invalid type or one not
// derived from KovraEngine.Object.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr typeObject, int mode);
// The object's wrapper (created when needed); null for 0 or an object that is gone.
ScriptingObjectPtr ScriptingWrapperForInstanceID(SInt32 instanceID);

// --- messages ----------------------------------------------------------------------------------------
// Calls the method on every script component of the game object that has one, with the argument.
// False at once for a game object inactive in the hierarchy. Stops (answering true) when a receiver
// destroyed the game object. True when at least one component received it.
bool SendMessageToComponents(GameObject& go, const char* methodName, ScriptingObjectPtr argument);

// --- delayed calls -----------------------------------------------------------------------------------
// Calls the behaviour's method by name after delaySeconds, then every repeatSeconds (0: once), on
// both time bases. Pending calls die with the behaviour.
void ScheduleInvoke(Object& behaviour, const char* methodName, float delaySeconds, float repeatSeconds);
void CancelInvoke(Object& behaviour, const char* methodName); // calls of that name only (byte-wise)
void CancelAllInvokes(Object& behaviour);
bool IsInvoking(Object& behaviour, const char* methodName);
bool IsInvokingAny(Object& behaviour);

// --- destruction ---------------------------------------------------------------------------------------
// Refused with an error outside play mode. With a delay of 0 or less the behaviours of the object
// (of a game object and of its direct children) are disabled at once; the destruction itself is
// scheduled after the delay when the destroy checks allow it.
void DestroyFromScript(SInt32 instanceID, float delaySeconds);
// Destroys at once when the destroy checks allow it; outException is cleared (nothing raises here).
void DestroyImmediateFromScript(Object* object, ScriptingExceptionPtr* outException);

// --- script-field serialization support --------------------------------------------------------------
// A new object with its parameterless constructor run; a constructor exception is logged and the
// object returned all the same.
ScriptingObjectPtr ScriptingObjectNewLogged(ScriptingClassPtr klass);
void InvokeDefaultConstructorLogged(ScriptingObjectPtr object);
bool IsGenericListClass(ScriptingClassPtr klass);       // the class library's List`1 or an instance
bool IsGenericDictionaryClass(ScriptingClassPtr klass); // Dictionary`2 or an instance
// The items array field of a generic list class (its first field, at offset 16); null otherwise.
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);
// "Unsupported enum type '%s' used for field '%s' in class '%s'".
core::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field);
