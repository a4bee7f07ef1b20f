// ScriptAsset: the asset that names one script class in the game's data (class, namespace of the
// outermost class, assembly file). Awake resolves the name to a class and takes the class's shared
// ScriptAssetCache, which script components running this script read their method table from. Also
// the lookups of script assets by class and by name, and the script serialization hooks the object
// model and the serialization layer read script assets and caches through.
// Main thread, except the cache rebuild of an asset awoken on the loading thread.
#pragma once
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/serialization/SerializedHash128.h"
#include "Runtime/Scripting/TextAsset.h"

class ScriptAssetCache;

// The properties hash in its serialized shape: a "Hash128" of sixteen "UInt8" fields.

class ScriptAsset : public TextAsset
{
    KOVRA_DECLARE_OBJECT(ScriptAsset, TextAsset)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ScriptAsset(MemLabelId label, ObjectCreationMode mode);

    // Drops the cache reference.
    void CleanupBeforeDestroy() override;
    // Builds the cache, unless the loading thread already did (mode bit kDidLoadThreaded and a cache).
    void AwakeWithMode(int awakeMode) override;
    void AwakeOnLoadingThread() override;
    bool SkipReferenceTracing() const override { return true; }

    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    // m_ClassName when the namespace is empty, else "Namespace.ClassName".
    core::string GetFullClassName() const;
    SInt32 GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(SInt32 order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash.value; }
    // A nested class is "Outer/Inner"; the namespace is the outermost class's.
    void SetScriptName(const char* className, const char* nameSpace, const char* assemblyName);

    // The class behind the name, through the script runtime manager's assembly list; nothing while
    // the manager lists no assemblies yet (the next awake builds it).
    void RebuildScriptCache();
    // Replaces the cache with the shared one of the class (built when the class has none yet).
    void SetScriptClass(ScriptingClassPtr klass);
    ScriptAssetCache* GetScriptCache() const { return m_ScriptCache; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ReleaseScriptCache();

    SInt32 m_ExecutionOrder = 0; // 0: the class's default
    SerializedHash128 m_PropertiesHash;
    ScriptAssetCache* m_ScriptCache = nullptr; // one reference held
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// The kind of the asset's cache, or kScriptKindNotInitialized without one. (Its class:
// GetScriptAssetClass of the serialization layer.)
SInt32 GetScriptAssetKind(const ScriptAsset* script);

// The first listed script asset whose cache has the class. Walks the script runtime manager's
// script list (loading scripts that are not loaded yet).
ScriptAsset* FindScriptAssetForClass(ScriptingClassPtr klass);
// By "ClassName" or "Namespace.ClassName" (split at the last '.'; ".ClassName" names the empty
// namespace); exact comparisons, same walk as above.
ScriptAsset* FindScriptAssetByName(const char* name);
// A run-time script asset for a class that has none in the data, listed for the walks above and
// awoken (so its cache is built).
ScriptAsset* CreateScriptAssetForClass(ScriptingClassPtr klass);
// Empty text, the class's nesting path as the class name, its outermost namespace, its assembly,
// a zero properties hash.
void FillScriptAssetFromClass(ScriptAsset& script, ScriptingClassPtr klass);

// The script-side object of an instance ID for script-field serialization. Without the option
// kLoadingModeFindOrLoad: the wrapper of the object the reference resolves to (may load). With it
// (the loading thread): null for 0, else the wrapper of the registered object, else of the object
// the persistent manager holds in memory, never loading.
ScriptingObjectPtr ScriptingObjectFromInstanceIDForTransfer(SInt32 instanceID, UInt32 transferOptions);

// The serialization layer's and object model's view of script assets and caches. Install once at
// start-up, before anything loads.
void InstallScriptSerializationHooks();
void UninstallScriptSerializationHooks();
