// Attribute lookups behind the managed-object host and script-instance accessors.
#include "Runtime/BaseClasses/ManagedObjectHost.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
const void* ManagedObjectHost_Attribute(const Object* object, int kind)
{
    if (object == nullptr)
        return nullptr;
    const TypeDescriptor* type = object->GetType();
    const TypeAttribute* attribute = type != nullptr ? type->FindAttribute(kind) : nullptr;
    return attribute != nullptr ? attribute->data : nullptr;
}
} // namespace

IManagedObjectHost* GetManagedObjectHost(Object* object)
{
    const void* data = ManagedObjectHost_Attribute(object, kTypeAttributeManagedObjectHost);
    if (data == nullptr)
        return nullptr;
    return reinterpret_cast<ManagedObjectHostAccessor>(const_cast<void*>(data))(object);
}

bool IsScriptBackedObject(const Object* object)
{
    return ManagedObjectHost_Attribute(object, kTypeAttributeScriptInstanceAccessor) != nullptr;
}

void* GetScriptInstanceOfObject(Object* object)
{
    const void* data = ManagedObjectHost_Attribute(object, kTypeAttributeScriptInstanceAccessor);
    if (data == nullptr)
        return nullptr;
    return reinterpret_cast<ScriptInstanceAccessor>(const_cast<void*>(data))(object);
}
