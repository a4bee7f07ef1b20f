// Turning a bundle file (or bytes) into a live AssetBundle. An archive the reader can serve in
// place is opened directly and checked against the expected CRC; one that it cannot (no readable
// directory, or blocks stored as compressed streams) is streamed through the archive converter into
// a fresh "mem:/" folder first. Completion mounts the archive's serialized files under
// "archive:/", opens them, finds or creates the bundle object and registers it with the manager.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"
#include <atomic>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Resources/PreloadManagerOperation.h"

class AssetBundle;
struct TypeDescriptor;

// Why a load ended without a bundle. The numbers are part of the contract with script code.
enum class AssetBundleLoadResult : SInt32
{
    None = 0,
    Cancelled = 1,
    InvalidCrc = 2,
    CacheInitFailed = 3,
    NotValidBundle = 4,
    NoSerializedData = 5,
    NotCompatible = 6,
    AlreadyLoaded = 7,
    ReadFailed = 8,
    DecompressFailed = 9,
    InternalError = 10,
    RecompressionTargetLocked = 11,
};

// The standard message of a result, naming the bundle; empty for None.
core::string GetAssetBundleLoadResultText(AssetBundleLoadResult result, const char* name);

struct AssetBundleLoadOutcome
{
    AssetBundle* bundle = nullptr;
    AssetBundleLoadResult result = AssetBundleLoadResult::None;
    core::string message; // what was logged, empty on success
};

// The hashes the running build recorded for its native classes and its scripts (by script ID). A
// bundle file written without type trees can only be read when every type it stores matches them;
// the player installs these from its build settings. An absent function, like an absent entry,
// answers all zero.
struct AssetBundleBuildHashHooks
{
    Hash128 (*getRuntimeClassHash)(const TypeDescriptor* type);
    Hash128 (*getScriptHash)(const Hash128& scriptID);
};
// Null removes them; the table must outlive its installation.
void SetAssetBundleBuildHashHooks(const AssetBundleBuildHashHooks* hooks);

// Loads the archive that starts at offset in the file at path on the calling thread. An expected
// CRC of 0 skips the check. Failures are logged once and answered with their result code.
// A cache key (a relative folder of plain names, or a URL whose last two components are used)
// sends data that must be converted into the cache instead of memory, when the cache can take it;
// the bundle then reads the cached entry in place and keeps it in use until unloaded.
AssetBundleLoadOutcome LoadAssetBundleFromFile(const char* path, UInt32 expectedCrc, UInt64 offset,
                                               const char* cacheKey = nullptr);
// Loads a bundle held in memory: the bytes are streamed through the converter (the caller keeps
// them; the bundle keeps its own converted copy, in memory or under the cache key as above).
AssetBundleLoadOutcome LoadAssetBundleFromMemory(const void* bytes, UInt64 size, UInt32 expectedCrc,
                                                 const char* cacheKey = nullptr);

// A file load on background jobs, completed on the main thread by the preload manager. IsDone as
// soon as a result is known or the load completed; the bundle is there once completed.
class AssetBundleLoadAsyncOperation final : public PreloadManagerOperation
{
public:
    AssetBundleLoadAsyncOperation(const char* path, UInt32 expectedCrc, UInt64 offset);
    ~AssetBundleLoadAsyncOperation() override;

    bool IsDone() const override;
    float GetProgress() const override;
    void Perform() override {}
    void CompleteMainThread() override;

    // Ends the load with Cancelled unless it already has a result; silent.
    void Cancel();
    AssetBundleLoadResult GetResult() const;
    core::string GetErrorMessage() const;
    // The loaded bundle, or null (not loaded, failed, or unloaded since).
    AssetBundle* GetAssetBundle() const;

    static void OpenJob(void* data);

private:
    struct State;
    State* m_State;
    std::atomic<SInt32> m_Bundle{0};
    std::atomic<SInt32> m_Result{0}; // the final result, once completed
};

// Starts a load; the caller owns one reference of the answer.
AssetBundleLoadAsyncOperation* LoadAssetBundleFromFileAsync(const char* path, UInt32 expectedCrc, UInt64 offset);
// Runs preload steps until the operation is done; answers its bundle or null.
AssetBundle* WaitForAssetBundle(AssetBundleLoadAsyncOperation& operation);
