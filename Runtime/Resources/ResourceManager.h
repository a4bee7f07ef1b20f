// ResourceManager: the global manager (slot kResourceManager) that maps the paths of the project's
// resource folders to the assets stored under them, and records for each such asset the assets it
// needs loaded first. Scripts load assets through it by path. Keys are stored lower-case with '/'
// separators; several assets may share a path and keep their stored order. Listing an asset keeps
// nothing alive: unused-asset collection does not follow this manager's references. Main thread.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"

// One path entry of the container (serialized as a pair: the path, then the asset).
struct ResourceManagerEntry
{
    core::string first; // lower-case path with '/' separators
    PPtr<Object> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Align();
        transfer.Transfer(second, "second");
    }
};

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies;
    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Align();
    }
};

// What a resource look-up answers for one candidate asset: the object to hand out (the candidate or,
// for a game object, one of its components), or null to go on with the next candidate.
typedef Object* (*ResourceCandidateFilter)(Object& candidate, void* userData);
// The native filter: the candidate when its class is the given class (userData, a TypeDescriptor)
// or derives from it; a game object answers for a component class through its first component of
// that class.
Object* AcceptResourceOfNativeType(Object& candidate, void* type);

class ResourceManager : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(ResourceManager, GlobalGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ResourceManager(MemLabelId label, ObjectCreationMode mode);

    bool SkipReferenceTracing() const override { return true; }

    // The entries whose key equals the path lower-cased (ASCII); the caller has already turned
    // backslashes into slashes. [begin, end) of the container, in stored order.
    struct Range
    {
        const ResourceManagerEntry* begin;
        const ResourceManagerEntry* end;
    };
    Range FindResourcesOfPath(const char* path) const;
    // Loads the recorded dependencies of one asset: scripts first, then everything.
    void PreloadDependencies(SInt32 instanceID);
    // The resource look-up of the script call: backslashes become slashes; for each entry of the path
    // whose asset exists, in stored order, its dependencies are preloaded and the filter asked; the
    // first answer wins. Null when none.
    Object* LoadResource(const char* path, ResourceCandidateFilter filter, void* userData);

    // Adds an entry (the path lower-cased and with '/' separators) after the entries of the same path;
    // records an asset's dependencies. Used by whatever builds the table.
    void AddResource(const char* path, Object* asset);
    void SetDependencies(SInt32 instanceID, const dynamic_array<PPtr<Object>>& dependencies);

    const dynamic_array<ResourceManagerEntry>& GetContainer() const { return m_Container; }
    const dynamic_array<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void LoadDependenciesRecursive(SInt32 instanceID, core::hash_set<SInt32>& visited, bool scriptsOnly);
    // Restores the orders the look-ups rely on after a read.
    void SortAfterRead();

    dynamic_array<ResourceManagerEntry> m_Container;             // sorted by key, stable
    dynamic_array<ResourceManager_Dependency> m_DependentAssets; // sorted by m_Object's instance ID
};

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsReading())
        m_Container.clear();
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    // A remap that writes IDs back (a copy) changes the keys of the dependency table as well.
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
        SortAfterRead();
}

// Null when no resource manager is loaded.
ResourceManager* GetResourceManager();
