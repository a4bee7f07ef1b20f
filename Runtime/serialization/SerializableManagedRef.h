// The script side of serialization. A native object whose state lives in a script object embeds a
// SerializableManagedRef: the reference to its script asset (m_Script, an instance ID), the script
// cache of the script's class, and the operations that rebuild and release the managed instance.
// Everything that needs the scripting runtime (script caches, classes, instance creation, the
// thread's script context) goes through SerializationScriptingHooks, which the scripting backend
// installs at start-up. Without hooks there is no scripting: classes, caches and names read as
// none/empty and no instance is ever created. Script fields themselves are not transferred here.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Strings/String.h"

class Object;
class ScriptAssetCache; // the backend's reference-counted record per script class (opaque here)
struct TypeDescriptor;
class StreamReadTransfer;
class StreamWriteTransfer;
class SafeReadTransfer;
class TypeTreeTransfer;
class PPtrRemapTransfer;

// Script classes, objects and exceptions are the runtime's pointers; serialization only passes them.
struct SerializationScriptingHooks
{
    // The ScriptAsset class: script references are only followed to objects of it or a subclass.
    const TypeDescriptor* (*getScriptAssetType)();
    // ScriptAsset::GetFullClassName ("Namespace.Class", or "Class" for an empty namespace).
    core::string (*scriptAssetGetFullClassName)(Object* scriptAsset);
    // The script cache of a ScriptAsset (class, status and the asset's execution order); may be null.
    ScriptAssetCache* (*scriptAssetGetScriptCache)(Object* scriptAsset);
    // The ScriptRuntimeManager's list of script references (ScriptAsset instance IDs).
    const SInt32* (*getScriptReferences)(size_t* outCount);

    // Finds or creates the cache of a class; a non-zero execution order is stored in it. For a null
    // class the backend answers null or its record of a missing script. The caller adds its own
    // reference.
    ScriptAssetCache* (*getOrCreateScriptCache)(void* scriptClass, Object* owner, SInt32 executionOrder);
    void (*addScriptCacheReference)(ScriptAssetCache* cache); // atomic increment
    void (*releaseScriptCache)(ScriptAssetCache* cache);      // atomic decrement, freed at zero
    void* (*scriptCacheGetClass)(const ScriptAssetCache* cache);
    SInt32 (*scriptCacheGetStatus)(const ScriptAssetCache* cache); // >= 0 usable, -1..-7 reasons
    SInt32 (*scriptCacheGetExecutionOrder)(const ScriptAssetCache* cache);

    const char* (*scriptingClassGetName)(void* scriptClass);
    const char* (*scriptingClassGetNamespace)(void* scriptClass);
    SInt32 (*scriptingClassGetInstanceSize)(void* scriptClass); // bytes, the 16-byte header included
    void* (*scriptingObjectGetClass)(void* scriptObject);

    // Binds a given wrapper as the owner's script object unless a live one exists.
    void (*getOrBindCachedScriptingObject)(void* wrapper, Object* owner);
    // A new script object bound to the owner, its constructor run; a thrown exception goes to
    // *outException and the object may still be returned. Null when nothing could be created.
    void* (*scriptingObjectNewBound)(void* scriptClass, Object* owner, void** outException);
    void (*logException)(void* exception, SInt32 contextInstanceID);

    // The calling thread's two scripting thread values.
    void (*getThreadState)(void** outFirst, void** outSecond);
    void (*setThreadState)(void* first, void* second);

    // The cache's slot for the compiled script-field command lists (null until the first transfer
    // of an object of the class; published by compare-and-swap). Null hook: nothing is cached.
    void** (*scriptCacheCommandCacheSlot)(ScriptAssetCache* cache);
};

// Null uninstalls (no scripting). The hooks must outlive every use; install before loading starts.
void SetSerializationScriptingHooks(const SerializationScriptingHooks* hooks);
const SerializationScriptingHooks* GetSerializationScriptingHooks();

// The walk over a script instance's fields, one entry per pass (the script-field library installs
// it; serialization cannot reach the converters itself). Null, or a null entry: fields are skipped.
struct ScriptFieldsTransferFunctions
{
    void (*streamRead)(StreamReadTransfer& transfer, void* instance, void* scriptClass, ScriptAssetCache* cache);
    void (*streamWrite)(StreamWriteTransfer& transfer, void* instance, void* scriptClass, ScriptAssetCache* cache);
    void (*safeRead)(SafeReadTransfer& transfer, void* instance, void* scriptClass, ScriptAssetCache* cache);
    void (*typeTree)(TypeTreeTransfer& transfer, void* instance, void* scriptClass, ScriptAssetCache* cache);
    // Only the fields that can hold engine-object references.
    void (*remapReferences)(PPtrRemapTransfer& transfer, void* instance, void* scriptClass,
                            ScriptAssetCache* cache);
};
void SetScriptFieldsTransferFunctions(const ScriptFieldsTransferFunctions* functions);
const ScriptFieldsTransferFunctions* GetScriptFieldsTransferFunctions();

// What one call of SerializableManagedRef::Transfer covers: the owner transfers the script
// reference right after its base fields and the script's fields last.
enum class ManagedRefTransferStep
{
    kScriptFields = 0,
    kScriptReference = 1,
};

