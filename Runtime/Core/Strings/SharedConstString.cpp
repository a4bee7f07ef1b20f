// The shared block is {reference count, label, length, characters}, allocated in one piece so a
// shared text costs one allocation.
#include "Runtime/Core/Strings/SharedConstString.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Core/Memory/Memory.h"

struct SharedConstString::Block
{
    std::atomic<SInt32> refCount;
    MemLabelId label;
    size_t length;
    char* Chars() { return reinterpret_cast<char*>(this + 1); }
};

SharedConstString::SharedConstString(const SharedConstString& other) : m_Block(other.m_Block)
{
    if (m_Block != nullptr)
        m_Block->refCount.fetch_add(1, std::memory_order_relaxed);
}

SharedConstString& SharedConstString::operator=(const SharedConstString& other)
{
    if (m_Block == other.m_Block)
        return *this;
    if (other.m_Block != nullptr)
        other.m_Block->refCount.fetch_add(1, std::memory_order_relaxed);
    release();
    m_Block = other.m_Block;
    return *this;
}

SharedConstString& SharedConstString::operator=(SharedConstString&& other) noexcept
{
    if (this != &other)
    {
        release();
        m_Block = other.m_Block;
        other.m_Block = nullptr;
    }
    return *this;
}

void SharedConstString::assign(const char* text, MemLabelId label)
{
    const size_t length = text ? std::strlen(text) : 0;
    void* memory = AllocateMemory(sizeof(Block) + length + 1, alignof(Block), label, 0, __FILE__, __LINE__);
    Block* block = new (memory) Block{{1}, label, length};
    if (length != 0)
        std::memcpy(block->Chars(), text, length);
    block->Chars()[length] = 0;
    // The text may be our own (assign(s.c_str())): copy first, release afterwards.
    release();
    m_Block = block;
}

void SharedConstString::release()
{
    Block* block = m_Block;
    m_Block = nullptr;
    if (block == nullptr)
        return;
    if (block->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelId label = block->label;
        block->~Block();
        FreeMemory(block, label);
    }
}

const char* SharedConstString::c_str() const
{
    return m_Block ? m_Block->Chars() : "";
}

size_t SharedConstString::size() const
{
    return m_Block ? m_Block->length : 0;
}
