// Objects whose behaviour lives in a script: their class carries the managed-object-host attribute
// (and, when the script instance holds serialized data, the script-instance accessor). Generic code
// (serialization, execution order, error reports) reaches the script side only through these two
// accessors, so the object model never depends on the scripting backend.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Object;
class SerializableManagedRef;

// The script side of a script-holding object.
class IManagedObjectHost
{
public:
    // The object's script reference holder (which script class, and the instance built from it).
    virtual SerializableManagedRef* GetManagedReference() = 0;
    // Drops the script instance the reference holds, with this object as its owner.
    virtual void CleanupManagedInstance() = 0;

protected:
    ~IManagedObjectHost() = default;
};

// Data of kTypeAttributeManagedObjectHost: converts an object of the class into its host part.
typedef IManagedObjectHost* (*ManagedObjectHostAccessor)(Object* object);
// Data of kTypeAttributeScriptInstanceAccessor: the object's script instance (a script-heap object
// whose fields are serialized with the native ones), or null when it has none.
typedef void* (*ScriptInstanceAccessor)(Object* object);

// Null for null, for classes without the attribute and when the accessor answers null.
IManagedObjectHost* GetManagedObjectHost(Object* object);
// True when the object's class carries a script-instance accessor (a script-backed object).
bool IsScriptBackedObject(const Object* object);
// The object's script instance; null for objects that are not script-backed or have no instance.
void* GetScriptInstanceOfObject(Object* object);
