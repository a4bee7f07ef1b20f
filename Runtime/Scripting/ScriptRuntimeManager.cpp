// ScriptRuntimeManager: serialized form, wake-up and destruction, the assembly list and the two
// lookups between native types and script classes.
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/Coroutine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Strings/StringHash.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingResourcesHooks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(ScriptRuntimeManager, 116);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ScriptRuntimeManager)

struct ScriptRuntimeAssemblyMap
{
    core::hash_map<core::string, int> indexByName{kMemScriptManager};
};

namespace
{
// Bits of an assembly's kind word that put it in the search for classes missing from assembly 0.
constexpr SInt32 kAssemblyKindSearchedAfterFirst = (1 << 1) | (1 << 2);

// Where the script class of a native type is looked for, in this order; the first hit wins.
const char* const kNativeTypeScriptNamespaces[] = {
    "KovraEngine",           "KovraEngine.Audio",
    "KovraEngine.Playables", "KovraEngine.Playables.Audio",
    "KovraEngine.U2D",       "KovraEngine.AI",
    "KovraEngine.Profiling", "KovraEngine.XR",
    "KovraEngine.Rendering", "KovraEngine.Animations",
    "KovraEngine.Tilemaps",  "KovraEngine.Experimental.U2D",
    "KovraEngine.Video",     "KovraEngine.Experimental.VFX",
};

// "Folder/KovraEngine.CoreModule.dll" -> "KovraEngine.CoreModule".
core::string ScriptRuntimeManager_BareAssemblyName(const core::string& name)
{
    const char* text = name.c_str();
    const char* start = text;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\')
            start = c + 1;
    const char* end = std::strrchr(start, '.');
    if (end == nullptr)
        end = text + name.size();
    return core::string(start, static_cast<size_t>(end - start), kMemScriptManager);
}

ScriptingClassPtr ScriptRuntimeManager_AssemblyLookup(const char* assemblyName, const char* nameSpace,
                                                      const char* name)
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr ? manager->ClassFromAssembly(assemblyName, nameSpace, name) : nullptr;
}

ScriptingClassPtr ScriptRuntimeManager_ClassForNativeType(UInt32 runtimeTypeIndex)
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr ? manager->GetScriptClassForRuntimeType(runtimeTypeIndex) : nullptr;
}

// Extraction runs script code: not while the manager is going away (the tables it needs are being
// released, and asking for them would build them again).
ScriptingMethodPtr ScriptRuntimeManager_ExceptionExtractor()
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr || manager->IsDestroying())
        return nullptr;
    return GetCoreModuleScriptingClasses().stackTraceUtility_ExtractStringFromExceptionInternal;
}

void ScriptRuntimeManager_RegisterUnhandledExceptionCatcher()
{
    ScriptingClassPtr handler =
        ScriptingClassFromAssembly("KovraEngine.dll", "KovraEngine", "UnhandledExceptionHandler");
    ScriptingMethodPtr method =
        handler != nullptr ? ScriptingFindMethod(handler, "RegisterUECatcher", 0, kScriptingMethodStaticOnly)
                           : nullptr;
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.Invoke(); // a thrown exception is logged; start-up goes on
}

// Stack traces then name script files relative to the project folder.
void ScriptRuntimeManager_SetProjectFolder()
{
    ScriptingMethodPtr method = GetCoreModuleScriptingClasses().stackTraceUtility_SetProjectFolder;
    if (method == nullptr)
        return;
    core::string folder = GetCurrentDirectory();
    if (!folder.empty())
        folder += '/';
    ManagedInvocation invocation(method);
    invocation.AddString(folder.c_str());
    invocation.Invoke();
}

ScriptingClassPtr ScriptRuntimeManager_FindNativeTypeClass(const TypeDescriptor& type,
                                                           ScriptingClassPtr engineObject)
{
    char assemblyName[256];
    std::snprintf(assemblyName, sizeof(assemblyName), "KovraEngine.%sModule.dll", type.moduleName);
    for (const char* nameSpace : kNativeTypeScriptNamespaces)
    {
        ScriptingClassPtr klass = ScriptingClassFromAssembly(assemblyName, nameSpace, type.className);
        if (klass != nullptr && engineObject != nullptr && ScriptingClassHasParent(klass, engineObject))
            return klass;
    }
    return nullptr;
}
// Set at start-up, before any manager wakes; read on the main thread only.
const ScriptFieldSerializationHooks* s_ScriptFieldSerializationHooks = nullptr;

void ScriptRuntimeManager_CleanupScriptFieldSerialization()
{
    if (s_ScriptFieldSerializationHooks != nullptr)
        s_ScriptFieldSerializationHooks->cleanup();
}

} // namespace

