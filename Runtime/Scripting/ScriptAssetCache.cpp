// The script cache records: the fixed method entries and their checks, the build with its error
// texts, the map of records by class, and the signature checks.
#include "Runtime/Scripting/ScriptAssetCache.h"

#include <cstring>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

struct ScriptAssetCacheAccess
{
    static ScriptAssetCache* New() { return KOVRA_NEW(ScriptAssetCache, kMemScriptManager)(); }
    static void Delete(ScriptAssetCache* cache)
    {
        if (cache->m_CommandCache != nullptr && ScriptAssetCache::s_CommandCacheDeleter != nullptr)
            ScriptAssetCache::s_CommandCacheDeleter(cache->m_CommandCache);
        cache->~ScriptAssetCache();
        KOVRA_FREE(kMemScriptManager, cache);
    }
    static void SetKind(ScriptAssetCache& cache, SInt32 kind) { cache.m_Kind = kind; }
    static void SetExecutionOrder(ScriptAssetCache& cache, SInt32 order) { cache.m_ExecutionOrder = order; }
    static void Init(ScriptAssetCache& cache, ScriptingClassPtr klass, SInt32 executionOrder)
    {
        cache.m_Class = klass;
        cache.m_Key = ~static_cast<UInt64>(reinterpret_cast<uintptr_t>(klass));
        cache.m_ExecutionOrder = executionOrder;
    }
    static dynamic_array<ScriptingMethodPtr>& Methods(ScriptAssetCache& cache) { return cache.m_Methods; }
};

namespace
{
// Errors of the build: the script's author reads them; the record names the scripting manager.
constexpr int kScriptCacheErrorMode = kLogModeResourceError | kLogModeLog;
constexpr const char* kScriptCacheSourceFile = "Runtime/Scripting/ScriptAssetCache.cpp";

ScriptingMethodPtr ScriptAssetCache_CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                       Object* context);
ScriptingMethodPtr ScriptAssetCache_CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                           Object* context);

struct ScriptMethodSlot
{
    const char* name; // "" for an entry nobody named
    ScriptMethodCheck check;
};

// Written before any record is built (at start-up, main thread) and only read afterwards.
ScriptMethodSlot s_scriptMethodSlots[kScriptMethodFixedCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnEnableINTERNAL", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &ScriptAssetCache_CheckOnRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &ScriptAssetCache_CheckOnAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"", nullptr},
};

// --- the map ---------------------------------------------------------------------------------------
struct ScriptCacheMap
{
    Mutex lock;
    core::hash_map<UInt64, ScriptAssetCache*> byKey{kMemScriptManager};
};
ScriptCacheMap& ScriptAssetCache_Map()
{
    static ScriptCacheMap* s_map = KOVRA_NEW(ScriptCacheMap, kMemScriptManager)(); // lives to exit
    return *s_map;
}

ScriptAssetCache* ScriptAssetCache_RegisterLocked(ScriptCacheMap& map, ScriptAssetCache* cache)
{
    const auto inserted = map.byKey.insert(std::make_pair(cache->GetKey(), cache));
    return inserted.first->second;
}

// --- messages of the build ---------------------------------------------------------------------------
SInt32 ScriptAssetCache_ManagerInstanceID()
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

void ScriptAssetCache_Log(const core::string& message, Object* context, int mode, int line)
{
    LogRecord record;
    record.message = message.c_str();
    record.file = kScriptCacheSourceFile;
    record.line = line;
    record.mode = mode;
    record.instanceID = context != nullptr ? context->GetInstanceID() : 0;
    record.identifier = ScriptAssetCache_ManagerInstanceID();
    LogMessage(record);
}

core::string ScriptAssetCache_ClassName(ScriptingClassPtr klass)
{
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    return core::string(name != nullptr ? name : "");
}

const CommonScriptingClasses* ScriptAssetCache_CommonClasses()
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

