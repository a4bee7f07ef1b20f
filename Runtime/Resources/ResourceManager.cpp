// The resource manager: path look-ups, dependency preloading and its serialized form.
#include "Runtime/Resources/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

KOVRA_IMPLEMENT_OBJECT(ResourceManager, 147);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ResourceManager)

namespace
{
constexpr SInt32 kResourceManagerScriptAssetClassID = 115;

bool ResourceManager_KeyLess(const ResourceManagerEntry& a, const ResourceManagerEntry& b)
{
    return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
}

bool ResourceManager_DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

core::string ResourceManager_NormalizedPath(const char* path)
{
    core::string key(path != nullptr ? path : "");
    ReplaceBackslashesWithSlashes(key);
    return ToLowerASCII(key);
}

bool ResourceManager_IsScriptAsset(SInt32 instanceID)
{
    const TypeDescriptor* type = nullptr;
    if (Object* loaded = Object::IDToPointer(instanceID))
        type = loaded->GetType();
    else if (PersistentManager* manager = GetPersistentManagerPtr())
    {
        // The stored class is known only once the file is open; opening it reads no object.
        const core::string path = manager->InstanceIDToPathName(instanceID);
        if (!path.empty() && manager->GetSerializedFile(path.c_str()) != nullptr)
            type = manager->GetSerializedType(instanceID);
    }
    return type != nullptr && type->persistentTypeID == kResourceManagerScriptAssetClassID;
}
} // namespace

Object* AcceptResourceOfNativeType(Object& candidate, void* type)
{
    const TypeDescriptor* wanted = static_cast<const TypeDescriptor*>(type);
    if (wanted == nullptr)
        return nullptr;
    if (candidate.Is(wanted))
        return &candidate;
    if (candidate.Is<GameObject>() && wanted->IsDerivedFrom(Kovra::Component::GetTypeStatic()))
        return static_cast<GameObject&>(candidate).QueryComponentByType(wanted);
    return nullptr;
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Container(label), m_DependentAssets(label)
{
}

ResourceManager* GetResourceManager()
{
    Object* manager = GetManagerPtr(kResourceManager);
    return manager != nullptr && manager->Is<ResourceManager>() ? static_cast<ResourceManager*>(manager) : nullptr;
}

void ResourceManager::SortAfterRead()
{
    std::stable_sort(m_Container.begin(), m_Container.end(), ResourceManager_KeyLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), ResourceManager_DependencyLess);
}

ResourceManager::Range ResourceManager::FindResourcesOfPath(const char* path) const
{
    ResourceManagerEntry key;
    key.first = ToLowerASCII(core::string(path != nullptr ? path : ""));
    const auto found = std::equal_range(m_Container.begin(), m_Container.end(), key, ResourceManager_KeyLess);
    return Range{found.first, found.second};
}

void ResourceManager::AddResource(const char* path, Object* asset)
{
    ResourceManagerEntry entry;
    entry.first = ResourceManager_NormalizedPath(path);
    entry.second = PPtr<Object>(asset);
    const auto at = std::upper_bound(m_Container.begin(), m_Container.end(), entry, ResourceManager_KeyLess);
    m_Container.insert(at, entry);
}

void ResourceManager::SetDependencies(SInt32 instanceID, const dynamic_array<PPtr<Object>>& dependencies)
{
    ResourceManager_Dependency entry;
    entry.m_Object = PPtr<Object>(instanceID);
    entry.m_Dependencies = dependencies;
    auto at = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), entry, ResourceManager_DependencyLess);
    if (at != m_DependentAssets.end() && at->m_Object.GetInstanceID() == instanceID)
        at->m_Dependencies = dependencies;
    else
        m_DependentAssets.insert(at, entry);
}

void ResourceManager::PreloadDependencies(SInt32 instanceID)
{
    // Scripts first: the assets that follow may need their classes when they are read.
    for (bool scriptsOnly : {true, false})
    {
        core::hash_set<SInt32> visited;
        LoadDependenciesRecursive(instanceID, visited, scriptsOnly);
    }
}

void ResourceManager::LoadDependenciesRecursive(SInt32 instanceID, core::hash_set<SInt32>& visited, bool scriptsOnly)
{
    if (visited.count(instanceID) != 0)
        return;
    ResourceManager_Dependency key;
    key.m_Object = PPtr<Object>(instanceID);
    const auto at = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key,
                                     ResourceManager_DependencyLess);
    if (at == m_DependentAssets.end() || at->m_Object.GetInstanceID() != instanceID)
        return;
    visited.insert(instanceID);
    // By index: loading may run code that reads this manager, never code that changes it.
    const size_t entryIndex = static_cast<size_t>(at - m_DependentAssets.begin());
    for (size_t i = 0; i < m_DependentAssets[entryIndex].m_Dependencies.size(); ++i)
    {
        const SInt32 dependency = m_DependentAssets[entryIndex].m_Dependencies[i].GetInstanceID();
        if (!scriptsOnly || ResourceManager_IsScriptAsset(dependency))
            DereferencePPtr(dependency);
        LoadDependenciesRecursive(dependency, visited, scriptsOnly);
    }
}

Object* ResourceManager::LoadResource(const char* path, ResourceCandidateFilter filter, void* userData)
{
    const core::string key = ResourceManager_NormalizedPath(path);
    const Range range = FindResourcesOfPath(key.c_str());
    const size_t first = static_cast<size_t>(range.begin - m_Container.begin());
    const size_t last = static_cast<size_t>(range.end - m_Container.begin());
    for (size_t i = first; i < last; ++i)
    {
        const SInt32 instanceID = m_Container[i].second.GetInstanceID();
        PreloadDependencies(instanceID);
        Object* asset = DereferencePPtr(instanceID);
        if (asset == nullptr)
            continue;
        if (Object* answer = filter != nullptr ? filter(*asset, userData) : asset)
            return answer;
    }
    return nullptr;
}
