// Page memory for per-job scratch that is released all at once. A PageAllocator is a named source
// of pages (32 KB or larger, at most 8192 of them) under one label, shared by many jobs; each job
// bump-allocates from its own PageBumpAllocator view, and a reset of the page allocator releases
// every page. Nothing is freed one by one.
#pragma once
#include <mutex>

#include "Runtime/Core/Memory/MemoryLabels.h"

inline constexpr size_t kPageAllocatorMinPageSize = 32768;
inline constexpr size_t kPageAllocatorMaxPages = 8192;

class PageAllocator
{
public:
    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator(); // releases every page
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A page of max(size, 32768) bytes, 16-byte aligned. Past 8192 pages it logs "<name> Page
    // Allocator out of memory. Maximum allowed memory: <8192 pages of 32 KB>" (once until the next
    // reset) and answers null. Any thread.
    void* AllocatePage(size_t size);
    // Releases every page; views must acquire new ones. Not concurrent with AllocatePage users.
    void Reset();

    size_t GetPageCount() const;
    SInt64 GetAllocatedBytes() const;
    const char* GetName() const { return m_Name; }

private:
    mutable std::mutex m_Mutex;
    void** m_Pages; // kPageAllocatorMaxPages entries once the first page exists
    size_t m_PageCount;
    SInt64 m_AllocatedBytes;
    bool m_ReportedOutOfMemory;
    MemLabelId m_Label;
    char m_Name[64];
};

// One job's view of a PageAllocator. Not thread-safe: one view per job.
struct PageBumpAllocator
{
    explicit PageBumpAllocator(PageAllocator& pages) : pageAllocator(&pages) {}

    // n rounded up to a multiple of 8; a new page first when the current one lacks room. Null
    // when the page allocator is exhausted.
    void* Allocate(size_t n);
    // Takes a page of max(n, 32768) bytes and resets the used count. False when none is left.
    bool AcquireNewPage(size_t n);

    PageAllocator* pageAllocator;
    char* page = nullptr;
    UInt32 used = 0;     // bytes handed out from page
    UInt32 pageSize = 0; // bytes in page
};
