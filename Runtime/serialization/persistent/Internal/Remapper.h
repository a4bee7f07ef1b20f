// Remapper: the two-way map between process-wide instance IDs and (global file index, path ID)
// pairs of the objects that serialized files hold. IDs of file objects are positive and even,
// handed out in steps of two. A reserved range serves one file during a bulk load: path ID p of
// that file is first + 2p without map entries. Private to the persistent manager, which owns one.
#pragma once
#include <map>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/serialization/persistent/SerializedObjectIdentifier.h"

class Remapper
{
public:
    bool InstanceIDToSerializedObjectIdentifier(SInt32 instanceID,
                                                SerializedObjectIdentifier* outIdentifier) const;
    // 0 for file index -1, and when no instance ID is left (logged once).
    SInt32 GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier);
    // False (with the overflow message) when n more IDs do not fit; nothing is reserved then.
    bool ReserveInstanceIDs(SInt32 count);
    void RemoveInstanceID(SInt32 instanceID);
    // Appends the IDs of the file's objects in path-ID order and forgets them.
    void RemoveCompleteSerializedFileIndex(SInt32 fileIndex, dynamic_array<SInt32>& outInstanceIDs);
    void GetAllInstanceIDsOfFile(SInt32 fileIndex, dynamic_array<SInt32>& outInstanceIDs) const;

    void SetReservedRange(SInt32 first, SInt32 last, SInt32 fileIndex)
    {
        m_ReservedFirst = first;
        m_ReservedLast = last;
        m_ReservedFile = fileIndex;
    }
    void ClearReservedRange() { SetReservedRange(0, 0, -1); }
    SInt32 GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappedCount() const { return m_InstanceIDToIdentifier.size(); }

private:
    typedef std::pair<SInt32, SInt64> FileAndPathID;
    // Ordered: one file's objects form one run, in path-ID order, which both per-file queries walk.
    typedef std::map<FileAndPathID, SInt32, std::less<FileAndPathID>,
                     core::stl_allocator<std::pair<const FileAndPathID, SInt32>, kMemSerializationId>>
        IdentifierToInstanceID;

    IdentifierToInstanceID m_IdentifierToInstanceID;
    core::hash_map<SInt32, SerializedObjectIdentifier> m_InstanceIDToIdentifier{kMemSerialization};
    SInt32 m_HighestInstanceID = 0;
    SInt32 m_ReservedFirst = 0;
    SInt32 m_ReservedLast = 0;
    SInt32 m_ReservedFile = -1;
};
