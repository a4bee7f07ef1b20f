// Class registry: registration list, depth-first numbering, lookups and the placeholder records for
// persistent class IDs no class registered. State sits in one function-local static so classes may
// register from static constructors in any order.
#include "Runtime/BaseClasses/TypeRegistry.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
struct TypeRegistryState
{
    Mutex mutex;
    std::atomic<bool> finalized{false}; // read without the lock on every lookup
    bool finalizing = false;
    dynamic_array<TypeDescriptor*> registered{kMemBaseObject}; // registration order
    dynamic_array<TypeDescriptor*> byIndex{kMemBaseObject};
    core::hash_map<SInt32, TypeDescriptor*> placeholders{kMemBaseObject};
    TypeDescriptor* sharedPlaceholder = nullptr; // every unknown ID past the bound
    dynamic_array<UInt8> scriptHolding{kMemBaseObject};
};

TypeRegistryState& TypeRegistry_State()
{
    static TypeRegistryState* s_state =
        new TypeRegistryState(); // lives until exit: types outlive every object
    return *s_state;
}

UInt32 TypeRegistry_Number(TypeRegistryState& state, TypeDescriptor* type, UInt32 nextIndex)
{
    type->runtimeTypeIndex = nextIndex++;
    state.byIndex.push_back(type);
    for (TypeDescriptor* child : state.registered)
    {
        if (child->base == type)
            nextIndex = TypeRegistry_Number(state, child, nextIndex);
    }
    type->descendantCount = nextIndex - type->runtimeTypeIndex;
    return nextIndex;
}

bool TypeRegistry_IsListed(const TypeRegistryState& state, const TypeDescriptor* type)
{
    for (const TypeDescriptor* t : state.registered)
        if (t == type)
            return true;
    return false;
}
} // namespace

const TypeAttribute* TypeDescriptor::FindAttribute(int kind) const
{
    for (int i = 0; i < attributeCount; ++i)
        if (attributes[i].kind == kind)
            return &attributes[i];
    return nullptr;
}

bool RegisterNativeType(TypeDescriptor& type)
{
    TypeRegistryState& state = TypeRegistry_State();
    MutexLockGuard lock(state.mutex);
    if (TypeRegistry_IsListed(state, &type))
        return true;
    if (state.finalized)
    {
        LOG_ERROR("Class '%s' was registered after the type registry was finalised; it stays unregistered.",
                  type.className);
        return false;
    }
    // A class is numbered inside its base's range, so the base has to be known first.
    if (type.base != nullptr && !TypeRegistry_IsListed(state, type.base))
        RegisterNativeType(const_cast<TypeDescriptor&>(*type.base));
    state.registered.push_back(&type);
    return true;
}

namespace TypeRegistry
{
void Finalize()
{
    TypeRegistryState& state = TypeRegistry_State();
    if (state.finalized.load(std::memory_order_acquire))
        return;
    {
        MutexLockGuard lock(state.mutex);
        if (state.finalized || state.finalizing)
            return;
        state.finalizing = true;
        RegisterBaseClassesTypes();

        UInt32 nextIndex = 0;
        for (TypeDescriptor* type : state.registered)
        {
            if (type->base == nullptr)
                nextIndex = TypeRegistry_Number(state, type, nextIndex);
        }
        if (nextIndex > static_cast<UInt32>(kMaxRuntimeTypeCount))
            LOG_ERROR("%u classes registered; the object flags word holds at most %d type indices.",
                      nextIndex, kMaxRuntimeTypeCount);
        state.scriptHolding.resize(nextIndex, 0);
        for (TypeDescriptor* type : state.registered)
            if (type->FindAttribute(kTypeAttributeManagedObjectHost) != nullptr)
                state.scriptHolding[type->runtimeTypeIndex] = 1;
        state.finalized.store(true, std::memory_order_release);
        state.finalizing = false;
    }
    for (TypeDescriptor* type : state.registered)
        if (type->initializeHook != nullptr)
            type->initializeHook();
    for (TypeDescriptor* type : state.registered)
        if (type->postInitializeHook != nullptr)
            type->postInitializeHook();
}

bool IsFinalized()
{
    return TypeRegistry_State().finalized;
}

const TypeDescriptor* FindByRuntimeTypeIndex(UInt32 index)
{
    Finalize();
    TypeRegistryState& state = TypeRegistry_State();
    return index < state.byIndex.size() ? state.byIndex[index] : nullptr;
}

UInt32 GetTypeCount()
{
    Finalize();
    return static_cast<UInt32>(TypeRegistry_State().byIndex.size());
}

const TypeDescriptor* FindByPersistentClassID(SInt32 persistentTypeID)
{
    if (const TypeDescriptor* type = FindTypeByPersistentTypeID(persistentTypeID))
        return type;
    TypeRegistryState& state = TypeRegistry_State();
    MutexLockGuard lock(state.mutex);
    auto found = state.placeholders.find(persistentTypeID);
    if (found != state.placeholders.end())
        return found->second;
    // Every file names its own class IDs: without a bound, a stream of hostile files would grow the
    // registry for as long as the process lives. Past the bound the unknown IDs share one record.
    const bool shared = state.placeholders.size() >= kMaxDistinctPlaceholders;
    if (shared && state.sharedPlaceholder != nullptr)
        return state.sharedPlaceholder;
    TypeDescriptor* placeholder = KOVRA_NEW(TypeDescriptor, kMemBaseObject)(TypeDescriptor{
        nullptr, nullptr, "[UNREGISTERED]", "", "undefined", shared ? kSharedPlaceholderClassID : persistentTypeID,
        -1, false, nullptr, 0, nullptr, nullptr, nullptr, kUndefinedRuntimeTypeIndex, 0, nullptr, nullptr});
    if (shared)
        state.sharedPlaceholder = placeholder;
    else
        state.placeholders.insert(persistentTypeID, placeholder);
    return placeholder;
}

void GetAllTypes(dynamic_array<const TypeDescriptor*>& outTypes)
{
    Finalize();
    TypeRegistryState& state = TypeRegistry_State();
    MutexLockGuard lock(state.mutex);
    for (TypeDescriptor* type : state.registered)
        outTypes.push_back(type);
}

bool IsScriptHoldingType(UInt32 runtimeTypeIndex)
{
    Finalize();
    TypeRegistryState& state = TypeRegistry_State();
    return runtimeTypeIndex < state.scriptHolding.size() && state.scriptHolding[runtimeTypeIndex] != 0;
}
} // namespace TypeRegistry

const TypeDescriptor* FindTypeByPersistentTypeID(SInt32 persistentTypeID)
{
    TypeRegistry::Finalize();
    TypeRegistryState& state = TypeRegistry_State();
    if (persistentTypeID == -1)
        return nullptr;
    for (const TypeDescriptor* type : state.registered)
        if (type->persistentTypeID == persistentTypeID)
            return type;
    return nullptr;
}

const TypeDescriptor* FindNativeTypeByName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    TypeRegistry::Finalize();
    for (const TypeDescriptor* type : TypeRegistry_State().registered)
        if (std::strcmp(type->className, className) == 0)
            return type;
    return nullptr;
}
