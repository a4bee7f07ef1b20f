// AsyncReadManager: two intrusive FIFO queues under one lock, a semaphore counting queued commands
// (plus one token for quitting), and two small handle caches, each under its own lock so a
// synchronous read never waits for the worker's disk access.
#include "Runtime/Core/Files/AsyncReadManager.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
struct AsyncReadCachedFile
{
    explicit AsyncReadCachedFile(const core::string& filePath) : path(filePath, kMemFile), accessor(kMemFile)
    {
    }

    core::string path;
    FileEntry entry;
    FileAccessor accessor;
    UInt64 lastUse = 0;
};

// Open files by path, least recently used closed first. Callers hold the cache's lock.
class AsyncReadFileCache
{
public:
    AsyncReadFileCache() : m_Files(kMemFile) {}
    ~AsyncReadFileCache() { CloseAll(); }

    // The open file for path, opened on a miss; null when it cannot be opened.
    FileAccessor* Get(const core::string& path)
    {
        for (AsyncReadCachedFile* file : m_Files)
        {
            if (file->path == path)
            {
                file->lastUse = ++m_UseCounter;
                return &file->accessor;
            }
        }
        AsyncReadCachedFile* file = KOVRA_NEW(AsyncReadCachedFile, kMemFile)(path);
        file->entry.Set(path.c_str());
        if (!file->accessor.Open(file->entry, kFileOpenRead))
        {
            KOVRA_DELETE(file, kMemFile);
            return nullptr;
        }
        if (m_Files.size() == AsyncReadManager::kMaxCachedFiles)
            CloseAt(LeastRecentlyUsed());
        file->lastUse = ++m_UseCounter;
        m_Files.push_back(file);
        return &file->accessor;
    }

    void Close(const char* path)
    {
        for (size_t i = 0; i < m_Files.size();)
        {
            if (m_Files[i]->path == path)
                CloseAt(i);
            else
                ++i;
        }
    }

    void CloseAll()
    {
        while (!m_Files.empty())
            CloseAt(m_Files.size() - 1);
    }

private:
    size_t LeastRecentlyUsed() const
    {
        size_t oldest = 0;
        for (size_t i = 1; i < m_Files.size(); ++i)
        {
            if (m_Files[i]->lastUse < m_Files[oldest]->lastUse)
                oldest = i;
        }
        return oldest;
    }

    void CloseAt(size_t index)
    {
        AsyncReadCachedFile* file = m_Files[index];
        m_Files.erase_swap_back(m_Files.begin() + index);
        KOVRA_DELETE(file, kMemFile); // the accessor and the entry close the file
    }

    dynamic_array<AsyncReadCachedFile*> m_Files;
    UInt64 m_UseCounter = 0;
};

struct AsyncReadQueue
{
    AsyncReadCommand* head = nullptr;
    AsyncReadCommand* tail = nullptr;

    void Push(AsyncReadCommand* command)
    {
        command->nextInQueue = nullptr;
        if (tail != nullptr)
            tail->nextInQueue = command;
        else
            head = command;
        tail = command;
    }

    AsyncReadCommand* Pop()
    {
        AsyncReadCommand* command = head;
        if (command != nullptr)
        {
            head = command->nextInQueue;
            if (head == nullptr)
                tail = nullptr;
            command->nextInQueue = nullptr;
        }
        return command;
    }
};

// Reads the command's range through the cache (the caller holds the cache's lock).
SInt32 AsyncRead_Perform(AsyncReadFileCache& cache, AsyncReadCommand& command)
{
    FileAccessor* accessor = cache.Get(command.path);
    if (accessor == nullptr)
        return AsyncReadCommand::kStatusFailed;
    UInt64 read = 0;
    const bool ok = accessor->ReadAtPosition(command.offset, command.size, command.buffer, &read);
    return ok && read == command.size ? AsyncReadCommand::kStatusDone : AsyncReadCommand::kStatusFailed;
}

