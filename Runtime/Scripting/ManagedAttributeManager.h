// Script-class attributes that component handling asks about: the components a class requires, the
// base class that forbids a second instance on one game object, the default execution order. Each
// answer costs one call of the core module's AttributeHelperEngine per class for the life of the
// process; it is cached even when the call threw (then as null, empty or 0). The caches are emptied
// by the engine's script-type-cache clearing event.
// Queries come from the main thread and from the loading thread (script caches built while assets
// load), so the caches take a lock; script code never runs under it.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ManagedAttributeManager;

// Created and destroyed with the engine's run-time start-up and clean-up. Creating registers the
// cache clearing with the engine's script-type-cache event; destroying unregisters it and empties
// the caches.
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
ManagedAttributeManager* GetManagedAttributeManager(); // null outside that window

// The class, or the nearest base, that carries the disallow-multiple-inclusion attribute; null if none.
ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
// Clears outClasses, then fills it with the component classes the class requires (null entries of
// the script answer are skipped).
void GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& outClasses);
SInt32 GetDefaultExecutionOrderFor(ScriptingClassPtr klass);