void SetScriptFieldSerializationHooks(const ScriptFieldSerializationHooks* hooks)
{
    s_ScriptFieldSerializationHooks = hooks;
}

const ScriptFieldSerializationHooks* GetScriptFieldSerializationHooks()
{
    return s_ScriptFieldSerializationHooks;
}

ScriptRuntimeManager::ScriptRuntimeManager(MemLabelId label, ObjectCreationMode mode)
    : ScriptingManager(label, mode), m_AssemblyMap(KOVRA_NEW(ScriptRuntimeAssemblyMap, kMemScriptManager)())
{
}

ScriptRuntimeManager::~ScriptRuntimeManager()
{
    m_IsDestroying = true;
    if (m_IsAwake)
    {
        SetScriptStackTraceCallback(nullptr);
        UninstallScriptingResourcesHooks();
        UninstallScriptCoroutines();
        UninstallScriptComponentHooks();
        ScriptRuntimeManager_CleanupScriptFieldSerialization();
        TeardownScripting();
        SetScriptingExceptionExtractorLookup(nullptr);
        SetScriptingClassForNativeTypeLookup(nullptr);
        SetScriptingAssemblyLookup(nullptr);
    }
    KOVRA_DELETE(m_AssemblyMap, kMemScriptManager);
}

template <class TransferFunction>
void ScriptRuntimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
}

void ScriptRuntimeManager::SetAssemblyList(const dynamic_array<core::string>& names,
                                           const dynamic_array<SInt32>& kinds)
{
    m_AssemblyNames = names;
    m_AssemblyTypes = kinds;
}

void ScriptRuntimeManager::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    if (m_IsAwake)
    {
        ScriptRuntimeManager_CleanupScriptFieldSerialization();
        TeardownScripting();
    }
    m_IsAwake = true;

    OpenAssemblies();
    SetScriptingAssemblyLookup(&ScriptRuntimeManager_AssemblyLookup);
    CallInitializeSynchronizationContext();
    ScriptRuntimeManager_RegisterUnhandledExceptionCatcher();
    SetupScripting();
    SetScriptingExceptionExtractorLookup(&ScriptRuntimeManager_ExceptionExtractor);
    InstallScriptComponentHooks();
    InstallScriptCoroutines();
    InstallScriptingResourcesHooks();
    ScriptRuntimeManager_SetProjectFolder();
    BuildClassTables();
    SetScriptingClassForNativeTypeLookup(&ScriptRuntimeManager_ClassForNativeType);
    SetScriptStackTraceCallback(&LogStackTraceProvider);
    if (s_ScriptFieldSerializationHooks != nullptr)
        s_ScriptFieldSerializationHooks->initialize();
    GetEngineCallbacks().afterScriptAssembliesLoaded.Invoke();
}

void ScriptRuntimeManager::OpenAssemblies()
{
    ClearRuntimeLookups();
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        ScriptingImagePtr assembly = ScriptingDomainOpenAssembly(name.c_str());
        if (assembly == nullptr)
            continue;
        m_AssemblyImages[i] = ScriptingAssemblyGetImage(assembly);
        // A name listed twice keeps its first index: insertion never replaces.
        m_AssemblyMap->indexByName.insert(name, static_cast<int>(i));
        m_AssemblyMap->indexByName.insert(ScriptRuntimeManager_BareAssemblyName(name), static_cast<int>(i));
    }
}

void ScriptRuntimeManager::ClearRuntimeLookups()
{
    m_AssemblyMap->indexByName.clear();
    m_AssemblyImages.clear();
    m_ScriptClassByRuntimeType.clear();
    m_ClassToNativeType.clear();
}

