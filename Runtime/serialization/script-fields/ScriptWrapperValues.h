// The copies between the native values that script wrappers hold (AnimationCurve, Gradient,
// RectOffset, GUIStyle) and the wrappers themselves, shared by every pass that carries such fields:
// the wrapper's first field after the object header points to its native value, made by the
// wrapper's constructor. A wrapper without a native value (its constructor failed) is never written
// through: it reads as the type's default and cannot take a value.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ListSlot;

// A new wrapper of klass with its constructor run; an exception from it is logged and the object
// is used all the same. Null for a null class.
ScriptingObjectPtr NewScriptWrapper(ScriptingClassPtr klass);

// Copies value into wrapper's native value, creating the wrapper (of klass) first when wrapper is
// null; returns the wrapper that holds the value, for the caller to store. fieldName names the
// field in the message logged for a wrapper without a native value.
template <class Native>
ScriptingObjectPtr AssignToScriptWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr wrapper,
                                         const char* fieldName);
// The value behind wrapper; a null wrapper gives the value of a newly constructed one (of klass),
// a wrapper without a native value the type's default.
template <class Native>
Native CopyFromScriptWrapper(ScriptingClassPtr klass, ScriptingObjectPtr wrapper);

// Makes the slot's array hold count wrappers of klass carrying values: an array of another length
// is replaced by a new one; null elements get new wrappers; the others keep their identity.
template <class Native>
void NativeArrayToScriptArray(const Native* values, size_t count, ListSlot& slot, ScriptingClassPtr klass,
                              const char* fieldName);
// The values behind the slot's wrappers (none without an array); null elements give the default.
template <class Native>
void ScriptArrayToNativeArray(const ListSlot* slot, dynamic_array<Native>& out);

// After a style was read: its script method "InternalOnAfterDeserialize", when the class or a base
// class has one (an exception from it is logged). Nothing for null.
void InvokeInternalOnAfterDeserialize(ScriptingObjectPtr styleWrapper);
// The same over the first count elements of a style array.
void InvokeInternalOnAfterDeserialize(const ListSlot& slot);
