// The global map from instance ID to live object. Open addressing over 16-byte entries {stored hash
// with the low two bits cleared, instance ID, object}; 0xFFFFFFFF marks an empty entry, 0xFFFFFFFE a
// deleted one. Hash: the Jenkins 32-bit integer mix; probes step 1, 2, 3... entries (triangular, so a
// power-of-two table visits every entry). The table itself is not thread-safe. The global instance has
// two guards: LockInstanceIDMap (recursive; held by writers and by callers that must see a stable map
// across several steps, such as wrapper binding) and a reader-writer spin lock that single lookups
// take in shared mode, so concurrent lookups do not serialise on the mutex.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

class InstanceIDToObjectMap
{
public:
    struct Entry
    {
        UInt32 hash;
        SInt32 key;
        Object* value;
    };
    static constexpr UInt32 kEmpty = 0xFFFFFFFFu;
    static constexpr UInt32 kDeleted = 0xFFFFFFFEu;

    explicit InstanceIDToObjectMap(MemLabelId label = kMemBaseObject);
    ~InstanceIDToObjectMap();
    InstanceIDToObjectMap(const InstanceIDToObjectMap&) = delete;
    InstanceIDToObjectMap& operator=(const InstanceIDToObjectMap&) = delete;

    Object* Find(SInt32 instanceID) const;
    // False when the ID is already present (the entry is left as it was).
    bool Insert(SInt32 instanceID, Object* object);
    bool Erase(SInt32 instanceID);
    size_t size() const { return m_Size; }
    size_t bucket_count() const { return m_Mask + 1; }

    // Visits every live entry; the callback must not change the map.
    template <class F>
    void ForEach(F&& f) const
    {
        for (size_t i = 0; m_Entries != nullptr && i <= m_Mask; ++i)
            if (m_Entries[i].hash < kDeleted)
                f(m_Entries[i].key, m_Entries[i].value);
    }

private:
    static UInt32 StoredHash(SInt32 instanceID);
    void Rebuild(size_t newBucketCount);

    Entry* m_Entries = nullptr;
    size_t m_Mask = 0;
    size_t m_Size = 0;
    size_t m_Used = 0;   // live + deleted entries: what the probe chains see
    MemLabelId m_Label;
};

void LockInstanceIDMap();
void UnlockInstanceIDMap();
// The global map, read-only, for callers holding LockInstanceIDMap.
const InstanceIDToObjectMap& GetInstanceIDMapNoLock();

// The global map's thread-safe operations.
Object* InstanceIDMapFind(SInt32 instanceID);
bool InstanceIDMapInsert(SInt32 instanceID, Object* object);
bool InstanceIDMapErase(SInt32 instanceID);
