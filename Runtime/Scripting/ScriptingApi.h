// The script runtime bridge: the one layer through which engine code reaches the script runtime.
// Lookups of classes, methods and fields by name (with the method-search rules the script cache
// and the class tables depend on), and thin operations on classes, methods, fields, types, images,
// the domain and threads. Objects, arrays, strings and the collector are in ScriptingObjects.h,
// included below; handles and wrappers in ScriptingWrappers.h, invocation in ManagedInvocation.h,
// exceptions in ScriptingExceptions.h. The internal-call registry is Runtime/Export.
// Lookups by name walk method lists: do them once, at start-up, into cached tables.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

template <typename T>
class dynamic_array;

// --- lookups with diagnostics ------------------------------------------------------------------------
// A class name without '/' is looked up by assembly name; "Outer/Inner" walks nested classes.
ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* className);
// As FindScriptingClass; a missing class logs "Unable to find type [%s]%s.%s".
ScriptingClassPtr RequireScriptingClass(const char* assemblyName, const char* nameSpace,
                                        const char* className);
ScriptingMethodPtr FindScriptingClassMethod(const char* assemblyName, const char* nameSpace,
                                            const char* className, const char* methodName);
// As FindScriptingClassMethod; a miss logs "Unable to find method %s in [%s]%s.%s".
ScriptingMethodPtr RequireScriptingClassMethod(const char* assemblyName, const char* nameSpace,
                                               const char* className, const char* methodName);

// The class through the script runtime manager's assembly list; "mscorlib.dll" always names the
// runtime's class library. Until a list is installed, the domain's loaded assembly of that name.
ScriptingClassPtr ScriptingClassFromAssembly(const char* assemblyName, const char* nameSpace,
                                             const char* className);
typedef ScriptingClassPtr (*ScriptingAssemblyClassLookup)(const char* assemblyName, const char* nameSpace,
                                                          const char* className);
// Installed by the script runtime manager while its assembly list exists; null uninstalls. The
// lookup is not asked for "mscorlib.dll".
void SetScriptingAssemblyLookup(ScriptingAssemblyClassLookup lookup);

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name);

// Method search: name compared byte-wise, paramCount -1 = any, generic method definitions skipped,
// flags from ScriptingMethodSearchFlags; without kScriptingMethodThisClassOnly the base classes are
// searched when the class has no match.
ScriptingMethodPtr ScriptingFindMethod(ScriptingClassPtr klass, const char* name, int paramCount,
                                       UInt32 flags);
ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr ScriptingFindMethodOfClass(ScriptingClassPtr klass, const char* name); // null class: null
ScriptingMethodPtr ScriptingFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, UInt32 flags);
// Each class from klass upward, that class only, stopping before stopClass; the first match wins.
ScriptingMethodPtr ScriptingFindMethodBetween(const char* name, ScriptingClassPtr klass,
                                              ScriptingClassPtr stopClass);
// From klass upward, the first class that is not a generic type definition, or stopClass when reached.
ScriptingClassPtr ScriptingFindNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// --- classes -------------------------------------------------------------------------------------------
const char* ScriptingClassGetName(ScriptingClassPtr klass); // owned by the runtime
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGenericDefinition(ScriptingClassPtr klass);
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass);
UInt32 ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
UInt32 ScriptingClassGetFlags(ScriptingClassPtr klass); // type attribute word
UInt32 ScriptingClassGetArrayElementSize(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);         // by-value type record
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass); // reflection Type; null for null
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
// Equal, derived, or implementing base as an interface.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
// base is in the class hierarchy (interfaces do not count).
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base);
// Append the class's own members, in the runtime's order, to a list the caller owns.
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& outMethods);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& outFields);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& outClasses);

// --- methods ---------------------------------------------------------------------------------------------
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParam(ScriptingMethodPtr method, int index); // null out of range
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
// The override of method that the object's class uses (interface methods included).
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);

// --- fields ----------------------------------------------------------------------------------------------
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
UInt32 ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
UInt32 ScriptingFieldGetOffset(ScriptingFieldPtr field); // from the object start, header included
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name); // bases too
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// The first attribute instance of that class (or derived) declared on the field; null when none.
ScriptingObjectPtr ScriptingFieldGetAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);

// --- types -----------------------------------------------------------------------------------------------
int ScriptingTypeGetKind(ScriptingTypePtr type); // the runtime's element-type byte
bool ScriptingTypeIsByRef(ScriptingTypePtr type);
bool ScriptingTypeIsOutParameter(ScriptingTypePtr type);        // by reference with the "out" bit 0x2
ScriptingClassPtr ScriptingTypeGetClass(ScriptingTypePtr type); // element class for arrays
char* ScriptingTypeGetName(ScriptingTypePtr type);              // new text: free with ScriptingFree
bool ScriptingTypeEquals(ScriptingTypePtr a, ScriptingTypePtr b);
void ScriptingFree(void* runtimeText);

// --- images and domain -----------------------------------------------------------------------------------
ScriptingImagePtr ScriptingGetCorlib();
ScriptingDomainPtr ScriptingDomainGet();
ScriptingImagePtr ScriptingDomainOpenAssembly(const char* name); // an assembly already loaded
ScriptingImagePtr ScriptingAssemblyGetImage(ScriptingImagePtr assembly);

// --- threads ---------------------------------------------------------------------------------------------
void ScriptingThreadAttach(ScriptingDomainPtr domain);
bool ScriptingThreadIsAttached();

// Opened by a worker thread around code that calls scripts: attaches the thread to the domain when
// it is not the main thread and not yet attached. The thread stays attached afterwards.
class ScriptingThreadAttachScope
{
public:
    explicit ScriptingThreadAttachScope(ScriptingDomainPtr domain);
    ~ScriptingThreadAttachScope() = default;
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;
};

// --- internal calls -----------------------------------------------------------------------------------
// The runtime's table. Engine code registers through RegisterInternalCall
// (Runtime/Export/InternalCallRegistry.h), which runs the registration hooks first.
void ScriptingInternalCallTableAdd(const char* name, const void* function);
// Full signature first, then the name cut before "("; null when neither is registered.
const void* ScriptingInternalCallTableFind(const char* signature);

#include "Runtime/Scripting/ScriptingObjects.h"
