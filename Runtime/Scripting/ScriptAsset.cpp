// ScriptAsset: its type record, serialized form, cache rebuild and the lookups of script assets.
#include "Runtime/Scripting/ScriptAsset.h"

#include <cstring>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptAssetCache.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "kits/aotrun/Aotrun.h"

KOVRA_IMPLEMENT_OBJECT(ScriptAsset, 115);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ScriptAsset)

namespace
{
// Fields of the script asset carry this flag in type trees.
constexpr UInt32 kScriptAssetFieldMetaFlags = 0x10;

// Calls visit(ScriptAsset&) for every listed script asset that resolves, until it answers true.
template <class Visit>
ScriptAsset* ScriptAsset_FindListed(Visit visit)
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr)
        return nullptr;
    for (const PPtr<ScriptAsset>& reference : manager->GetScripts())
        if (ScriptAsset* script = reference; script != nullptr && visit(*script))
            return script;
    return nullptr;
}

} // namespace

ScriptAsset::ScriptAsset(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ClassName(kMemString), m_Namespace(kMemString), m_AssemblyName(kMemString)
{
}

// The text of the text asset is not part of a script asset's data; its name is.
template <class TransferFunction>
void ScriptAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(5);
    // The remap pass has no reference of its own to visit here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptAssetFieldMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptAssetFieldMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptAssetFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptAssetFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptAssetFieldMetaFlags);
    transfer.Align();
}

void ScriptAsset::CleanupBeforeDestroy()
{
    ReleaseScriptCache();
    Super::CleanupBeforeDestroy();
}

void ScriptAsset::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    // After a threaded load the loading thread may have built the cache already. The loader does not
    // always give it that awake, and a cache built before the asset was read names no class: those
    // are built here either way.
    const bool prepared = m_ScriptCache != nullptr && m_ScriptCache->GetKind() != kScriptKindNoClass;
    if ((awakeMode & kDidLoadThreaded) == 0 || !prepared)
        RebuildScriptCache();
}

void ScriptAsset::AwakeOnLoadingThread()
{
    Super::AwakeOnLoadingThread();
    RebuildScriptCache();
}

core::string ScriptAsset::GetFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string name(m_Namespace);
    name += ".";
    name += m_ClassName;
    return name;
}

void ScriptAsset::SetScriptName(const char* className, const char* nameSpace, const char* assemblyName)
{
    m_ClassName = className != nullptr ? className : "";
    m_Namespace = nameSpace != nullptr ? nameSpace : "";
    m_AssemblyName = assemblyName != nullptr ? assemblyName : "";
}

void ScriptAsset::RebuildScriptCache()
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr || manager->GetAssemblyCount() == 0)
        return;
    // Through the assembly list; "Outer/Inner" walks the nested classes.
    SetScriptClass(FindScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void ScriptAsset::SetScriptClass(ScriptingClassPtr klass)
{
    ReleaseScriptCache();
    ScriptAssetCache* cache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
    cache->Retain();
    m_ScriptCache = cache;
}

void ScriptAsset::ReleaseScriptCache()
{
    if (m_ScriptCache == nullptr)
        return;
    ScriptAssetCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

// --- lookups -------------------------------------------------------------------------------------------

SInt32 GetScriptAssetKind(const ScriptAsset* script)
{
    const ScriptAssetCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
    return cache != nullptr ? cache->GetKind() : kScriptKindNotInitialized;
}

ScriptAsset* FindScriptAssetForClass(ScriptingClassPtr klass)
{
    return ScriptAsset_FindListed(
        [klass](ScriptAsset& script)
        {
            const ScriptAssetCache* cache = script.GetScriptCache();
            return cache != nullptr && cache->GetClass() == klass;
        });
}

ScriptAsset* FindScriptAssetByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return ScriptAsset_FindListed([name](ScriptAsset& script)
                                      { return std::strcmp(script.GetScriptClassName().c_str(), name) == 0; });
    const core::string nameSpace(name, static_cast<size_t>(dot - name));
    const char* className = dot + 1;
    return ScriptAsset_FindListed(
        [&nameSpace, className](ScriptAsset& script)
        {
            return std::strcmp(script.GetScriptClassName().c_str(), className) == 0 &&
                   script.GetNamespace() == nameSpace;
        });
}

void FillScriptAssetFromClass(ScriptAsset& script, ScriptingClassPtr klass)
{
    script.SetScriptText("", 0);
    core::string path;
    ScriptingClassPtr outermost = klass;
    for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetDeclaringType(c))
    {
        outermost = c;
        core::string outer(ScriptingClassGetName(c));
        if (!path.empty())
        {
            outer += "/";
            outer += path;
        }
        path = outer;
    }
    ScriptingImagePtr image = klass != nullptr ? ScriptingClassGetImage(klass) : nullptr;
    script.SetScriptName(path.c_str(), outermost != nullptr ? ScriptingClassGetNamespace(outermost) : "",
                         image != nullptr ? aotrun::ImageGetName(image) : "");
}

ScriptAsset* CreateScriptAssetForClass(ScriptingClassPtr klass)
{
    ScriptAsset* script =
        static_cast<ScriptAsset*>(Object::CreateInstanceOfType(ScriptAsset::GetTypeStatic(), kMemBaseObject));
    if (script == nullptr)
        return nullptr;
    script->ResetToDefaults();
    FillScriptAssetFromClass(*script, klass);
    // Listed before its awake, so that what the awake sets off finds it by class.
    if (ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr())
        manager->AddScript(script);
    script->AwakeWithMode(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

ScriptingObjectPtr ScriptingObjectFromInstanceIDForTransfer(SInt32 instanceID, UInt32 transferOptions)
{
    if ((transferOptions & kLoadingModeFindOrLoad) == 0)
        return GetOrCreateScriptingWrapper(DereferencePPtr(instanceID));
    if (instanceID == 0)
        return nullptr;
    {
        LockInstanceIDMap();
        Object* registered = GetInstanceIDMapNoLock().Find(instanceID);
        ScriptingObjectPtr wrapper = registered != nullptr ? GetOrCreateScriptingWrapper(registered) : nullptr;
        UnlockInstanceIDMap();
        if (registered != nullptr)
            return wrapper;
    }
    PersistentManager* persistent = GetPersistentManagerPtr();
    Object* loading = persistent != nullptr ? persistent->FindLoadingObject(instanceID) : nullptr;
    return GetOrCreateScriptingWrapper(loading);
}