ScriptingMethodPtr ScriptAssetCache_CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                       Object* context)
{
    ScriptingClassPtr renderTexture = GetCoreModuleScriptingClasses().renderTexture;
    return CheckMethodSignature(method, klass, renderTexture, renderTexture, context) ? method : nullptr;
}

ScriptingMethodPtr ScriptAssetCache_CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                           Object* context)
{
    const CommonScriptingClasses* common = ScriptAssetCache_CommonClasses();
    ScriptingClassPtr samples = common != nullptr ? common->floatSingleArray : nullptr;
    ScriptingClassPtr channels = common != nullptr ? common->int32 : nullptr;
    return CheckMethodSignature(method, klass, samples, channels, context) ? method : nullptr;
}

// --- the build -------------------------------------------------------------------------------------------
SInt32 ScriptAssetCache_Classify(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptKindNoClass;
    // The runtime flags generic definitions abstract as well: they are reported as generic.
    const bool isGeneric = ScriptingClassIsGenericDefinition(klass) || ScriptingClassIsGenericInstance(klass);
    if (!isGeneric && ScriptingClassIsAbstract(klass))
        return kScriptKindAbstract;
    if (isGeneric)
        return kScriptKindGeneric;
    const CoreModuleScriptingClasses& core = GetCoreModuleScriptingClasses();
    if (core.scriptBehaviour != nullptr && ScriptingClassHasParent(klass, core.scriptBehaviour))
        return kScriptKindBehaviour;
    if (core.scriptableObject != nullptr && ScriptingClassHasParent(klass, core.scriptableObject))
        return kScriptKindScriptableObject;
    return kScriptKindWrongBase;
}

// Instance methods of the class and its bases up to KovraEngine.Object, most derived first, each
// class's in declaration order: the first one of a name is the one the engine calls (a derived class
// hides its base's method; within a class the first-listed overload wins).
class ScriptAssetCache_MethodList
{
public:
    explicit ScriptAssetCache_MethodList(ScriptingClassPtr klass) : m_Methods(kMemTempAlloc)
    {
        ScriptingClassPtr stop = GetCoreModuleScriptingClasses().object;
        dynamic_array<ScriptingMethodPtr> own(kMemTempAlloc);
        for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetParent(c))
        {
            own.clear();
            ScriptingClassGetMethods(c, own);
            for (ScriptingMethodPtr method : own)
                if (ScriptingMethodIsInstance(method))
                    m_Methods.push_back(method);
            if (c == stop)
                break;
        }
    }
    ScriptingMethodPtr Find(const char* name) const
    {
        for (ScriptingMethodPtr method : m_Methods)
            if (std::strcmp(ScriptingMethodGetName(method), name) == 0)
                return method;
        return nullptr;
    }

private:
    dynamic_array<ScriptingMethodPtr> m_Methods;
};

ScriptingMethodPtr ScriptAssetCache_AcceptFixed(int index, ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                Object* context)
{
    const ScriptMethodSlot& slot = s_scriptMethodSlots[index];
    if (slot.check != nullptr)
        return slot.check(method, klass, context);
    if (ScriptingMethodGetParamCount(method) > 0)
    {
        ScriptAssetCache_Log(Format("Script error (%s): %s() can not take parameters.",
                                    ScriptAssetCache_ClassName(klass).c_str(), slot.name),
                             context, kScriptCacheErrorMode, __LINE__);
        return nullptr;
    }
    if (!IsCoroutineMethod(method))
        return method;
    switch (index)
    {
    case kScriptMethodPlainStart:
    case kScriptMethodPlainMain:
        return nullptr; // the coroutine form lives in the other entry of the name
    case kScriptMethodStart:
    case kScriptMethodMain:
        return method;
    default:
        ScriptAssetCache_Log(Format("Script error (%s): %s() can not be a coroutine.",
                                    ScriptAssetCache_ClassName(klass).c_str(), slot.name),
                             context, kScriptCacheErrorMode, __LINE__);
        return nullptr;
    }
}

