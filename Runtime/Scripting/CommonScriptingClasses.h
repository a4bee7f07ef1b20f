// The class-library classes and methods that engine code reaches without a lookup by name: filled
// once per script domain by the scripting manager (ScriptingManager::SetupScripting) and cleared at
// its teardown. Every member is null outside that window, and a class the runtime lacks stays null
// after its error was logged, so readers of optional members test for null.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

struct CommonScriptingClasses
{
    ScriptingImagePtr engineImage; // the core-module assembly (where KovraEngine.Object lives)
    ScriptingClassPtr enumClass;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject;
    ScriptingClassPtr systemType;
    ScriptingClassPtr valueType;
    ScriptingClassPtr attribute;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int32;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsageAttribute;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr sByte;
    ScriptingClassPtr byte;
    ScriptingClassPtr character; // System.Char
    ScriptingClassPtr string;
    ScriptingClassPtr floatSingle;
    ScriptingClassPtr floatSingleArray; // one-dimensional array of System.Single
    ScriptingClassPtr floatDouble;
    ScriptingMethodPtr iEnumerator_MoveNext;
    ScriptingMethodPtr iEnumerator_Current; // get_Current
    ScriptingMethodPtr iDisposable_Dispose;
};

// Looks every class and method up in the runtime's class library, logging "Unable to find corlib
// type %s.%s" or "Unable to find method %s in corlib %s.%s" for each one missing. The engine image
// is not touched: the scripting manager sets it from the core-module table.
void LookUpCommonClasses(CommonScriptingClasses& classes);
// Every member null again.
void ClearCommonClasses(CommonScriptingClasses& classes);
