// AsyncReadManager: statuses, callbacks, queue priority, the handle caches and concurrent use.
// Waits poll the command's status or a semaphore; they never assert on how long anything took.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/Tests/FilesTestSupport.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// Waits until the worker stored a result; gives up (and fails) only if it never comes.
bool WaitWhileInProgress(const AsyncReadCommand& command)
{
    for (int i = 0; i < 100000; ++i)
    {
        if (command.status.load() != AsyncReadCommand::kStatusInProgress)
            return true;
        Thread::Sleep(0.0005);
    }
    return false;
}

void PrepareCommand(AsyncReadCommand& command, const std::string& path, UInt64 offset, UInt64 size,
                    void* buffer)
{
    command.path = path.c_str();
    command.offset = offset;
    command.size = size;
    command.buffer = buffer;
}

// Blocks the worker inside a completion callback until released, so tests can fill the queues.
struct WorkerBlocker
{
    PlatformSemaphore started;
    PlatformSemaphore release;
    AsyncReadCommand command;
    char byte = 0;

    void Block(AsyncReadManager& manager, const std::string& path)
    {
        PrepareCommand(command, path, 0, 1, &byte);
        command.userData = this;
        command.callback = [](AsyncReadCommand& c, SInt32)
        {
            WorkerBlocker* self = static_cast<WorkerBlocker*>(c.userData);
            self->started.Signal();
            self->release.Wait();
        };
        manager.QueueRead(command);
        started.Wait();
    }
};

struct OrderLog
{
    std::vector<int> order;
    PlatformSemaphore done;
};

void RecordOrder(AsyncReadCommand& command, SInt32 status)
{
    OrderLog* log = static_cast<OrderLog*>(command.userData);
    log->order.push_back(status == AsyncReadCommand::kStatusDone ? static_cast<int>(command.offset) : -1);
    log->done.Signal();
}
} // namespace

TEST(AsyncReadManager, StatusesForCompleteShortAndMissingReads)
{
    ScratchFolder folder;
    const std::string path = folder / "digits";
    WriteTestFile(path, "0123456789");
    struct Case
    {
        const char* file;
        UInt64 offset;
        UInt64 size;
        SInt32 status;
        const char* bytes;
    };
    const Case cases[] = {
        {"digits", 0, 10, AsyncReadCommand::kStatusDone, "0123456789"},
        {"digits", 6, 3, AsyncReadCommand::kStatusDone, "678"},
        {"digits", 8, 5, AsyncReadCommand::kStatusFailed, "89"}, // short
        {"digits", 12, 1, AsyncReadCommand::kStatusFailed, ""},  // past the end
        {"digits", 0, 0, AsyncReadCommand::kStatusDone, ""},
        {"missing", 0, 1, AsyncReadCommand::kStatusFailed, ""},
    };
    AsyncReadManager manager;
    for (bool queued : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(queued ? "queued " : "sync ") + c.file + " @" +
                         std::to_string(c.offset));
            char buffer[16] = {};
            AsyncReadCommand command;
            PrepareCommand(command, folder / c.file, c.offset, c.size, buffer);
            command.status = AsyncReadCommand::kStatusNotIssued;
            if (queued)
            {
                manager.QueueRead(command);
                ASSERT_TRUE(WaitWhileInProgress(command));
            }
            else
            {
                manager.ReadSync(command);
            }
            EXPECT_EQ(command.status.load(), c.status);
            EXPECT_EQ(std::string(buffer, strlen(c.bytes)), c.bytes);
        }
    }
}

TEST(AsyncReadManager, CallbackGetsTheStatusInsteadOfTheCommand)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    WriteTestFile(path, "abcdef");
    struct Result
    {
        std::atomic<int> calls{0};
        std::atomic<SInt32> status{-1};
        PlatformSemaphore done;
    };
    AsyncReadManager manager;
    for (bool queued : {true, false})
    {
        for (UInt64 size : {3u, 30u})
        {
            SCOPED_TRACE(std::to_string(queued) + " size " + std::to_string(size));
            Result result;
            char buffer[32] = {};
            AsyncReadCommand command;
            PrepareCommand(command, path, 0, size, buffer);
            command.status = AsyncReadCommand::kStatusNotIssued;
            command.userData = &result;
            command.callback = [](AsyncReadCommand& c, SInt32 status)
            {
                Result* r = static_cast<Result*>(c.userData);
                r->status = status;
                ++r->calls;
                r->done.Signal();
            };
            if (queued)
                manager.Request(command);
            else
                manager.ReadSync(command);
            result.done.Wait();
            EXPECT_EQ(result.calls.load(), 1);
            EXPECT_EQ(result.status.load(),
                      size == 3 ? AsyncReadCommand::kStatusDone : AsyncReadCommand::kStatusFailed);
            // The command's own status is left as the queue (1) or the caller (3) set it.
            EXPECT_EQ(command.status.load(),
                      queued ? AsyncReadCommand::kStatusInProgress : AsyncReadCommand::kStatusNotIssued);
        }
    }
}

TEST(AsyncReadManager, HighPriorityQueueIsServedFirst)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    WriteTestFile(path, std::string(64, 'x'));
    AsyncReadManager manager;
    WorkerBlocker blocker;
    blocker.Block(manager, path);

    // Offsets double as ids: even = normal queue, odd = high priority, in queueing order.
    const int offsets[] = {10, 11, 20, 21, 30, 31};
    OrderLog log;
    AsyncReadCommand commands[6];
    char buffers[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        PrepareCommand(commands[i], path, static_cast<UInt64>(offsets[i]), 1, &buffers[i]);
        commands[i].priority = offsets[i] % 2;
        commands[i].userData = &log;
        commands[i].callback = RecordOrder;
        manager.QueueRead(commands[i]);
    }
    blocker.release.Signal();
    for (int i = 0; i < 6; ++i)
        log.done.Wait();
    EXPECT_EQ(log.order, (std::vector<int>{11, 21, 31, 10, 20, 30}));
}