// A one-parameter message method: whether its parameter can receive what the message sends.
bool ScriptAssetCache_AcceptsMessageParameter(const EngineMessage& message, ScriptingMethodPtr method,
                                              Object* context)
{
    ScriptingTypePtr parameter = ScriptingMethodGetParam(method, 0);
    ScriptingClassPtr parameterClass = ScriptingClassFromType(parameter);
    // Null when the type was named by a module this build leaves out: only the two general rules
    // can accept a parameter then.
    const TypeDescriptor* type = message.GetParameterType();
    const char* typeName = message.GetParameterTypeName();
    if (const char* scriptClassName = message.GetScriptParameterClassName())
    {
        ScriptingClassPtr expected = ScriptingClassFromAssembly("KovraEngine.dll", "KovraEngine", scriptClassName);
        if (expected != nullptr && expected == parameterClass)
            return true;
    }
    const CommonScriptingClasses* common = ScriptAssetCache_CommonClasses();
    if (parameterClass != nullptr && common != nullptr && parameterClass == common->systemObject)
        return true;
    if (ScriptingTypeIsByRef(parameter))
    {
        ScriptAssetCache_Log(Format("Script error: %s\n%s keyword is not allowed in %s parameter.\n"
                                    "The message will be ignored.",
                                    message.GetName(), ScriptingTypeIsOutParameter(parameter) ? "out" : "ref",
                                    typeName),
                             context, kScriptCacheErrorMode, __LINE__);
        return false;
    }
    bool accepted = false;
    if (type != nullptr && type->size > 0 && type->IsRegistered())
    {
        const TypeDescriptor* nativeType = GetNativeTypeForScriptClassHierarchy(parameterClass);
        accepted = nativeType != nullptr && nativeType->IsDerivedFrom(type);
    }
    else if (ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr(); type != nullptr && manager != nullptr)
    {
        accepted = parameterClass != nullptr && manager->GetNativeTypeForScriptClass(parameterClass) == type;
    }
    // Controller hits are only tested when one is delivered.
    if (accepted || std::strcmp(typeName, "ControllerColliderHit") == 0)
        return true;
    ScriptAssetCache_Log(Format("Script error: %s\nThis message parameter has to be of type: %s\n"
                                "The message will be ignored.",
                                message.GetName(), typeName),
                         context, kScriptCacheErrorMode, __LINE__);
    return false;
}

ScriptingMethodPtr ScriptAssetCache_AcceptMessage(const EngineMessage& message, ScriptingMethodPtr method,
                                                  ScriptingClassPtr klass, Object* context)
{
    if (std::strcmp(message.GetName(), "OnLevelWasLoaded") == 0)
        ScriptAssetCache_Log(Format("%s was found on %s\n%s", message.GetName(),
                                    ScriptAssetCache_ClassName(klass).c_str(),
                                    "This message has been deprecated and will be removed in a later version of "
                                    "Kovra.\nAdd a delegate to SceneManager.sceneLoaded instead to get "
                                    "notifications after scene loading has completed"),
                             context, kLogModeScriptingWarning, __LINE__);
    const int parameterCount = ScriptingMethodGetParamCount(method);
    if (parameterCount > 1)
    {
        ScriptAssetCache_Log(Format("Script error: %s\nThe message must have 0 or 1 parameters.\n"
                                    "The message will be ignored.",
                                    message.GetName()),
                             context, kScriptCacheErrorMode, __LINE__);
        return nullptr;
    }
    if (parameterCount == 1 && message.GetParameterTypeName() == nullptr)
    {
        ScriptAssetCache_Log(Format("Script error: %s\nThe message may not have any parameters.\n"
                                    "The message will be ignored.",
                                    message.GetName()),
                             context, kScriptCacheErrorMode, __LINE__);
        return nullptr;
    }
    if (parameterCount == 1 && !ScriptAssetCache_AcceptsMessageParameter(message, method, context))
        return nullptr;
    return method;
}

