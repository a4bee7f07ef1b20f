// ScriptBehaviour, the message aspect: engine messages to script components, the method cache for
// calls by name, and calls with one argument (with the argument conversions they allow).
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/Physics2DModuleInterface.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Hash/XXHash.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// The runtime's element-type bytes that the argument conversion distinguishes.
enum ScriptMessages_TypeKind : int
{
    kScriptMessagesKindBoolean = 2,
    kScriptMessagesKindInt32 = 8,
    kScriptMessagesKindDouble = 13,
    kScriptMessagesKindSingle = 12,
    kScriptMessagesKindString = 14,
    kScriptMessagesKindValueType = 17,
    kScriptMessagesKindClass = 18,
    kScriptMessagesKindObject = 28,
};

// The persistent IDs of the pseudo types that message data names (BaseClassesTypes.cpp).
enum ScriptMessages_PseudoType : SInt32
{
    kScriptMessagesInt = 100000,
    kScriptMessagesBool = 100001,
    kScriptMessagesFloat = 100002,
    kScriptMessagesScriptObject = 100003, // a controller hit: the data's script object
    kScriptMessagesCollision = 100004,
    kScriptMessagesCollision2D = 100007,
};

// --- the method cache --------------------------------------------------------------------------------------
struct ScriptMethodCacheKey
{
    ScriptingClassPtr klass;
    UInt32 nameHash;
    UInt32 zero;
    bool operator==(const ScriptMethodCacheKey& other) const
    {
        return klass == other.klass && nameHash == other.nameHash;
    }
};
static_assert(sizeof(ScriptMethodCacheKey) == 16, "the key is hashed as 16 bytes");

struct ScriptMethodCacheKeyHash
{
    UInt32 operator()(const ScriptMethodCacheKey& key) const { return ComputeXXH32(&key, sizeof(key)) & ~3u; }
};

// The name is kept so that two names with the same 32-bit hash cannot answer each other's method.
struct ScriptMethodCacheEntry
{
    ScriptingMethodPtr method = nullptr;
    core::string name;
};

void ScriptMethodCache_Clear(void*);

struct ScriptMethodCache
{
    ScriptMethodCache() { GetEngineCallbacks().clearScriptTypeCaches.Register(&ScriptMethodCache_Clear); }
    ~ScriptMethodCache()
    {
        GetEngineCallbacks().clearScriptTypeCaches.Unregister(&ScriptMethodCache_Clear);
        map.clear();
    }
    core::hash_map<ScriptMethodCacheKey, ScriptMethodCacheEntry, ScriptMethodCacheKeyHash> map{kMemLazyScriptCache};
    size_t searches = 0;
};

ScriptMethodCache& ScriptMethodCache_Get()
{
    static ScriptMethodCache s_cache;
    return s_cache;
}

void ScriptMethodCache_Clear(void*)
{
    ScriptMethodCache_Get().map.clear();
}

ScriptingMethodPtr ScriptMethodCache_Search(ScriptMethodCache& cache, ScriptingClassPtr klass, const char* name)
{
    ++cache.searches;
    return ScriptingFindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
}

// --- arguments -------------------------------------------------------------------------------------------
int ScriptMessages_KindOfObject(ScriptingObjectPtr object)
{
    return ScriptingTypeGetKind(ScriptingClassGetType(ScriptingObjectGetClass(object)));
}

// A floating value fits Int32 after truncation toward zero exactly when it lies strictly between
// -2^31 - 1 and 2^31; NaN fails both tests. Converting anything else is undefined behaviour.
bool ScriptMessages_FitsInt32(double value)
{
    return value > -2147483649.0 && value < 2147483648.0;
}

