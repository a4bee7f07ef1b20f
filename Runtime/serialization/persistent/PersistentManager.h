// PersistentManager: the one place that knows which object comes from which file. Every serialized
// file the process touches is a stream with a global index found by its path name; the remapper
// maps instance IDs to (global file index, path ID); per stream, translation tables map the file's
// local file IDs (0 = itself, n = its n-th external reference) to global indices. References read
// from files (PPtr with option 0x1) are converted here. Operations take a lock mask: bit 1 = the
// caller holds the main lock, bit 2 = it holds the integration lock; only missing locks are taken.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Strings/StringHash.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "Runtime/serialization/persistent/SerializedObjectIdentifier.h"

enum PersistentManagerLocks : int
{
    kLockNone = 0,
    kMainLock = 1,
    kIntegrationLock = 2,
};

typedef core::hash_map<SInt32, SInt32> FileIndexTranslation;

struct StreamSlot
{
    SerializedFile* stream = nullptr; // a reference of the stream's file; null while not open
    SInt64 highestPathID = 0;
    dynamic_array<SInt64>* destroyed = nullptr;
    SerializedFileOpenResult loadResult = SerializedFileOpenResult::Ok; // of the last open attempt
};

class Object;
class AwakeFromLoadQueue;
class Remapper;
struct ActivationQueue;

// Progress of a batch load; every member may be left at its default. The progress value is atomic:
// the loading thread writes it while the main thread reports it to scripts.
struct LoadProgress
{
    std::atomic<float>* progress = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    dynamic_array<std::pair<void (*)(Object*, void*), void*>> callbacks;
    void Advance(Object* loaded);
};

enum LoadFileFlags : int
{
    kLoadFileFresh = 1,             // a new load of the whole file: one reserved ID range
    kLoadFilePreloadReferences = 2, // produce referenced objects while reading
};

// Called with every object the manager produces; may answer a script object for it (or null). An
// object without a script takes the answer as its script object; a script-backed object takes it
// as its instance when it is of the script's class.
typedef void* (*ObjectCreatedCallback)(Object& object, void* userData);

class PersistentManager
{
public:
    explicit PersistentManager(MemLabelId label);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    virtual SInt32 InsertPathName(const char* path, bool create) = 0;
    virtual SInt32 InsertPathNameInternal(const char* path, bool create) = 0;
    virtual core::string PathIDToPathName(SInt32 index) = 0;
    virtual FileIdentifier PathIDToFileIdentifier(SInt32 index) = 0;

    // Streams. GetStream opens the slot's file on first use.
    StreamSlot* GetStream(SInt32 index, int lockMask = kLockNone);
    SerializedFile* GetSerializedFile(const char* path, int lockMask = kLockNone);
    bool IsStreamLoaded(const char* path);
    bool IsExternalStreamLoaded(const char* path);
    void SetPathRemap(const char* path, const char* replacement);
    core::string RemapPathName(const char* path);

    // Identifiers.
    SInt32 GetInstanceIDFromPathAndFileID(const char* path, SInt64 pathID);
    // fileIndex -1: the file being read. Unknown local files and path ID 0 give 0.
    SInt32 LocalSerializedObjectIdentifierToInstanceID(SInt32 fileIndex, SInt32 localFileID, SInt64 pathID,
                                                       int lockMask = kLockNone);
    // For the active writing file: an object of a file the writing file does not reference yet adds
    // that file to its externals. Without an active writing file (nothing in the player writes
    // files), or when the writing file is not open, every instance ID converts to (0, 0).
    void InstanceIDToLocalSerializedObjectIdentifier(SInt32 instanceID, SInt32* outLocalFileID,
                                                     SInt64* outPathID);
    SInt32 GetActiveWritingFileIndex() const { return m_ActiveWritingFile; }

    // Makes a stream the active writing file for the scope's lifetime (under the main lock, which
    // the scope holds so that no other thread converts against it meanwhile).
    class ActiveWritingFileScope
    {
    public:
        ActiveWritingFileScope(PersistentManager& manager, SInt32 fileIndex);
        ~ActiveWritingFileScope();
        ActiveWritingFileScope(const ActiveWritingFileScope&) = delete;
        ActiveWritingFileScope& operator=(const ActiveWritingFileScope&) = delete;

    private:
        PersistentManager& m_Manager;
        SInt32 m_Previous;
    };
    core::string InstanceIDToPathName(SInt32 instanceID);
    void GetInstanceIDsLoadedFromFile(const char* path, core::hash_set<SInt32>& outInstanceIDs);
    bool IsObjectAvailable(SInt32 instanceID);

    void MakeObjectUnpersistent(SInt32 instanceID, int mode);
    void MakeFileUnpersistent(const char* path);

