// AssetReferenceStorage (see the header).
#include "Runtime/Resources/AssetReferenceStorage.h"

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Callbacks/LazyStatic.h"
#include "Runtime/Resources/UnusedAssetCollector.h"

namespace
{
LazyStaticObject<AssetReferenceStorage> s_assetReferenceStorage(kMemAssetReference, "Managers",
                                                                "AssetReferenceStorage");
}

AssetReferenceStorage::AssetReferenceStorage() : m_Counts(kMemAssetReference)
{
    GetEngineCallbacks().unusedAssetRoots.Register(&AssetReferenceStorage::MarkRoots, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    GetEngineCallbacks().unusedAssetRoots.Unregister(&AssetReferenceStorage::MarkRoots, this);
}

void AssetReferenceStorage::AddReference(SInt32 instanceID)
{
    ++m_Counts[instanceID];
}

void AssetReferenceStorage::ReleaseReference(SInt32 instanceID)
{
    const auto it = m_Counts.find(instanceID);
    if (it == m_Counts.end())
        return;
    if (--it->second == 0)
        m_Counts.erase(it);
}

UInt32 AssetReferenceStorage::GetReferenceCount(SInt32 instanceID) const
{
    const auto it = m_Counts.find(instanceID);
    return it != m_Counts.end() ? it->second : 0;
}

void AssetReferenceStorage::MarkRoots(void* storage, void* markingContext)
{
    for (const auto& entry : static_cast<AssetReferenceStorage*>(storage)->m_Counts)
        MarkUnusedAssetRoot(entry.first, markingContext);
}

AssetReferenceStorage& GetAssetReferenceStorage()
{
    return s_assetReferenceStorage.Get();
}
