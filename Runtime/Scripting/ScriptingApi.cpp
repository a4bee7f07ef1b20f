// Thin bridge operations on classes, methods, fields, types, images, the domain, threads and the
// internal-call table: each forwards one to one to the script runtime kit. The few that add
// anything (null answers for null inputs where the runtime would fault) say so.
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Thread.h"
#include "kits/aotrun/Aotrun.h"

namespace
{
template <class T>
void ScriptingApi_AppendAll(T* const* items, uint32_t count, dynamic_array<T*>& out)
{
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(items[i]);
}
} // namespace

// --- classes ----------------------------------------------------------------------------------------------
const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return aotrun::ClassGetName(klass);
}
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return aotrun::ClassGetNamespace(klass);
}
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return aotrun::ClassGetParent(klass);
}
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return aotrun::ClassGetDeclaringType(klass);
}
bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return aotrun::ClassIsEnum(klass);
}
bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return aotrun::ClassIsValueType(klass);
}
bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return aotrun::ClassIsAbstract(klass);
}
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return aotrun::ClassIsInterface(klass);
}
bool ScriptingClassIsGenericDefinition(ScriptingClassPtr klass)
{
    return aotrun::ClassIsGenericDefinition(klass);
}
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass)
{
    return aotrun::ClassIsGenericInstance(klass);
}
UInt32 ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return aotrun::ClassGetInstanceSize(klass);
}
UInt32 ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return aotrun::ClassGetFlags(klass);
}
UInt32 ScriptingClassGetArrayElementSize(ScriptingClassPtr klass)
{
    return aotrun::ClassGetArrayElementSize(klass);
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return aotrun::ClassGetImage(klass);
}
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return aotrun::ClassGetAssemblyName(klass);
}
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return aotrun::ClassGetType(klass);
}
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass)
{
    return aotrun::ClassGetTypeObject(klass);
}
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject)
{
    return aotrun::ClassFromTypeObject(typeObject);
}
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return aotrun::ClassFromType(type);
}
ScriptingClassPtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass)
{
    return aotrun::ClassGetEnumBaseType(klass);
}
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return aotrun::ClassHasAttribute(klass, attributeClass);
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return aotrun::ClassIsSubclassOf(klass, base);
}
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return aotrun::ClassHasParent(klass, base);
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& outMethods)
{
    uint32_t count = 0;
    aotrun::Method* const* methods = aotrun::ClassGetMethods(klass, &count);
    ScriptingApi_AppendAll(methods, count, outMethods);
}
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& outFields)
{
    uint32_t count = 0;
    aotrun::Field* const* fields = aotrun::ClassGetFields(klass, &count);
    ScriptingApi_AppendAll(fields, count, outFields);
}
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& outClasses)
{
    uint32_t count = 0;
    aotrun::Class* const* nested = aotrun::ClassGetNestedTypes(klass, &count);
    ScriptingApi_AppendAll(nested, count, outClasses);
}

// --- methods ----------------------------------------------------------------------------------------------
const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return aotrun::MethodGetName(method);
}
int ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    return int(aotrun::MethodGetParamCount(method));
}
ScriptingTypePtr ScriptingMethodGetParam(ScriptingMethodPtr method, int index)
{
    return index < 0 ? nullptr : aotrun::MethodGetParam(method, UInt32(index));
}
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return aotrun::MethodGetClass(method);
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return aotrun::MethodGetReturnType(method);
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return aotrun::MethodIsInstance(method);
}
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return aotrun::MethodHasAttribute(method, attributeClass);
}
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return aotrun::ObjectGetVirtualMethod(object, method);
}

// --- fields -----------------------------------------------------------------------------------------------
const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return aotrun::FieldGetName(field);
}
UInt32 ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return aotrun::FieldGetFlags(field);
}
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return aotrun::FieldGetParent(field);
}
UInt32 ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return aotrun::FieldGetOffset(field);
}
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return aotrun::FieldGetType(field);
}
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr && name != nullptr ? aotrun::ClassGetField(klass, name) : nullptr;
}
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return aotrun::FieldHasAttribute(field, attributeClass);
}
ScriptingObjectPtr ScriptingFieldGetAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field != nullptr && attributeClass != nullptr ? aotrun::FieldGetAttribute(field, attributeClass) : nullptr;
}

// --- types ------------------------------------------------------------------------------------------------
int ScriptingTypeGetKind(ScriptingTypePtr type)
{
    return int(aotrun::TypeGetKind(type));
}
bool ScriptingTypeIsByRef(ScriptingTypePtr type)
{
    return aotrun::TypeIsByRef(type);
}
bool ScriptingTypeIsOutParameter(ScriptingTypePtr type)
{
    return aotrun::TypeIsOutParameter(type);
}
ScriptingClassPtr ScriptingTypeGetClass(ScriptingTypePtr type)
{
    return aotrun::TypeGetClass(type);
}
char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    return aotrun::TypeGetName(type);
}
bool ScriptingTypeEquals(ScriptingTypePtr a, ScriptingTypePtr b)
{
    return aotrun::TypeEquals(a, b);
}
void ScriptingFree(void* runtimeText)
{
    aotrun::Free(runtimeText);
}

// --- images, domain, threads ------------------------------------------------------------------------------
ScriptingImagePtr ScriptingGetCorlib()
{
    return aotrun::GetCorlib();
}
ScriptingDomainPtr ScriptingDomainGet()
{
    return aotrun::GetDomain();
}
ScriptingImagePtr ScriptingDomainOpenAssembly(const char* name)
{
    return name != nullptr ? aotrun::DomainOpenAssembly(aotrun::GetDomain(), name) : nullptr;
}
ScriptingImagePtr ScriptingAssemblyGetImage(ScriptingImagePtr assembly)
{
    return aotrun::AssemblyGetImage(assembly);
}

void ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    aotrun::ThreadAttach(domain);
}
bool ScriptingThreadIsAttached()
{
    return aotrun::ThreadIsAttached();
}

// The runtime keeps no per-thread temporary script memory, so attaching is all the scope has to do.
ScriptingThreadAttachScope::ScriptingThreadAttachScope(ScriptingDomainPtr domain)
{
    if (!IsMainThread() && !aotrun::ThreadIsAttached())
        aotrun::ThreadAttach(domain);
}

// --- internal calls ---------------------------------------------------------------------------------------
void ScriptingInternalCallTableAdd(const char* name, const void* function)
{
    aotrun::RegisterInternalCall(name, function);
}
const void* ScriptingInternalCallTableFind(const char* signature)
{
    return aotrun::ResolveInternalCall(signature);
}