    // Loading (the reading thread holds the main lock; integration runs on the main thread).
    Object* LoadObject(SInt32 instanceID);
    Object* PreloadObject(SInt32 instanceID, int lockMask = kLockNone);
    Object* ProduceObject(SerializedFile& file, SInt32 fileIndex, SInt64 pathID, SInt32 instanceID,
                          int lockMask);
    Object* GetOrProduceActivatableObject(SerializedFile& file, SInt32 fileIndex, SInt64 pathID,
                                          SInt32 instanceID, bool markRead, int lockMask);
    Object* ReadAndActivateObject(SInt32 instanceID, const SerializedObjectIdentifier& identifier,
                                  SerializedFile* file, bool persistent, int lockMask);
    // IDs already loaded or queued, and repeats of an ID earlier in the array, are set to 0 in the
    // array: each object is read once.
    void LoadObjects(SInt32* instanceIDs, int count, LoadProgress* progress, bool sort, int lockMask);
    void LoadObjectsAndIntegrate(SInt32* instanceIDs, int count);
    // True when the file opened and every requested object was read completely. pathIDs null with
    // count -1: every loadable object of the file. outInstanceIDs receives one ID per object.
    bool LoadFileCompletely(const char* path, const SInt64* pathIDs, dynamic_array<SInt32>* outInstanceIDs,
                            int count, int flags, LoadProgress* progress, int lockMask);
    bool LoadFileCompletely(const char* path);
    void CompletePendingReads(int lockMask);
    void IntegrateAllThreadedObjects(int lockMask = kLockNone);
    // The caller holds the integration lock; it is released here.
    Object* IntegrateObjectWithActivation(SInt32 instanceID);
    Object* FindObjectInActivationQueue(SInt32 instanceID);
    bool ReloadFromDisk(Object& object);

    bool LoadExternalStream(const char* pathName, const char* filePath, UInt32 options, UInt32 readOffset,
                            UInt32 readEnd);
    void UnloadStream(const char* path, bool freeDestroyedList);
    // Answers how many streams were unloaded.
    int UnloadNonDirtyStreams();
    // The same for the unused-asset collection: a stream that objects are still loaded from (or
    // waiting to be integrated from) stays open as well.
    int UnloadUnusedSerializedFiles();

    Object* FindLoadingObject(SInt32 instanceID, int lockMask = kLockNone);
    // Moves the listed objects from the activation queue into queue.
    void TakeIntoAwakeQueue(const SInt32* instanceIDs, int count, AwakeFromLoadQueue& queue,
                            int lockMask = kLockNone);
    // Hands every queued object's instance ID to receiver, bucket by bucket; the queue stays.
    void IntegrateAllIntoCallback(void (*receiver)(SInt32 instanceID, void* userData), void* userData,
                                  int lockMask = kLockNone);

    const TypeDescriptor* GetSerializedType(SInt32 instanceID);
    void GetSerializedTypes(const SInt32* instanceIDs, int count,
                            dynamic_array<const TypeDescriptor*>& outTypes);
    // Also each ID's (global file index, path ID); (-1, 0) for an ID the remapper does not know.
    void GetSerializedTypesAndIdentifiers(const SInt32* instanceIDs, int count,
                                          dynamic_array<const TypeDescriptor*>& outTypes,
                                          dynamic_array<SerializedObjectIdentifier>& outIdentifiers);
    const TypeDescriptor* GetSerializedTypeByPath(const char* path, SInt64 pathID);
    void GetLoadableFileIDs(const char* path, dynamic_array<SInt64>& outPathIDs);
    void SetStopLoading(bool stop) { m_StopLoading = stop; }
    void SetObjectCreatedCallback(ObjectCreatedCallback callback, void* userData);
    size_t GetActivationQueueSize() const;

    void Lock(int mask);
    void Unlock(int mask);
    // True when the calling thread got the integration lock without waiting.
    bool TryLockIntegration() { return m_IntegrationMutex.TryLock(); }

    Remapper& GetRemapper() { return *m_Remapper; }
    SInt32 GetActiveReadingFileIndex() const { return m_ActiveReadingFile; }
    void SetActiveReadingFileIndex(SInt32 index) { m_ActiveReadingFile = index; }
    size_t GetStreamCount() const { return m_Streams.size(); }

protected:
    void AddStreamSlot();
    void BuildTranslationTables(SInt32 index, int lockMask);
    void ReleaseStream(SInt32 index, bool freeDestroyedList);
    bool IsDestroyed(const StreamSlot& slot, SInt64 pathID) const;
    void IntegrateInto(AwakeFromLoadQueue& queue);
    int UnloadStreams(bool keepFilesWithLoadedObjects);
    bool HasLiveObjects(SInt32 fileIndex) const;

    dynamic_array<StreamSlot> m_Streams;
    dynamic_array<FileIndexTranslation*> m_GlobalToLocal;
    dynamic_array<FileIndexTranslation*> m_LocalToGlobal;
    Remapper* m_Remapper;
    core::hash_map<core::string, core::string> m_PathRemap;
    SInt32 m_ActiveReadingFile = -1;
    SInt32 m_ActiveWritingFile = -1;
    core::hash_set<core::string> m_ExternalStreams;
    Mutex m_MainMutex;
    Mutex m_IntegrationMutex;
    Mutex m_ExternalStreamMutex;
    ActivationQueue* m_ActivationQueue; // owned
    bool m_PreloadReferencedObjects = false;
    bool m_StopLoading = false;
    MemLabelId m_MemoryLabel;
    ObjectCreatedCallback m_ObjectCreatedCallback = nullptr;
    void* m_ObjectCreatedCallbackUserData = nullptr;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(MemLabelId label) : PersistentManager(label), m_LowerCasePaths(label)
    {
    }

    SInt32 InsertPathName(const char* path, bool create) override
    {
        return InsertPathNameInternal(path, create);
    }
    SInt32 InsertPathNameInternal(const char* path, bool create) override;
    core::string PathIDToPathName(SInt32 index) override;
    FileIdentifier PathIDToFileIdentifier(SInt32 index) override;

private:
    core::hash_map<core::string, SInt32> m_LowerCasePaths;
    dynamic_array<core::string> m_PathNames;
};

// The process's manager. Init also installs the object model's persistent-manager hooks and
// registers the safe read's primitive conversions (once per process).
void InitPathNamePersistentManager();
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