void AsyncRead_Complete(AsyncReadCommand& command, SInt32 status)
{
    if (command.callback != nullptr)
        command.callback(command, status);
    else
        command.status.store(status, std::memory_order_release);
}
} // namespace

struct AsyncReadManager::State
{
    Mutex queueLock; // guards the queues and quit
    AsyncReadQueue normalQueue;
    AsyncReadQueue highPriorityQueue;
    bool quit = false;
    PlatformSemaphore workAvailable; // one signal per queued command, one for quitting

    Mutex workerCacheLock;
    AsyncReadFileCache workerCache;
    Mutex syncCacheLock;
    AsyncReadFileCache syncCache;

    Thread worker;
    bool workerStarted = false;
};

AsyncReadManager::AsyncReadManager() : m_State(KOVRA_NEW(State, kMemFile)())
{
    m_State->worker.SetName("AsyncReadManager");
    m_State->workerStarted = m_State->worker.Run(WorkerMain, this);
    if (!m_State->workerStarted)
        LOG_ERROR("AsyncReadManager: the worker thread could not be started; reads are performed on the "
                  "caller's thread");
}

AsyncReadManager::~AsyncReadManager()
{
    {
        MutexLockGuard guard(m_State->queueLock);
        m_State->quit = true;
    }
    m_State->workAvailable.Signal();
    if (m_State->workerStarted)
        m_State->worker.Join(false);
    KOVRA_DELETE(m_State, kMemFile);
}

void AsyncReadManager::QueueRead(AsyncReadCommand& command)
{
    ENGINE_ASSERT(command.buffer != nullptr || command.size == 0);
    command.status.store(AsyncReadCommand::kStatusInProgress, std::memory_order_release);
    // Without a worker a queued command would never complete and its caller would wait forever.
    if (!m_State->workerStarted)
    {
        ReadSync(command);
        return;
    }
    {
        MutexLockGuard guard(m_State->queueLock);
        (command.priority == 1 ? m_State->highPriorityQueue : m_State->normalQueue).Push(&command);
    }
    m_State->workAvailable.Signal();
}

void AsyncReadManager::ReadSync(AsyncReadCommand& command)
{
    ENGINE_ASSERT(command.buffer != nullptr || command.size == 0);
    SInt32 status;
    {
        MutexLockGuard guard(m_State->syncCacheLock);
        status = AsyncRead_Perform(m_State->syncCache, command);
    }
    AsyncRead_Complete(command, status);
}

void AsyncReadManager::CloseCachedFile(const char* path)
{
    {
        MutexLockGuard guard(m_State->workerCacheLock);
        m_State->workerCache.Close(path);
    }
    {
        MutexLockGuard guard(m_State->syncCacheLock);
        m_State->syncCache.Close(path);
    }
}

void* AsyncReadManager::WorkerMain(void* self)
{
    State& state = *static_cast<AsyncReadManager*>(self)->m_State;
    for (;;)
    {
        state.workAvailable.Wait();
        AsyncReadCommand* command;
        {
            MutexLockGuard guard(state.queueLock);
            command = state.highPriorityQueue.Pop();
            if (command == nullptr)
                command = state.normalQueue.Pop();
            // Quit only once everything queued before it is done: callers wait on those commands.
            if (command == nullptr && state.quit)
                break;
        }
        if (command == nullptr)
            continue;
        SInt32 status;
        {
            MutexLockGuard guard(state.workerCacheLock);
            status = AsyncRead_Perform(state.workerCache, *command);
        }
        AsyncRead_Complete(*command, status);
    }
    return nullptr;
}

AsyncReadManager& GetAsyncReadManager()
{
    // Never destroyed: reads queued by code that runs late at exit must not find it gone.
    static AsyncReadManager* s_manager = KOVRA_NEW(AsyncReadManager, kMemFile)();
    return *s_manager;
}
