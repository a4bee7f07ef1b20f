// An entry holds, in its low 24 bits, its own index while the slot is live and the next free
// index while it is on the free list; its top byte is the slot's current version either way.
#include "Runtime/Core/Memory/VersionedIndexAllocator.h"

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MemoryLog.h"

VersionedIndexAllocator::VersionedIndexAllocator(MemLabelId label) : m_Label(label)
{
    Append(kIndexMask);
    m_Head = 1;
}

VersionedIndexAllocator::~VersionedIndexAllocator()
{
    FreeMemory(m_Entries, m_Label);
}

void VersionedIndexAllocator::Append(UInt32 value)
{
    if (m_Size == m_Capacity)
    {
        const UInt32 capacity = m_Capacity ? m_Capacity * 2 : 16;
        m_Entries = static_cast<UInt32*>(ReallocateMemory(m_Entries, capacity * sizeof(UInt32), 16, m_Label));
        m_Capacity = capacity;
    }
    m_Entries[m_Size++] = value;
}

UInt32 VersionedIndexAllocator::Allocate()
{
    if (m_Head == m_Size)
    {
        // Index kIndexMask would link to (kIndexMask + 1) & kIndexMask == 0 and hand out the
        // reserved index next; stop one short.
        if (m_Size > kIndexMask - 1)
        {
            MEMORY_LOG_ERROR("VersionedIndexAllocator: all %u indices are in use", unsigned(kIndexMask - 1));
            return 0;
        }
        Append((m_Head + 1) & kIndexMask);
    }
    const UInt32 index = m_Head;
    const UInt32 entry = m_Entries[index];
    m_Head = entry & kIndexMask;
    const UInt32 version = ((entry >> kVersionShift) + 1) & 0xFF;
    m_Entries[index] = index | (version << kVersionShift);
    return index | (version << kVersionShift);
}

void VersionedIndexAllocator::Release(UInt32 id)
{
    const UInt32 index = id & kIndexMask;
    const UInt32 version = id >> kVersionShift;
    const bool live = index != 0 && index < m_Size && (m_Entries[index] & kIndexMask) == index &&
                      (version == 0 || version == (m_Entries[index] >> kVersionShift));
    if (!live)
    {
        MEMORY_LOG_ERROR("VersionedIndexAllocator: releasing id 0x%08x that is not live", id);
        return;
    }
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | m_Head;
    m_Head = index;
}