// Double to Single without the undefined conversion of finite values beyond Single's range: they
// become infinities, as the script runtime's own conversion gives.
float ScriptMessages_DoubleToSingle(double value)
{
    const double limit = static_cast<double>(std::numeric_limits<float>::max());
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    if (value > limit)
        return std::numeric_limits<float>::infinity();
    if (value < -limit)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

enum ScriptMessages_ArgumentResult
{
    kScriptMessagesArgumentAdded,
    kScriptMessagesArgumentNotMatched, // left to the script side's member invocation
    kScriptMessagesArgumentRefused,    // a value no conversion can represent
};

ScriptMessages_ArgumentResult ScriptMessages_AddPrimitive(ManagedArguments& arguments, int parameterKind,
                                                          ScriptingObjectPtr argument, double* outRefused)
{
    const int argumentKind = ScriptMessages_KindOfObject(argument);
    void* value = ScriptingObjectUnbox(argument);
    if (argumentKind == parameterKind)
    {
        arguments.AddStruct(value);
        return kScriptMessagesArgumentAdded;
    }
    double source = 0.0;
    if (argumentKind == kScriptMessagesKindDouble)
        source = *static_cast<const double*>(value);
    else if (argumentKind == kScriptMessagesKindSingle)
        source = *static_cast<const float*>(value);
    else if (argumentKind == kScriptMessagesKindInt32)
        source = *static_cast<const SInt32*>(value);
    else
        return kScriptMessagesArgumentNotMatched;

    switch (parameterKind)
    {
    case kScriptMessagesKindInt32:
        if (argumentKind == kScriptMessagesKindInt32)
            return kScriptMessagesArgumentNotMatched;
        if (!ScriptMessages_FitsInt32(source))
        {
            *outRefused = source;
            return kScriptMessagesArgumentRefused;
        }
        arguments.AddInt(static_cast<SInt32>(source));
        return kScriptMessagesArgumentAdded;
    case kScriptMessagesKindSingle:
        arguments.AddFloat(ScriptMessages_DoubleToSingle(source));
        return kScriptMessagesArgumentAdded;
    case kScriptMessagesKindDouble:
        arguments.AddDouble(source);
        return kScriptMessagesArgumentAdded;
    default:
        return kScriptMessagesArgumentNotMatched;
    }
}

ScriptMessages_ArgumentResult ScriptMessages_AddArgument(ManagedArguments& arguments, ScriptingTypePtr parameter,
                                                         ScriptingObjectPtr argument, double* outRefused)
{
    const int kind = ScriptingTypeGetKind(parameter);
    if (kind >= kScriptMessagesKindBoolean && kind <= kScriptMessagesKindDouble)
        return ScriptMessages_AddPrimitive(arguments, kind, argument, outRefused);
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    switch (kind)
    {
    case kScriptMessagesKindString:
        if (ScriptMessages_KindOfObject(argument) != kScriptMessagesKindString)
            return kScriptMessagesArgumentNotMatched;
        arguments.AddManagedString(reinterpret_cast<ScriptingStringPtr>(argument));
        return kScriptMessagesArgumentAdded;
    case kScriptMessagesKindValueType:
        if (argumentClass != ScriptingClassFromType(parameter))
            return kScriptMessagesArgumentNotMatched;
        arguments.AddStruct(ScriptingObjectUnbox(argument));
        return kScriptMessagesArgumentAdded;
    case kScriptMessagesKindClass:
        if (!ScriptingClassIsSubclassOf(argumentClass, ScriptingClassFromType(parameter)))
            return kScriptMessagesArgumentNotMatched;
        arguments.AddObject(argument);
        return kScriptMessagesArgumentAdded;
    case kScriptMessagesKindObject:
        arguments.AddObject(argument);
        return kScriptMessagesArgumentAdded;
    default:
        return kScriptMessagesArgumentNotMatched;
    }
}

// A controller hit reaches a method whose parameter class the hit's class derives from; the others
// are reported and get nothing.
bool ScriptMessages_AddControllerHit(ManagedInvocation& invocation, const ScriptBehaviour& behaviour,
                                     ScriptingMethodPtr method, ScriptingObjectPtr hit)
{
    ScriptingTypePtr parameter = ScriptingMethodGetParam(method, 0);
    ScriptingClassPtr expected = parameter != nullptr ? ScriptingClassFromType(parameter) : nullptr;
    ScriptingClassPtr actual = hit != nullptr ? ScriptingObjectGetClass(hit) : nullptr;
    if (expected != nullptr && (actual == nullptr || !ScriptingClassHasParent(actual, expected)))
    {
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, behaviour.GetInstanceID(),
                         "%s couldn't be called because the expected parameter %s doesn't match %s.",
                         ScriptingMethodGetName(method), ScriptingClassGetName(expected),
                         actual != nullptr ? ScriptingClassGetName(actual) : "null");
        return false;
    }
    invocation.AddObject(hit);
    return true;
}

