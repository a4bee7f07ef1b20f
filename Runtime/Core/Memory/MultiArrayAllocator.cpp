// Offsets are assigned at AddArray time, so the layout is the order of the calls; Commit only
// turns offsets into addresses, parents first (they come earlier in the table).
#include "Runtime/Core/Memory/MultiArrayAllocator.h"

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MemoryLog.h"

int MultiArrayAllocator::AddArray(void** target, size_t elementSize, size_t count, size_t alignment)
{
    return AddArray(target, kNoParent, elementSize, count, alignment);
}

int MultiArrayAllocator::AddArray(void** target, int parentEntry, size_t elementSize, size_t count,
                                  size_t alignment)
{
    if (m_Count == kMaxEntries)
    {
        MEMORY_LOG_ERROR("MultiArrayAllocator: more than %d arrays in one block", kMaxEntries);
        return -1;
    }
    if (parentEntry != kNoParent && (parentEntry < 0 || parentEntry >= m_Count))
    {
        MEMORY_LOG_ERROR("MultiArrayAllocator: parent entry %d is not an earlier array", parentEntry);
        return -1;
    }
    size_t align = 1;
    while (align < alignment)
        align <<= 1;
    const size_t offset = (m_Size + align - 1) & ~(align - 1);
    m_Entries[m_Count] = Entry{target, parentEntry, offset};
    m_Size = offset + elementSize * count;
    if (align > m_Alignment)
        m_Alignment = align;
    return m_Count++;
}

void* MultiArrayAllocator::Commit(MemLabelId label)
{
    char* block = static_cast<char*>(
        AllocateMemory(m_Size, m_Alignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    for (int i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        void* address = block + entry.offset;
        void** slot = entry.parent == kNoParent
                          ? entry.target
                          : reinterpret_cast<void**>(block + m_Entries[entry.parent].offset +
                                                     reinterpret_cast<size_t>(entry.target));
        if (slot != nullptr)
            *slot = address;
    }
    m_Count = 0;
    m_Size = 0;
    m_Alignment = 16;
    return block;
}