TEST(AsyncReadManager, CloseCachedFileClosesBothCachesEvenWithReadsQueued)
{
    ScratchFolder folder;
    const std::string path = folder / "swapped";
    WriteTestFile(path, "old!");
    AsyncReadManager manager;
    auto readSync = [&]()
    {
        char buffer[4] = {};
        AsyncReadCommand command;
        PrepareCommand(command, path, 0, 4, buffer);
        manager.ReadSync(command);
        return std::string(buffer, 4);
    };
    auto readQueued = [&]()
    {
        char buffer[4] = {};
        AsyncReadCommand command;
        PrepareCommand(command, path, 0, 4, buffer);
        manager.QueueRead(command);
        EXPECT_TRUE(WaitWhileInProgress(command));
        return std::string(buffer, 4);
    };
    EXPECT_EQ(readSync(), "old!");
    EXPECT_EQ(readQueued(), "old!");

    // Replace the file: the cached descriptors still see the old contents.
    std::filesystem::remove(path);
    WriteTestFile(path, "new!");
    EXPECT_EQ(readSync(), "old!");

    WorkerBlocker blocker;
    blocker.Block(manager, folder / "other"); // fails to open, but blocks in its callback
    char queuedBuffer[4] = {};
    AsyncReadCommand queued;
    PrepareCommand(queued, path, 0, 4, queuedBuffer);
    manager.QueueRead(queued);
    manager.CloseCachedFile(path.c_str());
    blocker.release.Signal();
    ASSERT_TRUE(WaitWhileInProgress(queued));
    EXPECT_EQ(queued.status.load(), AsyncReadCommand::kStatusDone);
    EXPECT_EQ(std::string(queuedBuffer, 4), "new!");
    EXPECT_EQ(readSync(), "new!");
}

TEST(AsyncReadManager, ConcurrentReadsOfManyFilesReturnTheRightBytes)
{
    ScratchFolder folder;
    const int kFiles = static_cast<int>(AsyncReadManager::kMaxCachedFiles) + 4; // forces cache eviction
    std::vector<std::string> paths;
    for (int f = 0; f < kFiles; ++f)
    {
        std::string contents(4096, '\0');
        for (size_t i = 0; i < contents.size(); ++i)
            contents[i] = static_cast<char>((i * 7 + static_cast<size_t>(f) * 13) & 0xFF);
        paths.push_back(folder / ("f" + std::to_string(f)));
        WriteTestFile(paths.back(), contents);
    }
    AsyncReadManager manager;
    std::atomic<int> wrongBytes{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]()
            {
                for (int i = 0; i < 150; ++i)
                {
                    const int f = (i * 5 + t) % kFiles;
                    const UInt64 offset = static_cast<UInt64>((i * 97 + t * 31) % 4000);
                    unsigned char buffer[64] = {};
                    AsyncReadCommand command;
                    PrepareCommand(command, paths[static_cast<size_t>(f)], offset, sizeof(buffer), buffer);
                    command.priority = i % 2;
                    if (i % 3 == 0)
                        manager.ReadSync(command);
                    else
                    {
                        manager.QueueRead(command);
                        if (!WaitWhileInProgress(command))
                            ++failures;
                    }
                    if (command.status.load() != AsyncReadCommand::kStatusDone)
                        ++failures;
                    for (size_t k = 0; k < sizeof(buffer); ++k)
                    {
                        if (buffer[k] != (((offset + k) * 7 + static_cast<UInt64>(f) * 13) & 0xFF))
                            ++wrongBytes;
                    }
                    if (i % 25 == 0)
                        manager.CloseFile(paths[static_cast<size_t>(f)].c_str());
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(wrongBytes.load(), 0);
}

TEST(AsyncReadManager, DestructionCompletesEverythingQueued)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    WriteTestFile(path, std::string(100, 'q'));
    AsyncReadCommand commands[20];
    char buffers[20][5] = {};
    {
        AsyncReadManager manager;
        for (int i = 0; i < 20; ++i)
        {
            PrepareCommand(commands[i], path, static_cast<UInt64>(i * 5), 5, buffers[i]);
            manager.QueueRead(commands[i]);
        }
    }
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(commands[i].status.load(), AsyncReadCommand::kStatusDone);
        EXPECT_EQ(std::string(buffers[i], 5), "qqqqq");
    }
}

TEST(AsyncReadManager, GlobalManagerRunsOnANamedThread)
{
    ScratchFolder folder;
    const std::string path = folder / "data";
    WriteTestFile(path, "xyz");
    struct Seen
    {
        char name[32] = {};
        PlatformSemaphore done;
    } seen;
    char buffer[3] = {};
    AsyncReadCommand command;
    PrepareCommand(command, path, 0, 3, buffer);
    command.userData = &seen;
    command.callback = [](AsyncReadCommand& c, SInt32)
    {
        Seen* s = static_cast<Seen*>(c.userData);
        pthread_getname_np(pthread_self(), s->name, sizeof(s->name));
        s->done.Signal();
    };
    GetAsyncReadManager().QueueRead(command);
    seen.done.Wait();
    EXPECT_STREQ(seen.name, "AsyncReadManage"); // the platform keeps 15 characters
    EXPECT_EQ(std::string(buffer, 3), "xyz");
}