// A method that takes the collision gets the 2D physics module's Collision2D for the pair snapshot
// (built only then); without the module or its script side the message is not delivered.
bool ScriptMessages_AddCollision2D(ManagedInvocation& invocation, ScriptingMethodPtr method, const MessageData& data)
{
    if (ScriptingMethodGetParamCount(method) == 0)
        return true;
    IPhysics2D* physics = GetIPhysics2D();
    const ContactPair2D* snapshot = data.GetPointer<ContactPair2D>();
    ScriptingObjectPtr collision =
        physics != nullptr && snapshot != nullptr ? physics->CreateCollision2D(*snapshot) : nullptr;
    if (collision == nullptr)
        return false;
    invocation.AddObject(collision);
    return true;
}

// The message's argument by its data type; false when the message must not be delivered.
bool ScriptMessages_AddMessageArgument(ManagedInvocation& invocation, const ScriptBehaviour& behaviour,
                                       ScriptingMethodPtr method, const MessageData& data)
{
    if (data.type == nullptr)
        return true;
    switch (data.type->persistentTypeID)
    {
    case kScriptMessagesInt:
        invocation.AddInt(static_cast<SInt32>(data.data));
        return true;
    case kScriptMessagesFloat:
    {
        // The sender stores the float's bits in the low half of the word.
        const UInt32 bits = static_cast<UInt32>(data.data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        invocation.AddFloat(value);
        return true;
    }
    case kScriptMessagesBool:
        invocation.AddBool(data.data != 0);
        return true;
    case kScriptMessagesScriptObject:
        return ScriptMessages_AddControllerHit(invocation, behaviour, method,
                                               static_cast<ScriptingObjectPtr>(data.scriptObject));
    case kScriptMessagesCollision:
        // The contact records become script objects through the 3D physics module, which this build
        // does not provide: nothing is delivered rather than a record the script cannot read.
        return false;
    case kScriptMessagesCollision2D:
        return ScriptMessages_AddCollision2D(invocation, method, data);
    default:
        invocation.AddObject(GetOrCreateScriptingWrapper(data.GetPointer<Object>()));
        return true;
    }
}

void ScriptMessages_LogCallFailure(const ScriptBehaviour& behaviour, ScriptingMethodPtr method,
                                   const core::string& detail)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    const char* className = instance != nullptr ? ScriptingClassGetName(ScriptingObjectGetClass(instance)) : "";
    LogMessageFormat(kLogModeError, __FILE__, __LINE__, behaviour.GetInstanceID(),
                     "Failed to call function %s of class %s\n%s", ScriptingMethodGetName(method), className,
                     detail.c_str());
}
} // namespace

// --- the method cache ------------------------------------------------------------------------------------

ScriptingMethodPtr FindScriptMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    ScriptMethodCache& cache = ScriptMethodCache_Get();
    const ScriptMethodCacheKey key{klass, ComputeXXH32(name, std::strlen(name)), 0};
    auto found = cache.map.find(key);
    if (found != cache.map.end())
    {
        if (std::strcmp(found->second.name.c_str(), name) == 0)
            return found->second.method;
        return ScriptMethodCache_Search(cache, klass, name); // a hash collision: the first name keeps the entry
    }
    ScriptMethodCacheEntry& entry = cache.map[key];
    entry.name.assign(name);
    entry.method = ScriptMethodCache_Search(cache, klass, name);
    return entry.method;
}

ScriptMethodCacheStats GetScriptMethodCacheStats()
{
    ScriptMethodCache& cache = ScriptMethodCache_Get();
    return ScriptMethodCacheStats{cache.map.size(), cache.searches};
}

// --- calls with an argument ------------------------------------------------------------------------------

