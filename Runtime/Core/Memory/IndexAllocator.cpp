// Storage is kept in plain labelled blocks: this module sits below the containers.
#include "Runtime/Core/Memory/IndexAllocator.h"

#include <cstring>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MemoryLog.h"

IndexAllocator::IndexAllocator(UInt32 reuseDelay, MemLabelId label) : m_ReuseDelay(reuseDelay), m_Label(label)
{
}

IndexAllocator::~IndexAllocator()
{
    FreeMemory(m_Queue, m_Label);
    FreeMemory(m_UsedBits, m_Label);
}

bool IndexAllocator::IsUsed(UInt32 index) const
{
    const UInt32 word = index >> 5;
    return word < m_UsedWords && (m_UsedBits[word] & (1u << (index & 31))) != 0;
}

void IndexAllocator::PushQueue(UInt32 index)
{
    if (m_QueueSize == m_QueueCapacity)
    {
        const UInt32 capacity = m_QueueCapacity ? m_QueueCapacity * 2 : 16;
        UInt32* queue = static_cast<UInt32*>(AllocateMemory(capacity * sizeof(UInt32), 16, m_Label));
        // Unroll the ring into the new storage, oldest first.
        for (UInt32 i = 0; i < m_QueueSize; ++i)
            queue[i] = m_Queue[(m_QueueHead + i) % m_QueueCapacity];
        FreeMemory(m_Queue, m_Label);
        m_Queue = queue;
        m_QueueHead = 0;
        m_QueueCapacity = capacity;
    }
    m_Queue[(m_QueueHead + m_QueueSize) % m_QueueCapacity] = index;
    ++m_QueueSize;
}

UInt32 IndexAllocator::Allocate()
{
    UInt32 index;
    if (m_QueueSize > m_ReuseDelay)
    {
        index = m_Queue[m_QueueHead];
        m_QueueHead = (m_QueueHead + 1) % m_QueueCapacity;
        --m_QueueSize;
    }
    else
    {
        index = m_Count++;
        const UInt32 words = (m_Count + 31) >> 5;
        if (words > m_UsedWords)
        {
            const UInt32 newWords = words > m_UsedWords * 2 ? words : m_UsedWords * 2;
            m_UsedBits =
                static_cast<UInt32*>(ReallocateMemory(m_UsedBits, newWords * sizeof(UInt32), 16, m_Label));
            std::memset(m_UsedBits + m_UsedWords, 0, (newWords - m_UsedWords) * sizeof(UInt32));
            m_UsedWords = newWords;
        }
    }
    m_UsedBits[index >> 5] |= 1u << (index & 31);
    return index;
}

void IndexAllocator::Release(UInt32 index)
{
    if (!IsUsed(index))
    {
        MEMORY_LOG_ERROR("IndexAllocator: releasing index %u that is not in use", index);
        return;
    }
    m_UsedBits[index >> 5] &= ~(1u << (index & 31));
    PushQueue(index);
}

void IndexAllocator::ClearQueue()
{
    m_QueueHead = 0;
    m_QueueSize = 0;
}
