// AssetReferenceStorage: a process-wide counted set of instance IDs that unused-asset collection
// treats as roots (the animation playables keep the clips they play here). Created by a static
// start-up callback and destroyed by its shutdown callback (or created on first use); registers its
// roots with the collector's callback list while it exists. Main thread only.
#pragma once
#include "Runtime/Core/Containers/hash_map.h"

class AssetReferenceStorage
{
public:
    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    void AddReference(SInt32 instanceID);
    // The entry goes when its count reaches 0; an ID without an entry is ignored.
    void ReleaseReference(SInt32 instanceID);
    UInt32 GetReferenceCount(SInt32 instanceID) const;

    // The collector's roots callback: every stored ID becomes a root.
    static void MarkRoots(void* storage, void* markingContext);

private:
    core::hash_map<SInt32, UInt32> m_Counts;
};

AssetReferenceStorage& GetAssetReferenceStorage();
