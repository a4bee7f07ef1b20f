// Per-thread stack allocators and the job linear allocators. A thread's stack allocator pointer
// lives in a trivially constructed thread_local (cheap to read on every temporary allocation); a
// second thread_local with a destructor releases it when the thread ends. Every live stack
// allocator is linked into a registry so statistics can sum what the threads hold.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "Runtime/Core/Memory/Internal/MemoryInternal.h"
#include "Runtime/Core/Memory/MemoryLog.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

namespace
{
// Job scratch: blocks of 1 MB, up to 16 for frame jobs and 4 for background jobs; beyond that the
// heap takes the overflow.
const size_t kTempJobBlockSize = 1024 * 1024;
const int kTempJobMaxBlocks = 16;
const int kTempBackgroundJobMaxBlocks = 4;

struct ThreadStackNode
{
    StackAllocator* stack;
    ThreadStackNode* previous;
    ThreadStackNode* next;
};

std::mutex s_threadStackMutex;
ThreadStackNode* s_threadStacks = nullptr; // guarded by s_threadStackMutex

thread_local ThreadStackNode* t_threadStackNode = nullptr;

// Its destructor runs when the thread ends and releases the thread's stack allocator. A temporary
// allocation made after that (from a later thread-exit destructor) gets a stack that is never
// released, rather than touching the destroyed releaser.
thread_local bool t_threadStackReleaserGone = false;
struct ThreadStackReleaser
{
    bool armed = false;
    ~ThreadStackReleaser()
    {
        t_threadStackReleaserGone = true;
        if (armed)
            GetMemoryManager().ThreadCleanup();
    }
};
thread_local ThreadStackReleaser t_threadStackReleaser;

StackAllocator* MemoryManager_CreateThreadStack(size_t size)
{
    // Taken with malloc: the allocator's own bookkeeping is not an engine allocation.
    void* stackMemory = std::malloc(sizeof(StackAllocator));
    ThreadStackNode* node = static_cast<ThreadStackNode*>(std::malloc(sizeof(ThreadStackNode)));
    if (stackMemory == nullptr || node == nullptr)
    {
        std::free(stackMemory);
        std::free(node);
        return nullptr;
    }
    StackAllocator* stack = new (stackMemory) StackAllocator(size);
    node->stack = stack;
    node->previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_threadStackMutex);
        node->next = s_threadStacks;
        if (s_threadStacks)
            s_threadStacks->previous = node;
        s_threadStacks = node;
    }
    memory_internal::t_threadTempStack = stack;
    t_threadStackNode = node;
    if (!t_threadStackReleaserGone)
        t_threadStackReleaser.armed = true;
    return stack;
}

// Call with s_threadStackMutex held.
void MemoryManager_DestroyThreadStackLocked(ThreadStackNode* node)
{
    if (node->previous)
        node->previous->next = node->next;
    else
        s_threadStacks = node->next;
    if (node->next)
        node->next->previous = node->previous;
    node->stack->~StackAllocator();
    std::free(node->stack);
    std::free(node);
}

// Destroys the calling thread's stack allocator when nothing in it is live. Otherwise the stack is
// orphaned: its blocks stay valid, the leak is reported, and the free of its last block destroys it.
void MemoryManager_ReleaseThreadStack()
{
    StackAllocator* stack = memory_internal::t_threadTempStack;
    ThreadStackNode* node = t_threadStackNode;
    if (stack == nullptr)
        return;
    memory_internal::t_threadTempStack = nullptr;
    t_threadStackNode = nullptr;
    size_t live;
    SInt64 liveBytes;
    {
        // Under the lock, so a free from another thread either lands before (and is reclaimed
        // here) or after (and sees the orphan flag).
        std::lock_guard<std::mutex> lock(s_threadStackMutex);
        stack->SetOrphaned();
        live = stack->Reclaim();
        liveBytes = stack->GetLiveBytes();
        if (live == 0)
            MemoryManager_DestroyThreadStackLocked(node);
    }
    if (live != 0)
        MEMORY_LOG_ERROR("Thread temporary allocator released with %zu live allocations (%lld bytes); "
                         "its memory is kept until they are freed",
                         live, static_cast<long long>(liveBytes));
}