void ScriptAssetCache_FillMethods(ScriptAssetCache& cache, ScriptingClassPtr klass, Object* context)
{
    MessageHandlerTable& messages = GetMessageHandlerTable();
    const int messageCount = messages.GetMessageCount();
    dynamic_array<ScriptingMethodPtr>& table = ScriptAssetCacheAccess::Methods(cache);
    table.assign(kScriptMethodFixedCount + messageCount, nullptr);

    const ScriptAssetCache_MethodList methods(klass);
    for (int index = 0; index < kScriptMethodFixedCount; ++index)
    {
        const char* name = s_scriptMethodSlots[index].name;
        if (name[0] == 0)
            continue;
        if (ScriptingMethodPtr method = methods.Find(name))
            table[index] = ScriptAssetCache_AcceptFixed(index, method, klass, context);
    }
    for (int n = 0; n < messageCount; ++n)
    {
        const EngineMessage* message = messages.GetMessageForIndex(n);
        if (message == nullptr || (message->GetOptions() & kSendToScripts) == 0)
            continue;
        if (ScriptingMethodPtr method = methods.Find(message->GetName()))
            table[kScriptMethodFixedCount + n] = ScriptAssetCache_AcceptMessage(*message, method, klass, context);
    }
}

core::string ScriptAssetCache_JoinClassNames(const ScriptingClassPtr* classes, int count)
{
    core::string names;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            names += " and ";
        names += ScriptAssetCache_ClassName(classes[i]);
    }
    names += ".";
    return names;
}
} // namespace

// --- records --------------------------------------------------------------------------------------------

void ScriptAssetCache::Retain()
{
    ScriptCacheMap& map = ScriptAssetCache_Map();
    MutexLockGuard guard(map.lock);
    m_ReferenceCount.fetch_add(1, std::memory_order_acq_rel);
    ScriptAssetCache_RegisterLocked(map, this);
}

void ScriptAssetCache::Release()
{
    ScriptCacheMap& map = ScriptAssetCache_Map();
    {
        MutexLockGuard guard(map.lock);
        // Above 1 some holder remains; 1 is the map's own reference.
        if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1 > 1)
            return;
        auto entry = map.byKey.find(m_Key);
        if (entry != map.byKey.end() && entry->second == this)
            map.byKey.erase(entry);
        m_ReferenceCount.store(0, std::memory_order_release);
    }
    ScriptAssetCacheAccess::Delete(this);
}

ScriptAssetCache* FindScriptCache(ScriptingClassPtr klass)
{
    ScriptCacheMap& map = ScriptAssetCache_Map();
    MutexLockGuard guard(map.lock);
    auto entry = map.byKey.find(~static_cast<UInt64>(reinterpret_cast<uintptr_t>(klass)));
    return entry != map.byKey.end() ? entry->second : nullptr;
}

ScriptAssetCache* RegisterScriptCache(ScriptAssetCache* cache)
{
    ScriptCacheMap& map = ScriptAssetCache_Map();
    MutexLockGuard guard(map.lock);
    return ScriptAssetCache_RegisterLocked(map, cache);
}

size_t GetScriptCacheCount()
{
    ScriptCacheMap& map = ScriptAssetCache_Map();
    MutexLockGuard guard(map.lock);
    return map.byKey.size();
}

ScriptAssetCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, SInt32 executionOrder)
{
    {
        ScriptCacheMap& map = ScriptAssetCache_Map();
        MutexLockGuard guard(map.lock);
        auto entry = map.byKey.find(~static_cast<UInt64>(reinterpret_cast<uintptr_t>(klass)));
        if (entry != map.byKey.end())
        {
            if (executionOrder != 0)
                ScriptAssetCacheAccess::SetExecutionOrder(*entry->second, executionOrder);
            return entry->second;
        }
    }
    // Built outside the lock: the default execution order is script code.
    return BuildScriptCache(klass, context, executionOrder);
}

ScriptAssetCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, SInt32 executionOrder)
{
    ScriptAssetCache* cache = ScriptAssetCacheAccess::New();
    ScriptAssetCacheAccess::Init(*cache, klass, executionOrder);
    const SInt32 kind = ScriptAssetCache_Classify(klass);
    ScriptAssetCacheAccess::SetKind(*cache, kind);
    if (kind < 0)
        return cache;
    ScriptAssetCache_FillMethods(*cache, klass, context);
    if (executionOrder == 0)
        ScriptAssetCacheAccess::SetExecutionOrder(*cache, GetDefaultExecutionOrderFor(klass));
    GetEngineCallbacks().newScriptAssetCache.Invoke(cache);
    return cache;
}

// --- fixed entries and checks -------------------------------------------------------------------------------

void RegisterScriptMethodSlot(int index, ScriptMethodCheck check, const char* methodName)
{
    ENGINE_ASSERT(index >= 0 && index < kScriptMethodFixedCount);
    if (index < 0 || index >= kScriptMethodFixedCount)
        return;
    s_scriptMethodSlots[index] = ScriptMethodSlot{methodName != nullptr ? methodName : "", check};
}

const char* GetScriptMethodSlotName(int index)
{
    return index >= 0 && index < kScriptMethodFixedCount ? s_scriptMethodSlots[index].name : "";
}

bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                          int count, Object* context)
{
    const core::string className = ScriptAssetCache_ClassName(klass);
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != count)
    {
        ScriptAssetCache_Log(Format("%sThe function must have exactly %i parameters.\n%s",
                                    Format("Script error (%s): %s.\n", className.c_str(), methodName).c_str(),
                                    count, "The function will be ignored."),
                             context, kScriptCacheErrorMode, __LINE__);
        return false;
    }
    const CommonScriptingClasses* common = ScriptAssetCache_CommonClasses();
    ScriptingClassPtr systemObject = common != nullptr ? common->systemObject : nullptr;
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameterClass = ScriptingClassFromType(ScriptingMethodGetParam(method, i));
        const bool accepted = parameterClass != nullptr &&
                              (parameterClass == systemObject ||
                               (expected[i] != nullptr && ScriptingClassIsSubclassOf(expected[i], parameterClass)));
        if (accepted)
            continue;
        ScriptAssetCache_Log(Format("Script error(%s): %s.\nThe function parameters have to be of type: %s\n"
                                    "The function will be ignored.",
                                    className.c_str(), methodName,
                                    ScriptAssetCache_JoinClassNames(expected, count).c_str()),
                             context, kScriptCacheErrorMode, __LINE__);
        return false;
    }
    return true;
}

bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first,
                          ScriptingClassPtr second, Object* context)
{
    const ScriptingClassPtr expected[] = {first, second};
    return CheckMethodSignature(method, klass, expected, 2, context);
}

bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first,
                          ScriptingClassPtr second, ScriptingClassPtr third, Object* context)
{
    const ScriptingClassPtr expected[] = {first, second, third};
    return CheckMethodSignature(method, klass, expected, 3, context);
}

bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first,
                          ScriptingClassPtr second, ScriptingClassPtr third, ScriptingClassPtr fourth,
                          Object* context)
{
    const ScriptingClassPtr expected[] = {first, second, third, fourth};
    return CheckMethodSignature(method, klass, expected, 4, context);
}

bool IsCoroutineMethod(ScriptingMethodPtr method)
{
    const CommonScriptingClasses* common = ScriptAssetCache_CommonClasses();
    if (method == nullptr || common == nullptr || common->iEnumerator == nullptr)
        return false;
    ScriptingTypePtr returnType = ScriptingMethodGetReturnType(method);
    return returnType != nullptr && ScriptingClassFromType(returnType) == common->iEnumerator;
}
