// AsyncReadManager: reads byte ranges of files on its own thread ("AsyncReadManager") so loading
// never blocks the caller. Commands wait in two FIFO queues; the worker always takes the
// high-priority queue first. Open files are kept in a small cache by path, one cache for the
// worker and one for synchronous reads, so repeated reads of one file do not reopen it.
// A command belongs to the caller, who must keep it (and its buffer) alive until it completes:
// the completion callback runs, or the status leaves 1.
#pragma once
#include <atomic>

#include "Runtime/Core/Strings/String.h"

struct AsyncReadCommand
{
    enum Status : SInt32
    {
        kStatusDone = 0,
        kStatusInProgress = 1,
        kStatusFailed = 2,
        kStatusNotIssued = 3, // a caller's own marker for a command it never queued
    };
    // Called when the command completes, on the thread that performed it; null = none.
    typedef void (*CompletionCallback)(AsyncReadCommand& command, SInt32 status);

    core::string path;
    void* buffer = nullptr; // at least size bytes
    UInt64 size = 0;
    UInt64 offset = 0; // in the file
    // Set to 1 when queued. Without a callback the result is stored here (0 all bytes read,
    // 2 failed or short); with a callback the callback gets it and this stays as it was.
    std::atomic<SInt32> status{kStatusDone};
    void* userData = nullptr;
    CompletionCallback callback = nullptr;
    SInt32 priority = 0; // 1 = high-priority queue

    AsyncReadCommand* nextInQueue = nullptr; // the manager's queue link while queued
};

class AsyncReadManager
{
public:
    // Starts the worker thread.
    AsyncReadManager();
    // Performs every command still queued, then stops the worker and closes the cached files.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Sets the status to 1 and queues the command for the worker.
    void QueueRead(AsyncReadCommand& command);
    void Request(AsyncReadCommand& command) { QueueRead(command); }
    // Performs the command now on the calling thread, through the synchronous handle cache.
    void ReadSync(AsyncReadCommand& command);
    // Closes the files both caches keep open for path; a later read opens the file again.
    void CloseCachedFile(const char* path);
    void CloseFile(const char* path) { CloseCachedFile(path); }

    // Most files each cache keeps open; the least recently used one is closed beyond that.
    static constexpr size_t kMaxCachedFiles = 16;

private:
    struct State;
    static void* WorkerMain(void* self);
    State* m_State;
};

// The process-wide manager, started on first use.
AsyncReadManager& GetAsyncReadManager();