void ScriptRuntimeManager::BuildClassTables()
{
    const UInt32 typeCount = TypeRegistry::GetTypeCount();
    m_ScriptClassByRuntimeType.assign(typeCount, nullptr);
    m_ClassToNativeType.clear();

    ScriptingClassPtr engineObject = ScriptingClassFromAssembly("KovraEngine.dll", "KovraEngine", "Object");
    const TypeDescriptor* objectType = Object::GetTypeStatic();
    // Run-time indices number every base before its subclasses, so a base's entry is final when a
    // subclass without a script class of its own copies it.
    for (UInt32 index = 0; index < typeCount; ++index)
    {
        const TypeDescriptor* type = TypeRegistry::FindByRuntimeTypeIndex(index);
        if (type == nullptr || !type->IsDerivedFrom(objectType))
            continue;
        ScriptingClassPtr own = ScriptRuntimeManager_FindNativeTypeClass(*type, engineObject);
        if (own != nullptr)
        {
            m_ScriptClassByRuntimeType[index] = own;
            m_ClassToNativeType.push_back(ScriptClassNativeType{own, type});
        }
        else if (type->base != nullptr && type->base->runtimeTypeIndex < typeCount)
            m_ScriptClassByRuntimeType[index] = m_ScriptClassByRuntimeType[type->base->runtimeTypeIndex];
    }

    const struct
    {
        ScriptingClassPtr scriptClass;
        const char* nativeTypeName;
    } kFixedPairs[] = {
        {ScriptingClassFromAssembly("KovraEngine.PhysicsModule.dll", "KovraEngine", "Collision"),
         "Collision"},
        {ScriptingClassFromAssembly("KovraEngine.Physics2DModule.dll", "KovraEngine", "Collision2D"),
         "Collision2D"},
        {m_CommonClasses.boolean, "bool"},
        {m_CommonClasses.int32, "int"},
        {m_CommonClasses.floatSingle, "float"},
    };
    for (const auto& pair : kFixedPairs)
    {
        const TypeDescriptor* pseudoType = FindNativeTypeByName(pair.nativeTypeName);
        if (pair.scriptClass != nullptr && pseudoType != nullptr)
            m_ClassToNativeType.push_back(ScriptClassNativeType{pair.scriptClass, pseudoType});
    }

    // Stable, so of two pairs of one class the one added first is the one kept.
    std::stable_sort(
        m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
        [](const ScriptClassNativeType& a, const ScriptClassNativeType& b)
        { return reinterpret_cast<uintptr_t>(a.scriptClass) < reinterpret_cast<uintptr_t>(b.scriptClass); });
    auto last = std::unique(m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
                            [](const ScriptClassNativeType& a, const ScriptClassNativeType& b)
                            { return a.scriptClass == b.scriptClass; });
    m_ClassToNativeType.resize_uninitialized(static_cast<size_t>(last - m_ClassToNativeType.begin()));
}

ScriptingClassPtr ScriptRuntimeManager::GetScriptClassForRuntimeType(UInt32 runtimeTypeIndex) const
{
    return runtimeTypeIndex < m_ScriptClassByRuntimeType.size() ? m_ScriptClassByRuntimeType[runtimeTypeIndex]
                                                                : nullptr;
}

const TypeDescriptor* ScriptRuntimeManager::GetNativeTypeForScriptClass(ScriptingClassPtr scriptClass) const
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(scriptClass);
    size_t low = 0;
    size_t high = m_ClassToNativeType.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        const uintptr_t at = reinterpret_cast<uintptr_t>(m_ClassToNativeType[middle].scriptClass);
        if (at == key)
            return m_ClassToNativeType[middle].nativeType;
        if (at < key)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

core::string ScriptRuntimeManager::GetAssemblyName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_AssemblyImages.size() ||
        m_AssemblyImages[index] == nullptr)
        return core::string(kMemString);
    return core::string(m_AssemblyNames[index], kMemString);
}

int ScriptRuntimeManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    return -1;
}

ScriptingImagePtr ScriptRuntimeManager::GetAssemblyImage(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_AssemblyImages.size() ? m_AssemblyImages[index]
                                                                              : nullptr;
}

ScriptingClassPtr ScriptRuntimeManager::ClassFromAssembly(const char* assemblyName, const char* nameSpace,
                                                          const char* name) const
{
    if (assemblyName == nullptr)
        return nullptr;
    auto found = m_AssemblyMap->indexByName.find(core::string(assemblyName, kMemTempAlloc));
    if (found == m_AssemblyMap->indexByName.end())
        return nullptr;
    const int index = found->second;
    ScriptingClassPtr klass = ScriptingClassFromName(m_AssemblyImages[index], nameSpace, name);
    if (klass != nullptr || index != 0)
        return klass;
    for (size_t i = 1; i < m_AssemblyImages.size() && klass == nullptr; ++i)
        if (m_AssemblyImages[i] != nullptr && (m_AssemblyTypes.size() > i) &&
            (m_AssemblyTypes[i] & kAssemblyKindSearchedAfterFirst) != 0)
            klass = ScriptingClassFromName(m_AssemblyImages[i], nameSpace, name);
    return klass;
}

ScriptRuntimeManager& GetScriptRuntimeManager()
{
    return static_cast<ScriptRuntimeManager&>(GetManager(kScriptingManager));
}

ScriptRuntimeManager* GetScriptRuntimeManagerPtr()
{
    // The kScriptingManager slot only ever holds a ScriptingManager, and every ScriptingManager is a ScriptRuntimeManager.
    return static_cast<ScriptRuntimeManager*>(GetManagerPtr(kScriptingManager));
}
