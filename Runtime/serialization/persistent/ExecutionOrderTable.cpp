// ExecutionOrderTable (see ExecutionOrderTable.h).
#include "Runtime/serialization/persistent/ExecutionOrderTable.h"

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/serialization/SerializableManagedRef.h"

namespace
{
struct ExecutionOrderEntry
{
    SInt32 group;
    SInt32 order;
};
constexpr ExecutionOrderEntry kUnstoredExecutionOrder = {ExecutionOrderTable::kNoGroup, 0};

dynamic_array<ExecutionOrderEntry>& ExecutionOrder_Entries()
{
    // Never destroyed: static destruction could run after the memory manager is gone.
    static dynamic_array<ExecutionOrderEntry>* s_entries = new dynamic_array<ExecutionOrderEntry>(kMemBaseObject);
    return *s_entries;
}

const ExecutionOrderEntry& ExecutionOrder_Find(const TypeDescriptor* type)
{
    const dynamic_array<ExecutionOrderEntry>& entries = ExecutionOrder_Entries();
    if (type == nullptr || !type->IsRegistered() || type->runtimeTypeIndex >= entries.size())
        return kUnstoredExecutionOrder;
    return entries[type->runtimeTypeIndex];
}

SInt32 ExecutionOrder_OfScript(Object& object)
{
    IManagedObjectHost* host = GetManagedObjectHost(&object);
    const SerializableManagedRef* reference = host != nullptr ? host->GetManagedReference() : nullptr;
    return reference != nullptr ? reference->GetExecutionOrder() : 0;
}
} // namespace

void ExecutionOrderTable::Create()
{
    // Growing fills with the unstored entry: a class the table has not seen must not read as group 0,
    // which the loader reserves for the global managers.
    dynamic_array<ExecutionOrderEntry>& entries = ExecutionOrder_Entries();
    const size_t count = TypeRegistry::GetTypeCount();
    if (entries.size() < count)
        entries.resize(count, kUnstoredExecutionOrder);
}

void ExecutionOrderTable::Destroy()
{
    dynamic_array<ExecutionOrderEntry>& entries = ExecutionOrder_Entries();
    entries.clear();
    entries.shrink_to_fit();
}

void ExecutionOrderTable::Set(const TypeDescriptor* type, SInt32 group, SInt32 order)
{
    if (type == nullptr || !type->IsRegistered())
        return;
    dynamic_array<ExecutionOrderEntry>& entries = ExecutionOrder_Entries();
    if (type->runtimeTypeIndex >= entries.size())
        entries.resize(type->runtimeTypeIndex + 1, kUnstoredExecutionOrder);
    entries[type->runtimeTypeIndex] = ExecutionOrderEntry{group, order};
}

SInt32 ExecutionOrderTable::GetGroup(const TypeDescriptor* type)
{
    return ExecutionOrder_Find(type).group;
}

SInt32 ExecutionOrderTable::GetOrder(const TypeDescriptor* type)
{
    return ExecutionOrder_Find(type).order;
}

SInt32 ExecutionOrderTable::GetOrderOfInstance(SInt32 instanceID)
{
    Object* object = DereferencePPtr(instanceID);
    if (object == nullptr)
        return 0;
    if (TypeRegistry::IsScriptHoldingType(object->GetRuntimeTypeIndex()))
        return ExecutionOrder_OfScript(*object);
    return GetOrder(object->GetRuntimeType());
}

SInt32 ExecutionOrderTable::GetOrderOfInstanceAndType(SInt32 instanceID, const TypeDescriptor* type)
{
    if (type == nullptr || !type->IsRegistered() || !TypeRegistry::IsScriptHoldingType(type->runtimeTypeIndex))
        return GetOrder(type);
    Object* object = DereferencePPtr(instanceID);
    return object != nullptr ? ExecutionOrder_OfScript(*object) : 0;
}

bool CompareExecutionOrder(SInt32 instanceIDA, SInt32 instanceIDB)
{
    return ExecutionOrderTable::GetOrderOfInstance(instanceIDA) < ExecutionOrderTable::GetOrderOfInstance(instanceIDB);
}