// True when object is a loaded ScriptAsset (or subclass); false without scripting.
bool IsScriptAssetObject(const Object* object);
// The class of a ScriptAsset's script cache; null for null, for non-scripts and without a cache.
void* GetScriptAssetClass(Object* scriptAsset);

// Awake calls run without the caller's script context: script code started from an awake on the
// loading thread must not see the context of whatever script was running. Clears both thread
// values for the scope when the first one is set; restores them at the end.
class ScriptingThreadStateScope
{
public:
    ScriptingThreadStateScope();
    ~ScriptingThreadStateScope();
    ScriptingThreadStateScope(const ScriptingThreadStateScope&) = delete;
    ScriptingThreadStateScope& operator=(const ScriptingThreadStateScope&) = delete;

private:
    const SerializationScriptingHooks* m_Hooks = nullptr; // null: nothing was cleared
    void* m_First = nullptr;
    void* m_Second = nullptr;
};

// The script reference of a script-holding object. Abstract: where the instance lives and the
// script error text come from the host's subclass. The owner is the host object passed to every
// operation; the reference never stores it (hosts embed the reference by value).
class SerializableManagedRef
{
public:
    SerializableManagedRef() = default;
    SerializableManagedRef(const SerializableManagedRef&) = delete;
    SerializableManagedRef& operator=(const SerializableManagedRef&) = delete;

    virtual bool HasNoInstance(Object& owner) const = 0;
    virtual bool HasInstance(Object& owner) const = 0;
    virtual void* GetInstance(Object& owner) const = 0;
    // Null releases the instance.
    virtual void SetInstance(Object& owner, void* instance) = 0;
    virtual core::string GetDebugName() const { return GetScriptFullClassName(); }
    virtual bool IsInstanceUsable(Object&) const { return true; }
    // Releases the instance and this reference's count on the script cache.
    virtual void CleanupInstance(Object& owner);
    // RebuildInstanceFromClass with the script asset m_Script resolves to (may load it).
    virtual void RebuildInstance(Object& owner, void* scriptClass, void* wrapper);
    virtual void ReportMissingScript(Object&) {}
    virtual core::string GetScriptErrorText() const = 0;
    virtual bool AcceptScript(Object&, SInt32 /*scriptInstanceID*/, void* /*wrapper*/) { return true; }
    // Logs why a class whose script has the given asset cannot be instantiated.
    virtual bool CanInstantiate(Object* scriptAsset, void* scriptClass);
    virtual bool IsStatusAccepted(Object&, SInt32 status) const { return status == -2 || status >= 0; }
    // Attaches a cache and adds this reference's count to it (a different attached one is released).
    virtual void SetScriptCache(ScriptAssetCache* cache);

    SInt32 GetScript() const { return m_Script; }
    // Stores the reference without rebuilding (the loader rebuilds right after).
    void SetScriptReference(SInt32 scriptInstanceID) { m_Script = scriptInstanceID; }
    ScriptAssetCache* GetScriptCache() const { return m_ScriptCache; }
    void* GetScriptClass() const;
    // From the loaded script asset, else from the cache's class, else empty.
    core::string GetScriptFullClassName() const;
    SInt32 GetExecutionOrder() const;
    SInt32 GetScriptStatus() const;

    // A new reference rebuilds the instance; the current one only reports a missing script.
    void SetScript(Object& owner, SInt32 scriptInstanceID, void* wrapper);
    // The script the runtime lists for the class when there is one, else the class alone.
    void SetScriptFromClass(Object& owner, void* scriptClass, void* wrapper);
    // For duplicates: the source's script, or its class when it has no script.
    void CopyScriptFrom(Object& owner, const SerializableManagedRef& source);
    // The first listed ScriptAsset whose cache has the class, when it can be instantiated; else null.
    Object* FindScriptForClass(void* scriptClass);
    // Cleans up, attaches the cache of the class (of the script's class when a script is given) and,
    // when its status is accepted, binds the wrapper or creates a new instance.
    void RebuildInstanceFromClass(Object& owner, void* scriptClass, void* wrapper, Object* scriptAsset);

    // The script reference ("m_Script", a PPtr<ScriptAsset>) or the instance's fields, in each pass.
    // Reading the reference (and remapping it with write-back) assigns it through SetScript, so a
    // changed script rebuilds the instance. Without an instance no field is transferred. A safe
    // read takes the fields as members of the script class (its field renames apply).
    void Transfer(Object& owner, StreamWriteTransfer& transfer, ManagedRefTransferStep step);
    void Transfer(Object& owner, StreamReadTransfer& transfer, ManagedRefTransferStep step);
    void Transfer(Object& owner, SafeReadTransfer& transfer, ManagedRefTransferStep step);
    void Transfer(Object& owner, TypeTreeTransfer& transfer, ManagedRefTransferStep step);
    void Transfer(Object& owner, PPtrRemapTransfer& transfer, ManagedRefTransferStep step);

protected:
    ~SerializableManagedRef() = default;

    SInt32 m_Script = 0;                       // instance ID of the ScriptAsset; 0 = none
    ScriptAssetCache* m_ScriptCache = nullptr; // one reference counted while attached
};