ScriptingObjectPtr ScriptBehaviour::InvokeWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                       ScriptingExceptionPtr* outException)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return nullptr;
    ManagedInvocation invocation(instance, method);
    invocation.m_ContextInstanceID = GetInstanceID();
    invocation.m_LogException = false;
    const int parameterCount = ScriptingMethodGetParamCount(method);
    if (parameterCount == 0)
        return invocation.Invoke(outException);
    if (argument == nullptr)
    {
        ScriptMessages_LogCallFailure(*this, method,
                                      Format("Calling function %s with no parameters but the function requires %d.",
                                             ScriptingMethodGetName(method), parameterCount));
        return nullptr;
    }
    if (parameterCount > 1)
    {
        ScriptMessages_LogCallFailure(*this, method,
                                      Format("Calling function %s with 1 parameter but the function requires %d.",
                                             ScriptingMethodGetName(method), parameterCount));
        return nullptr;
    }
    double refused = 0.0;
    switch (ScriptMessages_AddArgument(invocation, ScriptingMethodGetParam(method, 0), argument, &refused))
    {
    case kScriptMessagesArgumentAdded:
        return invocation.Invoke(outException);
    case kScriptMessagesArgumentRefused:
        ScriptMessages_LogCallFailure(*this, method,
                                      Format("Calling function %s with the value %g, which Int32 cannot hold.",
                                             ScriptingMethodGetName(method), refused));
        return nullptr;
    case kScriptMessagesArgumentNotMatched:
        break;
    }
    ScriptingMethodPtr invokeMember = GetCoreModuleScriptingClasses().setupCoroutine_InvokeMember;
    if (invokeMember == nullptr)
        return nullptr;
    ManagedInvocation byReflection(invokeMember);
    byReflection.m_ContextInstanceID = GetInstanceID();
    byReflection.m_LogException = false;
    byReflection.AddObject(instance);
    byReflection.AddManagedString(ScriptingStringNew(ScriptingMethodGetName(method)));
    byReflection.AddObject(argument);
    return byReflection.Invoke(outException);
}

Coroutine* ScriptBehaviour::CallMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingObjectPtr instance = GetInstance();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID());
        return nullptr;
    }
    // The call may have destroyed this behaviour: its instance then no longer leads back here.
    if (result == nullptr || !IsInstanceAlive(instance))
        return nullptr;
    return StartCoroutineFromMethodResult(*this, method, result);
}

// --- engine messages -------------------------------------------------------------------------------------

bool ScriptBehaviour::CanHandleScriptMessage(void* receiver, const EngineMessage& message)
{
    const ScriptBehaviour& behaviour = *static_cast<ScriptBehaviour*>(static_cast<Object*>(receiver));
    return behaviour.GetInstance() != nullptr && message.GetIndex() >= 0 &&
           behaviour.GetMethod(kScriptMethodFixedCount + message.GetIndex()) != nullptr;
}

void ScriptBehaviour::HandleScriptMessage(void* receiver, const EngineMessage& message, MessageData& data)
{
    ScriptBehaviour& behaviour = *static_cast<ScriptBehaviour*>(static_cast<Object*>(receiver));
    if (behaviour.IsStateMachineBehaviour() || message.GetIndex() < 0)
        return;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method =
        instance != nullptr ? behaviour.GetMethod(kScriptMethodFixedCount + message.GetIndex()) : nullptr;
    if (method == nullptr)
        return;
    if (!behaviour.GetEnabled() && (message.GetOptions() & kDontSendToDisabled) != 0)
        return;
    ManagedInvocation invocation(instance, method);
    invocation.m_ContextInstanceID = behaviour.GetInstanceID();
    if (!ScriptMessages_AddMessageArgument(invocation, behaviour, method, data))
        return;
    // A method without the parameter gets none; one whose argument the sender left out is refused.
    invocation.AdjustArgumentCount();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.InvokeChecked(&exception);
    if (exception == nullptr && result != nullptr && IsInstanceAlive(instance))
        StartCoroutineFromMethodResult(behaviour, method, result);
}

void ScriptBehaviour::RegisterMessageHandlers()
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    table.RegisterHandlerForMessages(&ScriptBehaviour::s_Type, kSendToScripts, &ScriptBehaviour::HandleScriptMessage);
    table.RegisterCanHandle(&ScriptBehaviour::s_Type, &ScriptBehaviour::CanHandleScriptMessage);
}