alignas(ThreadsafeLinearAllocator) unsigned char s_tempJobStorage[sizeof(ThreadsafeLinearAllocator)];
alignas(
    ThreadsafeLinearAllocator) unsigned char s_tempBackgroundJobStorage[sizeof(ThreadsafeLinearAllocator)];
MemoryManager s_memoryManager;
} // namespace

MemoryManager& GetMemoryManager()
{
    return s_memoryManager;
}

void MemoryManager::ThreadInitialize(size_t tempAllocatorSize)
{
    if (StackAllocator* stack = memory_internal::t_threadTempStack)
    {
        if (stack->Reclaim() != 0)
        {
            MEMORY_LOG_WARNING(
                "Thread temporary allocator has live allocations; keeping its size of %zu bytes",
                stack->GetCapacity());
            return;
        }
        MemoryManager_ReleaseThreadStack();
    }
    MemoryManager_CreateThreadStack(tempAllocatorSize);
}

void MemoryManager::ThreadCleanup()
{
    MemoryManager_ReleaseThreadStack();
}

size_t MemoryManager::ThreadTempAllocatorMaintenance()
{
    StackAllocator* stack = memory_internal::t_threadTempStack;
    return stack ? stack->Reclaim() : 0;
}

size_t MemoryManager::GetThreadTempAllocatorSize() const
{
    const StackAllocator* stack = memory_internal::t_threadTempStack;
    return stack ? stack->GetCapacity() : 0;
}

// Both job allocators are built on first use into static storage and never destroyed: job
// scratch may still be freed by other static destructors at exit.
ThreadsafeLinearAllocator& MemoryManager::GetTempJobAllocator()
{
    static ThreadsafeLinearAllocator* allocator = new (s_tempJobStorage)
        ThreadsafeLinearAllocator(kMemTempJobAlloc, kTempJobBlockSize, kTempJobMaxBlocks);
    return *allocator;
}

ThreadsafeLinearAllocator& MemoryManager::GetTempBackgroundJobAllocator()
{
    static ThreadsafeLinearAllocator* allocator = new (s_tempBackgroundJobStorage)
        ThreadsafeLinearAllocator(kMemTempBackgroundJobAlloc, kTempJobBlockSize, kTempBackgroundJobMaxBlocks);
    return *allocator;
}

namespace memory_internal
{
constinit thread_local StackAllocator* t_threadTempStack = nullptr;

void* ThreadTempAllocateSlow(size_t size, size_t alignment, MemLabelId label)
{
    StackAllocator* stack = MemoryManager_CreateThreadStack(kDefaultThreadTempAllocatorSize);
    return stack ? stack->Allocate(size, alignment, label) : nullptr;
}

void FreeOtherThreadTempBlock(StackAllocator* stack, void* block)
{
    // While block is live its stack cannot be destroyed, and destruction happens under this lock.
    std::lock_guard<std::mutex> lock(s_threadStackMutex);
    StackAllocator::MarkFreed(block);
    if (!stack->IsOrphaned() || stack->Reclaim() != 0)
        return;
    for (ThreadStackNode* node = s_threadStacks; node; node = node->next)
    {
        if (node->stack == stack)
        {
            MemoryManager_DestroyThreadStackLocked(node);
            return;
        }
    }
}

void SumThreadTempUsage(SInt64* outBytes, SInt64* outCount)
{
    SInt64 bytes = 0, count = 0;
    {
        std::lock_guard<std::mutex> lock(s_threadStackMutex);
        for (const ThreadStackNode* node = s_threadStacks; node; node = node->next)
        {
            bytes += node->stack->GetLiveBytes();
            count += node->stack->GetLiveCount();
        }
    }
    *outBytes = bytes;
    *outCount = count;
}

void* LinearAllocate(MemLabelId label, size_t size, size_t alignment, UInt32 options, const char* file,
                     int line)
{
    MemoryManager& manager = GetMemoryManager();
    ThreadsafeLinearAllocator& allocator = label.identifier == kMemTempJobAllocId
                                               ? manager.GetTempJobAllocator()
                                               : manager.GetTempBackgroundJobAllocator();
    return allocator.Allocate(size, alignment, options, file, line);
}
} // namespace memory_internal
