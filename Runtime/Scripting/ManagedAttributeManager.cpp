// The attribute caches and their fills through AttributeHelperEngine.
#include "Runtime/Scripting/ManagedAttributeManager.h"

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptingApi.h"

// One byte: its existence is the registration of the clearing callback.
class ManagedAttributeManager
{
public:
    UInt8 m_Unused = 0;
};

namespace
{
struct AttributeCaches
{
    Mutex mutex;
    core::hash_map<ScriptingClassPtr, ScriptingClassPtr> disallowMultiple{kMemManagedAttributeManager};
    core::hash_map<ScriptingClassPtr, dynamic_array<ScriptingClassPtr>> requiredComponents{
        kMemManagedAttributeManager};
    core::hash_map<ScriptingClassPtr, SInt32> executionOrder{kMemManagedAttributeManager};
};

// Never destroyed: queries from static destructors of other modules stay safe.
AttributeCaches& ManagedAttribute_Caches()
{
    static AttributeCaches* s_caches = new AttributeCaches();
    return *s_caches;
}

ManagedAttributeManager* s_managedAttributeManager = nullptr;

void ManagedAttribute_ClearCaches(void*)
{
    AttributeCaches& caches = ManagedAttribute_Caches();
    MutexLockGuard lock(caches.mutex);
    caches.disallowMultiple.clear();
    caches.requiredComponents.clear();
    caches.executionOrder.clear();
}

// The helper's answer for one class: the static method called with the class's type object. Null
// when the helper is missing or threw (the invocation logged it).
ScriptingObjectPtr ManagedAttribute_AskHelper(ScriptingMethodPtr helper, ScriptingClassPtr klass)
{
    if (helper == nullptr)
        return nullptr;
    ManagedInvocation invocation(helper);
    invocation.AddObject(ScriptingClassGetTypeObject(klass));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = invocation.Invoke(&exception);
    return exception == nullptr ? answer : nullptr;
}

// Two threads missing on the same class both ask the script; the first answer stored stays.
template <class Value>
bool ManagedAttribute_TryGet(core::hash_map<ScriptingClassPtr, Value>& cache, ScriptingClassPtr klass,
                             Value* out)
{
    MutexLockGuard lock(ManagedAttribute_Caches().mutex);
    auto it = cache.find(klass);
    if (it == cache.end())
        return false;
    *out = it->second;
    return true;
}

template <class Value>
Value ManagedAttribute_Store(core::hash_map<ScriptingClassPtr, Value>& cache, ScriptingClassPtr klass,
                             const Value& value)
{
    MutexLockGuard lock(ManagedAttribute_Caches().mutex);
    return cache.insert(klass, value).first->second;
}
} // namespace

void CreateManagedAttributeManager()
{
    if (s_managedAttributeManager != nullptr)
        return;
    s_managedAttributeManager = KOVRA_NEW(ManagedAttributeManager, kMemManagedAttributeManager)();
    GetEngineCallbacks().clearScriptTypeCaches.Register(&ManagedAttribute_ClearCaches);
}

void DestroyManagedAttributeManager()
{
    if (s_managedAttributeManager == nullptr)
        return;
    GetEngineCallbacks().clearScriptTypeCaches.Unregister(&ManagedAttribute_ClearCaches);
    ManagedAttribute_ClearCaches(nullptr);
    KOVRA_DELETE(s_managedAttributeManager, kMemManagedAttributeManager);
    s_managedAttributeManager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return s_managedAttributeManager;
}

ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    AttributeCaches& caches = ManagedAttribute_Caches();
    ScriptingClassPtr parent = nullptr;
    if (klass == nullptr || ManagedAttribute_TryGet(caches.disallowMultiple, klass, &parent))
        return parent;
    ScriptingObjectPtr typeObject = ManagedAttribute_AskHelper(
        GetCoreModuleScriptingClasses().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion,
        klass);
    return ManagedAttribute_Store(caches.disallowMultiple, klass, ScriptingClassFromSystemType(typeObject));
}

void GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& outClasses)
{
    outClasses.clear();
    if (klass == nullptr)
        return;
    AttributeCaches& caches = ManagedAttribute_Caches();
    if (ManagedAttribute_TryGet(caches.requiredComponents, klass, &outClasses))
        return;
    dynamic_array<ScriptingClassPtr> required(kMemManagedAttributeManager);
    ScriptingArrayPtr types = reinterpret_cast<ScriptingArrayPtr>(ManagedAttribute_AskHelper(
        GetCoreModuleScriptingClasses().attributeHelperEngine_GetRequiredComponents, klass));
    const UInt32 count = GetScriptingArrayLength(types);
    for (UInt32 i = 0; i < count; ++i)
    {
        ScriptingObjectPtr typeObject = *ScriptingArrayElementAddress<ScriptingObjectPtr>(types, i);
        if (ScriptingClassPtr requiredClass = ScriptingClassFromSystemType(typeObject))
            required.push_back(requiredClass);
    }
    outClasses = ManagedAttribute_Store(caches.requiredComponents, klass, required);
}

SInt32 GetDefaultExecutionOrderFor(ScriptingClassPtr klass)
{
    AttributeCaches& caches = ManagedAttribute_Caches();
    SInt32 order = 0;
    if (klass == nullptr || ManagedAttribute_TryGet(caches.executionOrder, klass, &order))
        return order;
    if (ScriptingMethodPtr helper =
            GetCoreModuleScriptingClasses().attributeHelperEngine_GetDefaultExecutionOrderFor)
    {
        ManagedInvocation invocation(helper);
        invocation.AddObject(ScriptingClassGetTypeObject(klass));
        order = invocation.InvokeInt(); // 0 after an exception, which the invocation logged
    }
    return ManagedAttribute_Store(caches.executionOrder, klass, order);
}
