// Look-up of the common class-library classes, in the order that is also the order of their error
// messages (diagnostics of a broken class library read the same on every run).
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
struct CommonClassKey
{
    ScriptingClassPtr CommonScriptingClasses::*member;
    const char* nameSpace;
    const char* name;
};

struct CommonMethodKey
{
    ScriptingMethodPtr CommonScriptingClasses::*member;
    const char* nameSpace;
    const char* className;
    const char* methodName;
};

// Enum comes after the methods; the Single array class is made last of all.
const CommonClassKey kCommonClassKeys[] = {
    {&CommonScriptingClasses::iEnumerator, "System.Collections", "IEnumerator"},
    {&CommonScriptingClasses::systemObject, "System", "Object"},
    {&CommonScriptingClasses::systemType, "System", "Type"},
    {&CommonScriptingClasses::valueType, "System", "ValueType"},
    {&CommonScriptingClasses::attribute, "System", "Attribute"},
    {&CommonScriptingClasses::string, "System", "String"},
    {&CommonScriptingClasses::int32, "System", "Int32"},
    {&CommonScriptingClasses::floatSingle, "System", "Single"},
    {&CommonScriptingClasses::floatDouble, "System", "Double"},
    {&CommonScriptingClasses::sByte, "System", "SByte"},
    {&CommonScriptingClasses::byte, "System", "Byte"},
    {&CommonScriptingClasses::character, "System", "Char"},
    {&CommonScriptingClasses::intPtr, "System", "IntPtr"},
    {&CommonScriptingClasses::uInt16, "System", "UInt16"},
    {&CommonScriptingClasses::uInt32, "System", "UInt32"},
    {&CommonScriptingClasses::uInt64, "System", "UInt64"},
    {&CommonScriptingClasses::int16, "System", "Int16"},
    {&CommonScriptingClasses::int64, "System", "Int64"},
    {&CommonScriptingClasses::boolean, "System", "Boolean"},
    {&CommonScriptingClasses::multicastDelegate, "System", "MulticastDelegate"},
    {&CommonScriptingClasses::attributeUsageAttribute, "System", "AttributeUsageAttribute"},
    {&CommonScriptingClasses::hashtable, "System.Collections", "Hashtable"},
    {&CommonScriptingClasses::arrayList, "System.Collections", "ArrayList"},
    {&CommonScriptingClasses::iList, "System.Collections", "IList"},
    {&CommonScriptingClasses::iDictionary, "System.Collections", "IDictionary"},
    {&CommonScriptingClasses::dateTime, "System", "DateTime"},
    {&CommonScriptingClasses::fixedBufferAttribute, "System.Runtime.CompilerServices",
     "FixedBufferAttribute"},
};

const CommonMethodKey kCommonMethodKeys[] = {
    {&CommonScriptingClasses::iEnumerator_MoveNext, "System.Collections", "IEnumerator", "MoveNext"},
    {&CommonScriptingClasses::iEnumerator_Current, "System.Collections", "IEnumerator", "get_Current"},
    {&CommonScriptingClasses::iDisposable_Dispose, "System", "IDisposable", "Dispose"},
};

ScriptingClassPtr CommonScriptingClasses_FindClass(ScriptingImagePtr corlib, const char* nameSpace,
                                                   const char* name)
{
    ScriptingClassPtr klass = ScriptingClassFromName(corlib, nameSpace, name);
    if (klass == nullptr)
        LOG_ERROR("Unable to find corlib type %s.%s", nameSpace, name);
    return klass;
}
} // namespace

void LookUpCommonClasses(CommonScriptingClasses& classes)
{
    ScriptingImagePtr corlib = ScriptingGetCorlib();
    for (const CommonClassKey& key : kCommonClassKeys)
        classes.*key.member = CommonScriptingClasses_FindClass(corlib, key.nameSpace, key.name);
    for (const CommonMethodKey& key : kCommonMethodKeys)
    {
        // The interface class itself is not kept; a missing one reports as its missing method.
        ScriptingClassPtr klass = ScriptingClassFromName(corlib, key.nameSpace, key.className);
        ScriptingMethodPtr method =
            klass != nullptr ? ScriptingFindMethodByName(klass, key.methodName) : nullptr;
        if (method == nullptr)
            LOG_ERROR("Unable to find method %s in corlib %s.%s", key.methodName, key.nameSpace,
                      key.className);
        classes.*key.member = method;
    }
    classes.enumClass = CommonScriptingClasses_FindClass(corlib, "System", "Enum");
    classes.floatSingleArray =
        classes.floatSingle != nullptr ? ScriptingArrayClass(classes.floatSingle, 1) : nullptr;
}

void ClearCommonClasses(CommonScriptingClasses& classes)
{
    classes = CommonScriptingClasses();
}
