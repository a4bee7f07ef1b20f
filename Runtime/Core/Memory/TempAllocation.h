// Scoped temporary buffers. TempAllocationScope (also spelled TempBuffer) keeps a request below
// kTempAllocationStackThreshold bytes in its own stack storage and takes larger ones from the
// temporary heap under TempAlloc (the thread's stack allocator, or the system heap when that is
// full); TempAllocation always takes the temporary heap. Both free at scope exit. Callers that
// need more than 16-byte alignment add their alignment slack to the size they ask for (a request
// of 1985 bytes plus 15 bytes of slack is 2000 and goes to the heap).
#pragma once
#include "Runtime/Core/Memory/Memory.h"

inline constexpr size_t kTempAllocationStackThreshold = 2000;

class TempAllocationScope
{
public:
    explicit TempAllocationScope(size_t size)
        : m_Data(size < kTempAllocationStackThreshold
                     ? static_cast<void*>(m_Stack)
                     : AllocateMemory(size, kDefaultMemoryAlignment, kMemTempAlloc, kAllocateOptionNone,
                                      __FILE__, __LINE__)),
          m_Size(size)
    {
    }
    ~TempAllocationScope()
    {
        if (m_Data != m_Stack)
            FreeMemory(m_Data, kMemTempAlloc, __FILE__, __LINE__);
    }
    TempAllocationScope(const TempAllocationScope&) = delete;
    TempAllocationScope& operator=(const TempAllocationScope&) = delete;

    void* GetData() const { return m_Data; }
    template <typename T>
    T* As() const
    {
        return static_cast<T*>(m_Data);
    }
    size_t GetSize() const { return m_Size; }
    // True when the buffer came from the temporary heap rather than the scope's own storage.
    bool IsHeapAllocated() const { return m_Data != static_cast<const void*>(m_Stack); }

private:
    alignas(16) unsigned char m_Stack[kTempAllocationStackThreshold - 1];
    void* m_Data;
    size_t m_Size;
};

typedef TempAllocationScope TempBuffer;

class TempAllocation
{
public:
    explicit TempAllocation(size_t size, size_t alignment = kDefaultMemoryAlignment)
        : m_Data(AllocateMemory(size, alignment, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__)),
          m_Size(size)
    {
    }
    ~TempAllocation() { FreeMemory(m_Data, kMemTempAlloc, __FILE__, __LINE__); }
    TempAllocation(const TempAllocation&) = delete;
    TempAllocation& operator=(const TempAllocation&) = delete;

    void* GetData() const { return m_Data; }
    template <typename T>
    T* As() const
    {
        return static_cast<T*>(m_Data);
    }
    size_t GetSize() const { return m_Size; }

private:
    void* m_Data;
    size_t m_Size;
};
