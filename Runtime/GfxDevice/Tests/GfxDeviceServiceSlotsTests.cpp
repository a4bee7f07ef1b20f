#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingServices.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// Installs a device as both the main-thread and the real device for one test.
struct SsInstalledDevice
{
    explicit SsInstalledDevice(GfxDevice& device)
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    ~SsInstalledDevice()
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
};

struct SsGatedJob
{
    std::atomic<bool>* gate;
    std::atomic<bool> done{false};
};

void SsRunGatedJob(void* data)
{
    SsGatedJob& job = *static_cast<SsGatedJob*>(data);
    while (!job.gate->load(std::memory_order_acquire))
        std::this_thread::yield();
    job.done.store(true, std::memory_order_release);
}
} // namespace

TEST(GfxDeviceServiceSlots, SyncGfxJobsWaitsForEveryPendingJobThenPollsTheFencePool)
{
    CreateJobQueue(2);
    {
        RecordingGfxDevice device;
        std::atomic<bool> gate{false};
        SsGatedJob jobs[3];
        for (SsGatedJob& job : jobs)
        {
            job.gate = &gate;
            JobFence fence;
            ScheduleJob(fence, SsRunGatedJob, &job);
            device.AddPendingJobFence(fence);
        }
        device.AddPendingJobFence(JobFence()); // an empty fence is nothing to wait for
        EXPECT_EQ(device.GetPendingJobFenceCount(), 3u);

        GPUFencePool* pool = CreateGPUFencePool(GPUFenceDeviceOps());
        GPUFence* fence = AcquireGPUFence(pool, 1);
        ASSERT_NE(fence, nullptr);
        EXPECT_EQ(fence->passedCount.load(), 1);

        gate.store(true, std::memory_order_release);
        device.SyncGfxJobs();
        for (const SsGatedJob& job : jobs)
            EXPECT_TRUE(job.done.load(std::memory_order_acquire));
        EXPECT_EQ(device.GetPendingJobFenceCount(), 0u);
        EXPECT_EQ(fence->passedCount.load(), 2) << "the pool was polled after the jobs";
        ReleaseGPUFenceReference(fence);
        DestroyGPUFencePool();
    }
    DestroyJobQueue();
}

TEST(GfxDeviceServiceSlots, SyncAtAPointRunsOnlyAtTheActivePointOrAlways)
{
    struct Case
    {
        int activePoint;
        int point;
        bool syncs;
    };
    const Case cases[] = {{0, 0, true}, {0, 3, false}, {3, 3, true}, {2, 1, false}, {1, 4, true}};
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        SsInstalledDevice installed(device);
        device.SetActiveGfxJobsSyncPoint(c.activePoint);
        SyncGfxJobsAtPoint(c.point);
        EXPECT_EQ(device.RecordsNamed("SyncGfxJobs").size(), c.syncs ? 1u : 0u) << c.activePoint << " " << c.point;
    }
    SyncGfxJobsAtPoint(4); // no device: nothing to do and nothing to crash on
}

TEST(GfxDeviceServiceSlots, TheDeviceDefaultSyncPointIsEndOfFrame)
{
    RecordingGfxDevice device;
    EXPECT_EQ(device.GetGfxJobsSyncPoint(), 0);
}

namespace
{
int s_SsImageDataDestroyed = 0;
void SsDestroyImageData(GfxSharedTextureData*)
{
    ++s_SsImageDataDestroyed;
}

struct SsCommandArg : GfxDeviceAsyncCommandArg
{
    SsCommandArg(int* destroyedCounter, int value)
        : GfxDeviceAsyncCommandArg(kMemGfxDevice), destroyed(destroyedCounter), payload(value)
    {
    }
    ~SsCommandArg() override { ++*destroyed; }
    int* destroyed;
    int payload;
};

SsCommandArg* SsNewArg(int* destroyed, int value)
{
    return new (AllocateMemory(sizeof(SsCommandArg), 16, kMemGfxDevice)) SsCommandArg(destroyed, value);
}
} // namespace

TEST(GfxDeviceServiceSlots, SharedRecordsAreDestroyedByTheLastReferenceOnly)
{
    RecordingGfxDevice device;
    s_SsImageDataDestroyed = 0;
    GfxSharedTextureData* data =
        new (AllocateMemory(sizeof(GfxSharedTextureData), 16, kMemGfxDevice)) GfxSharedTextureData();
    data->label = kMemGfxDevice;
    data->destroyImageData = SsDestroyImageData;
    data->refCount.store(2);
    device.ReleaseSharedTextureData(data);
    EXPECT_EQ(s_SsImageDataDestroyed, 0);
    device.ReleaseSharedTextureData(data);
    EXPECT_EQ(s_SsImageDataDestroyed, 1);
    device.ReleaseSharedTextureData(nullptr);

    int destroyed = 0;
    SsCommandArg* arg = SsNewArg(&destroyed, 1);
    arg->AddRef();
    device.ReleaseAsyncCommandArg(arg);
    EXPECT_EQ(destroyed, 0);
    device.ReleaseAsyncCommandArg(arg);
    EXPECT_EQ(destroyed, 1) << "the derived destructor ran";
}

