// ScriptAssetCache: what the engine knows about one script class, built once and shared by every
// script asset, script component and scriptable object of that class. It holds the script kind
// (component, scriptable object, or why the class is unusable), the execution order, and the table
// of script methods the engine calls by name: 28 fixed entries (Update, Awake, Start, ...) and one
// per engine message, each validated once for its signature. Per-frame code reads entries of that
// table and never looks a method up by name.
// Records live in a map keyed by class, shared through an atomic reference count: the map holds one
// reference, every holder one more; the map drops its entry once only it holds the record. The map
// is guarded by a lock because script assets build their caches on the loading thread too.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// Indices of the fixed part of the method table. Entry kScriptMethodFixedCount + n belongs to the
// engine message of index n.
enum ScriptMethodIndex : int
{
    kScriptMethodUpdate = 0,
    kScriptMethodLateUpdate = 1,
    kScriptMethodFixedUpdate = 2,
    kScriptMethodAwake = 3,
    kScriptMethodInternalAwake = 4,    // "__internalAwake"
    kScriptMethodPlainStart = 5,       // Start unless it returns an enumerator
    kScriptMethodPlainMain = 6,        // Main unless it returns an enumerator
    kScriptMethodOnRenderObject = 7,
    kScriptMethodOnEnable = 8,
    kScriptMethodOnEnableInternal = 9, // "OnEnableINTERNAL"
    kScriptMethodOnDisable = 10,
    kScriptMethodOnDisableInternal = 11,
    kScriptMethodStart = 12, // Start, coroutine or not
    kScriptMethodMain = 13,  // Main, coroutine or not
    kScriptMethodOnRenderImage = 14,
    kScriptMethodOnDrawGizmos = 15,
    kScriptMethodOnGUI = 16,
    kScriptMethodOnValidate = 17,
    kScriptMethodOnDestroy = 18,
    kScriptMethodOnAudioFilterRead = 19,
    kScriptMethodOnDidApplyAnimationProperties = 20,
    kScriptMethodFirstAnimationState = 21, // 21..27: the animation module registers these
    kScriptMethodFixedCount = 28,
};

// Script kinds. The build produces NoClass, Generic, Abstract, WrongBase, Behaviour and
// ScriptableObject; Interface and ClassNotFound exist for the error texts of script components.
enum ScriptKind : SInt32
{
    kScriptKindNoClass = -7,
    kScriptKindGeneric = -6,
    kScriptKindInterface = -5,
    kScriptKindAbstract = -4,
    kScriptKindClassNotFound = -3,
    kScriptKindWrongBase = -2, // derives from neither ScriptBehaviour nor ScriptableObject
    kScriptKindNotInitialized = -1,
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindScriptableObjectOther = 2, // accepted by readers, never produced by the player
};

inline bool IsScriptableObjectKind(SInt32 kind)
{
    return kind == kScriptKindScriptableObject || kind == kScriptKindScriptableObjectOther;
}
inline bool IsUsableScriptKind(SInt32 kind)
{
    return kind >= kScriptKindBehaviour && kind <= kScriptKindScriptableObjectOther;
}

