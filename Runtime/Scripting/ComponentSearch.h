// Component search by a script type object: the search behind GameObject.GetComponent and its
// relatives. The type may name a native component class (matched by run-time type index range,
// no class lookups), a script class (matched against the script class of script components and its
// bases) or an interface (matched against the script class of any component, native ones through
// the script class registered for their native type). The search runs no script code.
// Main thread only (it is reached from script code).
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

// Filled by the internal call that starts the search.
struct ComponentSearch
{
    GameObject* gameObject = nullptr;        // where the search starts
    ScriptingObjectPtr type = nullptr;       // the requested type (a reflection type object)
    ScriptingObjectPtr resultList = nullptr; // a script List to fill, or null for a new array
    bool recursive = false;                  // also search children (downward) or parents (upward)
    bool oneResult = false;                  // stop at the first match and return it
    bool includeInactive = false;            // also consider inactive game objects
    SInt32 upward = 0;                       // 1: walk the parents, 0: walk the children
    bool typedArray = false;                 // result elements of the requested class, else of Component
};

// The single component's wrapper, or the new array, or null when a list was filled. A null type
// gives the ArgumentException "Type cannot be null." in outException; a child transform without a
// game object (a scene still loading) gives an InvalidOperationException, after a collecting
// search has filled its results. Exceptions are produced, not raised.
ScriptingObjectPtr FindComponents(const ComponentSearch& search, ScriptingExceptionPtr* outException);
// FindComponents, raising the exception it produced into the calling script.
ScriptingObjectPtr FindComponentsOrRaise(const ComponentSearch& search);
// GetComponent without the search record when the type is native: the first component of that
// native type or a subclass; otherwise the full search with GetComponent's settings.
ScriptingObjectPtr FindComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type);
