// Pages are ordinary labelled allocations, so they show in the label's figures; the page table is
// taken once, on the first page, and kept until destruction.
#include "Runtime/Core/Memory/PageAllocator.h"

#include <cstring>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MemoryLog.h"

PageAllocator::PageAllocator(const char* name, MemLabelId label)
    : m_Pages(nullptr), m_PageCount(0), m_AllocatedBytes(0), m_ReportedOutOfMemory(false), m_Label(label)
{
    const size_t length = name ? strnlen(name, sizeof(m_Name) - 1) : 0;
    if (length)
        std::memcpy(m_Name, name, length);
    m_Name[length] = '\0';
}

PageAllocator::~PageAllocator()
{
    Reset();
    FreeMemory(m_Pages, m_Label);
}

void* PageAllocator::AllocatePage(size_t size)
{
    if (size < kPageAllocatorMinPageSize)
        size = kPageAllocatorMinPageSize;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_PageCount >= kPageAllocatorMaxPages)
    {
        if (!m_ReportedOutOfMemory)
        {
            m_ReportedOutOfMemory = true;
            char maximum[32];
            FormatMemoryBytes(SInt64(kPageAllocatorMaxPages * kPageAllocatorMinPageSize), maximum,
                              sizeof(maximum));
            MEMORY_LOG_ERROR("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, maximum);
        }
        return nullptr;
    }
    if (m_Pages == nullptr)
        m_Pages = static_cast<void**>(AllocateMemory(kPageAllocatorMaxPages * sizeof(void*), alignof(void*),
                                                     m_Label, 0, __FILE__, __LINE__));
    void* page = AllocateMemory(size, kDefaultMemoryAlignment, m_Label, 0, __FILE__, __LINE__);
    m_Pages[m_PageCount++] = page;
    m_AllocatedBytes += SInt64(size);
    return page;
}

void PageAllocator::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (size_t i = 0; i < m_PageCount; ++i)
        FreeMemory(m_Pages[i], m_Label);
    m_PageCount = 0;
    m_AllocatedBytes = 0;
    m_ReportedOutOfMemory = false;
}

size_t PageAllocator::GetPageCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PageCount;
}

SInt64 PageAllocator::GetAllocatedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AllocatedBytes;
}

bool PageBumpAllocator::AcquireNewPage(size_t n)
{
    const size_t size = n > kPageAllocatorMinPageSize ? n : kPageAllocatorMinPageSize;
    char* fresh = static_cast<char*>(pageAllocator->AllocatePage(size));
    if (fresh == nullptr)
        return false;
    page = fresh;
    pageSize = UInt32(size);
    used = 0;
    return true;
}

void* PageBumpAllocator::Allocate(size_t n)
{
    n = (n + 7) & ~size_t(7);
    if (n > 0xFFFFFFFFu - 7)
        return nullptr; // a page's size is kept in 32 bits
    if (page == nullptr || size_t(used) + n > pageSize)
    {
        if (!AcquireNewPage(n))
            return nullptr;
    }
    void* result = page + used;
    used += UInt32(n);
    return result;
}