namespace
{
struct SsCommandLog
{
    std::atomic<int>* fromJob;
    std::vector<std::pair<int, int>> seen; // payload, value written by the job when it ran
    std::vector<GfxDevice*> devices;
};

void SsRecordCommand(GfxDeviceAsyncCommandArg* arg, void* userData)
{
    SsCommandLog& log = *static_cast<SsCommandLog*>(userData);
    log.seen.emplace_back(static_cast<SsCommandArg*>(arg)->payload, log.fromJob->load());
    log.devices.push_back(arg->device);
}

void SsWriteSeven(void* data)
{
    static_cast<std::atomic<int>*>(data)->store(7);
}
} // namespace

TEST(GfxDeviceServiceSlots, AsyncCommandsRunAfterTheFenceOnThisDeviceAndReleaseTheirBlocks)
{
    CreateJobQueue(1);
    {
        RecordingGfxDevice device;
        std::atomic<int> fromJob{0};
        SsCommandLog log{&fromJob, {}, {}};
        int destroyed = 0;
        SsCommandArg* kept = SsNewArg(&destroyed, 10);
        kept->AddRef();
        GfxDeviceAsyncCommandArg* args[2] = {kept, SsNewArg(&destroyed, 20)};
        JobFence fence;
        ScheduleJob(fence, SsWriteSeven, &fromJob);
        device.ExecuteAsyncCommands(2, SsRecordCommand, args, &log, fence);
        EXPECT_EQ(log.seen, (std::vector<std::pair<int, int>>{{10, 7}, {20, 7}}));
        EXPECT_EQ(log.devices, (std::vector<GfxDevice*>{&device, &device}));
        EXPECT_EQ(destroyed, 1) << "the block without another holder is gone";
        kept->Release();
        EXPECT_EQ(destroyed, 2);
    }
    DestroyJobQueue();
}

TEST(GfxDeviceServiceSlots, NativeTextureRegistryStoresClearsAndRefusesLargeIDs)
{
    RecordingGfxDevice device;
    int a = 0;
    int b = 0;
    const struct
    {
        TextureID id;
        void* native;
    } entries[] = {{11, &a}, {1023, &b}, {1024, &a}, {kTextureRegistryMaxID, &b}};
    for (const auto& entry : entries)
        device.RegisterNativeTexture(entry.id, entry.native, kTexDim2D);
    for (const auto& entry : entries)
        EXPECT_EQ(GetRegisteredNativeTexture(entry.id), entry.native) << entry.id;
    EXPECT_EQ(GetRegisteredNativeTexture(12), nullptr);
    EXPECT_EQ(GetRegisteredNativeTexture(5000), nullptr) << "a page never written reads as empty";

    device.UnregisterNativeTexture(1024);
    EXPECT_EQ(GetRegisteredNativeTexture(1024), nullptr);
    EXPECT_EQ(GetRegisteredNativeTexture(1023), &b) << "clearing one entry leaves its neighbours";

    {
        ScopedLogCapture capture;
        device.RegisterNativeTexture(kTextureRegistryMaxID + 1, &a, kTexDim2D);
        EXPECT_TRUE(capture.Contains("Resource ID out of range in UpdateResource: 1048576 (max is 1048575)"));
        EXPECT_EQ(GetRegisteredNativeTexture(kTextureRegistryMaxID + 1), nullptr);
        EXPECT_TRUE(capture.Contains("Resource ID out of range in GetResource: 1048576 (max is 1048575)"));
    }
    ClearNativeTextureRegistry();
    EXPECT_EQ(GetRegisteredNativeTexture(11), nullptr);
}

namespace
{
class SsFormatServices : public RenderingServices
{
public:
    int GraphicsFormatToRenderTextureFormat(int graphicsFormat) override { return graphicsFormat + 1000; }
};
} // namespace

TEST(GfxDeviceServiceSlots, DefaultColourFormatsAreTheCapsFormatsAsRenderTextureFormats)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.defaultColorFormat = 8;
    caps.defaultHDRColorFormat = 48;
    SsFormatServices services;
    RenderingServices* previous = SetRenderingServices(&services);
    RecordingGfxDevice device;
    EXPECT_EQ(device.GetDefaultColorFormat(0), 1008);
    EXPECT_EQ(device.GetDefaultHDRColorFormat(1), 1048);
    SetRenderingServices(previous);
    caps = saved;
}

namespace
{
std::vector<std::string>* s_SsPluginLog = nullptr;
RecordingGfxDevice* s_SsPluginDevice = nullptr;

// What a plug-in saw: its name, the event and how many brackets the real device had opened and
// closed when it ran.
void SsPluginNote(const char* name, int eventId)
{
    s_SsPluginLog->push_back(std::string(name) + " " + std::to_string(eventId) + " " +
                             std::to_string(s_SsPluginDevice->RecordsNamed("BeforePluginEvent").size()) + "/" +
                             std::to_string(s_SsPluginDevice->RecordsNamed("AfterPluginEvent").size()));
}

void SsPluginFirst(int eventId)
{
    SsPluginNote("first", eventId);
}

void SsPluginSelfRemoving(int eventId)
{
    SsPluginNote("once", eventId);
    UnregisterLoadedPluginEventCallback(SsPluginSelfRemoving);
}

void SsPluginLast(int eventId)
{
    SsPluginNote("last", eventId);
}
} // namespace

