// Index allocator with versions, for ids that must go stale when their slot is reused: an id is
// index | version << 24 (24-bit index, 8-bit version). Released indices are reused last-in first-
// out, each reuse raising the slot's version. Entry 0 is reserved so index 0 is never handed out
// and a zero id is always null. Slots are never shrunk: the entry count is the number of slots
// ever created. Takes no lock of its own. The mesh ID generators use the same allocator.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

class VersionedIndexAllocator
{
public:
    static const UInt32 kIndexMask = 0xFFFFFF;
    static const UInt32 kVersionShift = 24;

    explicit VersionedIndexAllocator(MemLabelId label);
    ~VersionedIndexAllocator();
    VersionedIndexAllocator(const VersionedIndexAllocator&) = delete;
    VersionedIndexAllocator& operator=(const VersionedIndexAllocator&) = delete;

    // A new id. When all 2^24 - 1 indices are in use it logs an error and answers 0 (null).
    UInt32 Allocate();
    // Releases an id (or a bare index, whose version is then not checked). Ids that are not live
    // (index 0, out of range, already released or of an older version) are refused with an error.
    void Release(UInt32 id);

    // Entries, the reserved entry 0 included.
    UInt32 GetEntryCount() const { return m_Size; }
    // Slots ever created (ids handed out at least once).
    UInt32 GetSlotCount() const { return m_Size - 1; }
    UInt32 GetFreeListHead() const { return m_Head; }
    UInt32 GetEntry(UInt32 index) const { return index < m_Size ? m_Entries[index] : 0; }

private:
    void Append(UInt32 value);

    UInt32* m_Entries = nullptr;
    UInt32 m_Size = 0;
    UInt32 m_Capacity = 0;
    UInt32 m_Head = 0; // free-list head; equal to m_Size when the list is empty
    MemLabelId m_Label;
};
