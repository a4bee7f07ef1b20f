// Instance-ID map: probing, growth and the global instance with its lock.
#include "Runtime/BaseClasses/InstanceIDMap.h"

#include "Runtime/Core/Hash/HashFunctions.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/SpinLock.h"

InstanceIDToObjectMap::InstanceIDToObjectMap(MemLabelId label) : m_Label(label) {}

InstanceIDToObjectMap::~InstanceIDToObjectMap()
{
    FreeMemory(m_Entries, m_Label);
}

UInt32 InstanceIDToObjectMap::StoredHash(SInt32 instanceID)
{
    return HashInteger32(static_cast<UInt32>(instanceID)) & ~3u;
}

Object* InstanceIDToObjectMap::Find(SInt32 instanceID) const
{
    if (m_Entries == nullptr)
        return nullptr;
    const UInt32 hash = StoredHash(instanceID);
    size_t index = hash & m_Mask;
    for (size_t step = 1;; ++step)
    {
        const Entry& e = m_Entries[index];
        if (e.hash == hash && e.key == instanceID)
            return e.value;
        if (e.hash == kEmpty)
            return nullptr;
        index = (index + step) & m_Mask;
    }
}

bool InstanceIDToObjectMap::Insert(SInt32 instanceID, Object* object)
{
    // Keep at least a third of the entries empty so probe chains stay short and always end.
    if (m_Entries == nullptr || (m_Used + 1) * 3 > bucket_count() * 2)
        Rebuild(m_Size * 2 + 2 > bucket_count() ? bucket_count() * 2 : bucket_count());
    const UInt32 hash = StoredHash(instanceID);
    size_t index = hash & m_Mask;
    size_t firstDeleted = ~size_t(0);
    for (size_t step = 1;; ++step)
    {
        Entry& e = m_Entries[index];
        if (e.hash == hash && e.key == instanceID)
            return false;
        if (e.hash == kDeleted && firstDeleted == ~size_t(0))
            firstDeleted = index;
        if (e.hash == kEmpty)
            break;
        index = (index + step) & m_Mask;
    }
    if (firstDeleted != ~size_t(0))
        index = firstDeleted;
    else
        ++m_Used;
    m_Entries[index] = Entry{hash, instanceID, object};
    ++m_Size;
    return true;
}

bool InstanceIDToObjectMap::Erase(SInt32 instanceID)
{
    if (m_Entries == nullptr)
        return false;
    const UInt32 hash = StoredHash(instanceID);
    size_t index = hash & m_Mask;
    for (size_t step = 1;; ++step)
    {
        Entry& e = m_Entries[index];
        if (e.hash == hash && e.key == instanceID)
        {
            e.hash = kDeleted;
            e.value = nullptr;
            --m_Size;
            return true;
        }
        if (e.hash == kEmpty)
            return false;
        index = (index + step) & m_Mask;
    }
}

void InstanceIDToObjectMap::Rebuild(size_t newBucketCount)
{
    if (newBucketCount < 64)
        newBucketCount = 64;
    Entry* old = m_Entries;
    const size_t oldCount = old != nullptr ? m_Mask + 1 : 0;
    m_Entries = static_cast<Entry*>(AllocateMemory(newBucketCount * sizeof(Entry), 16, m_Label));
    for (size_t i = 0; i < newBucketCount; ++i)
        m_Entries[i] = Entry{kEmpty, 0, nullptr};
    m_Mask = newBucketCount - 1;
    m_Size = 0;
    m_Used = 0;
    for (size_t i = 0; i < oldCount; ++i)
        if (old[i].hash < kDeleted)
            Insert(old[i].key, old[i].value);
    FreeMemory(old, m_Label);
}

namespace
{
struct InstanceIDMapGlobal
{
    Mutex mutex;                  // writers, and multi-step readers
    ReadWriteSpinLock tableLock;  // shared by single lookups, exclusive while the table changes
    InstanceIDToObjectMap map{kMemBaseObject};
};
InstanceIDMapGlobal& InstanceIDMap_Global()
{
    static InstanceIDMapGlobal* s_global = new InstanceIDMapGlobal();   // outlives every object
    return *s_global;
}
}

void LockInstanceIDMap()
{
    InstanceIDMap_Global().mutex.Lock();
}

void UnlockInstanceIDMap()
{
    InstanceIDMap_Global().mutex.Unlock();
}

const InstanceIDToObjectMap& GetInstanceIDMapNoLock()
{
    return InstanceIDMap_Global().map;
}

Object* InstanceIDMapFind(SInt32 instanceID)
{
    InstanceIDMapGlobal& g = InstanceIDMap_Global();
    g.tableLock.ReadLock();
    Object* object = g.map.Find(instanceID);
    g.tableLock.ReadUnlock();
    return object;
}

bool InstanceIDMapInsert(SInt32 instanceID, Object* object)
{
    InstanceIDMapGlobal& g = InstanceIDMap_Global();
    MutexLockGuard lock(g.mutex);
    g.tableLock.WriteLock();
    const bool inserted = g.map.Insert(instanceID, object);
    g.tableLock.WriteUnlock();
    return inserted;
}

bool InstanceIDMapErase(SInt32 instanceID)
{
    InstanceIDMapGlobal& g = InstanceIDMap_Global();
    MutexLockGuard lock(g.mutex);
    g.tableLock.WriteLock();
    const bool erased = g.map.Erase(instanceID);
    g.tableLock.WriteUnlock();
    return erased;
}