class ScriptAssetCache
{
public:
    ScriptingClassPtr GetClass() const { return m_Class; }
    SInt32 GetKind() const { return m_Kind; }
    SInt32 GetExecutionOrder() const { return m_ExecutionOrder; }
    UInt64 GetKey() const { return m_Key; }
    // The whole table (fixed entries, then one per engine message); null when the kind is negative.
    const ScriptingMethodPtr* GetMethodTable() const { return m_Methods.empty() ? nullptr : m_Methods.data(); }
    size_t GetMethodCount() const { return m_Methods.size(); }
    ScriptingMethodPtr GetMethod(int index) const
    {
        return static_cast<size_t>(index) < m_Methods.size() ? m_Methods[index] : nullptr;
    }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour != 0; }
    bool IsSharedBetweenAnimators() const { return m_IsSharedBetweenAnimators != 0; }
    // The animation module's new-cache callback marks state machine behaviours with these.
    void SetAnimationFlags(bool isStateMachineBehaviour, bool isSharedBetweenAnimators)
    {
        m_IsStateMachineBehaviour = isStateMachineBehaviour ? 1 : 0;
        m_IsSharedBetweenAnimators = isSharedBetweenAnimators ? 1 : 0;
    }
    SInt32 GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }
    // Where the serialization layer keeps the class's compiled script-field commands (published by
    // compare-and-swap). Null while no deleter is set: nothing could free what would be cached.
    void** GetCommandCacheSlot() { return s_CommandCacheDeleter != nullptr ? &m_CommandCache : nullptr; }
    // Frees the commands of a record that goes away; set by the layer that builds them, before
    // loading starts, and left in place while any record holds commands.
    static void SetCommandCacheDeleter(void (*deleter)(void* commandCache)) { s_CommandCacheDeleter = deleter; }

    // One more holder; the record is (re-)entered in the map.
    void Retain();
    // One holder less. The map's entry goes when only the map holds the record, and the record is
    // freed with it.
    void Release();

private:
    friend struct ScriptAssetCacheAccess; // the build and the map (ScriptAssetCache.cpp)
    ScriptAssetCache() = default;
    ~ScriptAssetCache() = default;

    std::atomic<SInt32> m_ReferenceCount{1}; // the map's reference
    ScriptingClassPtr m_Class = nullptr;
    dynamic_array<ScriptingMethodPtr> m_Methods;
    SInt32 m_Kind = kScriptKindNotInitialized;
    UInt64 m_Key = 0; // bitwise complement of the class address: the key in the map
    UInt8 m_IsStateMachineBehaviour = 0;
    UInt8 m_IsSharedBetweenAnimators = 0;
    SInt32 m_ExecutionOrder = 0;
    void* m_CommandCache = nullptr; // owned; freed with the record
    static inline void (*s_CommandCacheDeleter)(void*) = nullptr;
};

// The shared record of a class: found in the map (a non-zero execution order then replaces the
// record's), else built and entered. The caller adds its own reference with Retain. context: the
// object named in the build's error messages.
ScriptAssetCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, SInt32 executionOrder);
// A new record (reference count 1, not yet in the map): kind, method table, execution order (the
// class default when 0), then the engine's new-script-cache callbacks. Logs every refused method.
ScriptAssetCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, SInt32 executionOrder);

// The map, by class. Find answers null for a class without a record; Register enters a record
// unless its class already has one and answers the record the map holds.
ScriptAssetCache* FindScriptCache(ScriptingClassPtr klass);
ScriptAssetCache* RegisterScriptCache(ScriptAssetCache* cache);
size_t GetScriptCacheCount();

// Signature checks of fixed entries: the method itself when acceptable, else null (after logging
// why). context: the object named in the messages.
typedef ScriptingMethodPtr (*ScriptMethodCheck)(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                Object* context);
// Gives a fixed entry its name and check. The animation module names its seven entries this way at
// start-up, before any record is built; records built earlier keep their tables.
void RegisterScriptMethodSlot(int index, ScriptMethodCheck check, const char* methodName);
const char* GetScriptMethodSlotName(int index); // empty text for an unnamed entry

// True when the method takes exactly the expected parameters: each one System.Object, or a class
// the expected class is, derives from or implements. Otherwise logs why and answers false.
bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                          int count, Object* context);
bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first,
                          ScriptingClassPtr second, Object* context);
bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first,
                          ScriptingClassPtr second, ScriptingClassPtr third, Object* context);
bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingClassPtr first,
                          ScriptingClassPtr second, ScriptingClassPtr third, ScriptingClassPtr fourth,
                          Object* context);

// True when the method is declared to return System.Collections.IEnumerator.
bool IsCoroutineMethod(ScriptingMethodPtr method);