TEST(GfxDeviceServiceSlots, PluginEventsReachEveryLoadedPluginBracketedByTheRealDevice)
{
    std::vector<std::string> log;
    s_SsPluginLog = &log;
    RegisterLoadedPluginEventCallback(SsPluginFirst);
    RegisterLoadedPluginEventCallback(SsPluginSelfRemoving);
    RegisterLoadedPluginEventCallback(SsPluginLast);

    RecordingGfxDevice device;
    s_SsPluginDevice = &device;
    device.IssuePluginEventToAllPlugins(3);
    EXPECT_TRUE(log.empty()) << "nothing happens before a device is installed";

    {
        SsInstalledDevice installed(device);
        device.IssuePluginEventToAllPlugins(5);
        EXPECT_EQ(log, (std::vector<std::string>{"first 5 1/0", "once 5 2/1", "last 5 3/2"}));
        EXPECT_EQ(device.RecordsNamed("AfterPluginEvent").size(), 3u);

        log.clear();
        device.ClearRecords();
        device.IssuePluginEventToAllPlugins(6);
        EXPECT_EQ(log, (std::vector<std::string>{"first 6 1/0", "last 6 2/1"})) << "the plug-in removed itself";
    }
    UnregisterLoadedPluginEventCallback(SsPluginFirst);
    UnregisterLoadedPluginEventCallback(SsPluginLast);
    s_SsPluginLog = nullptr;
    s_SsPluginDevice = nullptr;
}

namespace
{
struct SsUploadCalls
{
    GfxDevice* device = nullptr;
    int timeSlice = -1;
    const GfxAsyncUploadSettings* settings = nullptr;
    void* command = nullptr;
    UInt32 version = 0;
};
SsUploadCalls s_SsUploads;

void SsTimeSlice(GfxDevice& device, int timeSliceMs, const GfxAsyncUploadSettings* settings)
{
    s_SsUploads.device = &device;
    s_SsUploads.timeSlice = timeSliceMs;
    s_SsUploads.settings = settings;
}

void SsWaitForCommand(GfxDevice& device, const AsyncUploadCommandHandle& command, const GfxAsyncUploadSettings* settings)
{
    s_SsUploads.device = &device;
    s_SsUploads.command = command.command;
    s_SsUploads.version = command.version;
    s_SsUploads.settings = settings;
}
} // namespace

TEST(GfxDeviceServiceSlots, AsyncUploadsRunTheInstalledQueueWithThisDevice)
{
    RecordingGfxDevice device;
    GfxAsyncUploadSettings settings;
    s_SsUploads = SsUploadCalls();
    device.ProcessAsyncUploads(2, &settings); // no queue: nothing runs
    EXPECT_EQ(s_SsUploads.device, nullptr);

    const GfxAsyncUploadQueue queue = {SsTimeSlice, SsWaitForCommand};
    SetGfxAsyncUploadQueue(&queue);
    device.ProcessAsyncUploads(4, &settings);
    EXPECT_EQ(s_SsUploads.device, &device);
    EXPECT_EQ(s_SsUploads.timeSlice, 4);
    EXPECT_EQ(s_SsUploads.settings, &settings);

    int record = 0;
    AsyncUploadCommandHandle command;
    command.command = &record;
    command.version = 3;
    device.WaitForAsyncUpload(command, nullptr);
    EXPECT_EQ(s_SsUploads.command, &record);
    EXPECT_EQ(s_SsUploads.version, 3u);
    EXPECT_EQ(s_SsUploads.settings, nullptr);
    SetGfxAsyncUploadQueue(nullptr);
}

TEST(GfxDeviceServiceSlots, CopyStateFromSavesThroughTheOtherDeviceAndRestoresHere)
{
    RecordingGfxDevice source;
    RecordingGfxDevice copy;
    source.SetFlipProjectionY(true);
    copy.CopyStateFrom(source);
    EXPECT_EQ(source.RecordsNamed("SaveState").size(), 1u) << "a device that overrides SaveState is asked";
    EXPECT_EQ(copy.RecordsNamed("RestoreState").size(), 1u);
    EXPECT_TRUE(copy.GetStateValues().flipProjectionY);
}

TEST(GfxDeviceServiceSlots, ShaderBindingForRenderThreadDevicesIsRefusedByTheBase)
{
    RecordingGfxDevice device;
    ScopedLogCapture capture;
    device.AttachToThread(true);
    device.SetShadersThreadable(nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.Contains("SetShadersThreadable is not supported by this GfxDevice"));
    EXPECT_EQ(device.Records(), (std::vector<std::string>{"AttachToThread(true)", "SetShadersThreadable(null, null, null)"}));
}
