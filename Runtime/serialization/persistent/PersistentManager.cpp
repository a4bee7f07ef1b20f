// PersistentManager streams, path tables, identifier conversion and detaching (see the header).
#include "Runtime/serialization/persistent/PersistentManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/ResourceImage.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/files/PrimitiveConversions.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"
#include "Runtime/serialization/persistent/Internal/ActivationQueue.h"
#include "Runtime/serialization/persistent/Internal/Remapper.h"

namespace
{
PersistentManager* s_persistentManager = nullptr;

core::string PersistentManager_LowerCase(const char* path)
{
    core::string lower(path);
    char* p = lower.data();
    for (size_t i = 0; i < lower.size(); ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            p[i] = static_cast<char>(p[i] - 'A' + 'a');
    return lower;
}

bool PersistentManager_IsBuiltinPath(const char* path)
{
    const core::string lower = PersistentManager_LowerCase(path);
    return lower == "library/kovra default resources" || lower == "library/kovra editor resources";
}

// Hooks of the object model.
void PersistentManager_InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    GetPersistentManager().InstanceIDToLocalSerializedObjectIdentifier(instanceID, &outID->fileID,
                                                                       &outID->pathID);
}
SInt32 PersistentManager_FileLocalIDToInstanceID(const FileLocalIdentifier& id)
{
    return GetPersistentManager().LocalSerializedObjectIdentifierToInstanceID(-1, id.fileID, id.pathID);
}
void PersistentManager_MakeObjectUnpersistent(SInt32 instanceID, int mode)
{
    GetPersistentManager().MakeObjectUnpersistent(instanceID, mode);
}
Object* PersistentManager_LoadObject(SInt32 instanceID)
{
    return GetPersistentManager().LoadObject(instanceID);
}
const PersistentManagerHooks s_persistentManagerHooks = {
    &PersistentManager_LoadObject, &PersistentManager_InstanceIDToFileLocalID,
    &PersistentManager_FileLocalIDToInstanceID, &PersistentManager_MakeObjectUnpersistent};

class PersistentManager_LockScope
{
public:
    PersistentManager_LockScope(PersistentManager& manager, int needed, int held)
        : m_Manager(manager), m_Taken(needed & ~held)
    {
        m_Manager.Lock(m_Taken);
    }
    ~PersistentManager_LockScope() { m_Manager.Unlock(m_Taken); }

private:
    PersistentManager& m_Manager;
    int m_Taken;
};
} // namespace

PersistentManager::PersistentManager(MemLabelId label)
    : m_Streams(label), m_GlobalToLocal(label), m_LocalToGlobal(label), m_PathRemap(label),
      m_ExternalStreams(label), m_MemoryLabel(label)
{
    m_Remapper = KOVRA_NEW(Remapper, kMemSerialization)();
    m_ActivationQueue = KOVRA_NEW(ActivationQueue, kMemSerialization)();
}

PersistentManager::~PersistentManager()
{
    MutexLockGuard lock(m_MainMutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        ReleaseStream(static_cast<SInt32>(i), true);
        KOVRA_DELETE(m_GlobalToLocal[i], m_MemoryLabel);
        KOVRA_DELETE(m_LocalToGlobal[i], m_MemoryLabel);
    }
    KOVRA_DELETE(m_Remapper, kMemSerialization);
    KOVRA_DELETE(m_ActivationQueue, kMemSerialization);
}

void PersistentManager::Lock(int mask)
{
    if (mask & kMainLock)
        m_MainMutex.Lock();
    if (mask & kIntegrationLock)
        m_IntegrationMutex.Lock();
}

void PersistentManager::Unlock(int mask)
{
    if (mask & kIntegrationLock)
        m_IntegrationMutex.Unlock();
    if (mask & kMainLock)
        m_MainMutex.Unlock();
}

void PersistentManager::AddStreamSlot()
{
    m_Streams.push_back(StreamSlot());
    m_GlobalToLocal.push_back(KOVRA_NEW(FileIndexTranslation, m_MemoryLabel)(m_MemoryLabel));
    m_LocalToGlobal.push_back(KOVRA_NEW(FileIndexTranslation, m_MemoryLabel)(m_MemoryLabel));
}

void PersistentManager::ReleaseStream(SInt32 index, bool freeDestroyedList)
{
    StreamSlot& slot = m_Streams[index];
    if (slot.stream != nullptr)
    {
        slot.stream->Release();
        slot.stream = nullptr;
    }
    if (freeDestroyedList && slot.destroyed != nullptr)
    {
        KOVRA_DELETE(slot.destroyed, kMemSerialization);
        slot.destroyed = nullptr;
    }
}

void PersistentManager::SetPathRemap(const char* path, const char* replacement)
{
    MutexLockGuard lock(m_MainMutex);
    if (replacement == nullptr || replacement[0] == 0)
        m_PathRemap.erase(core::string(path));
    else
        m_PathRemap[core::string(path)] = core::string(replacement);
}

core::string PersistentManager::RemapPathName(const char* path)
{
    MutexLockGuard lock(m_MainMutex);
    const auto it = m_PathRemap.find(core::string(path));
    return it != m_PathRemap.end() ? it->second : PathToAbsolutePath(path);
}

void PersistentManager::BuildTranslationTables(SInt32 index, int lockMask)
{
    PersistentManager_LockScope lock(*this, kMainLock, lockMask);
    SerializedFile& file = *m_Streams[index].stream;
    if (!file.GetObjects().empty() && file.GetObjects().back().pathID > m_Streams[index].highestPathID)
        m_Streams[index].highestPathID = file.GetObjects().back().pathID;
    for (size_t i = 0; i < file.GetExternalCount(); ++i)
    {
        // Inserting may grow the slot arrays: address them by index afterwards.
        const SInt32 global = InsertPathName(file.GetExternal(i).path.c_str(), true);
        (*m_GlobalToLocal[index])[global] = static_cast<SInt32>(i + 1);
        (*m_LocalToGlobal[index])[static_cast<SInt32>(i + 1)] = global;
    }
    (*m_GlobalToLocal[index])[index] = 0;
    (*m_LocalToGlobal[index])[0] = index;
}

StreamSlot* PersistentManager::GetStream(SInt32 index, int lockMask)
{
    PersistentManager_LockScope lock(*this, kMainLock, lockMask);
    if (index < 0 || size_t(index) >= m_Streams.size())
        return nullptr;
    if (m_Streams[index].stream == nullptr)
    {
        const core::string name = PathIDToPathName(index);
        if (name.size() == 0)
            return &m_Streams[index];
        const core::string path = RemapPathName(name.c_str());
        if (!IsFileCreated(path.c_str()))
            return &m_Streams[index];
        const UInt32 options =
            PersistentManager_IsBuiltinPath(name.c_str()) ? UInt32(kBuiltinResourcesFile) : 0u;
        ResourceImage* images[3] = {nullptr, nullptr, nullptr};
        const char* kinds[2] = {"resG", "res"};
        for (int kind = 0; kind < 2; ++kind)
        {
            core::string companion(path);
            companion += ".";
            companion += kinds[kind];
            if (IsFileCreated(companion.c_str()))
                images[kind] = KOVRA_NEW(ResourceImage, kMemFile)(companion.c_str());
        }
        SerializedFile* file = KOVRA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        const SerializedFileOpenResult result = file->InitializeRead(
            path, images, 7168, false, options, 0, static_cast<UInt32>(GetFileLengthOfPath(path.c_str())));
        m_Streams[index].loadResult = result;
        if (result != SerializedFileOpenResult::Ok)
        {
            file->Release();
            return &m_Streams[index];
        }
        m_Streams[index].stream = file;
        BuildTranslationTables(index, lockMask | kMainLock);
    }
    return &m_Streams[index];
}

SerializedFile* PersistentManager::GetSerializedFile(const char* path, int lockMask)
{
    PersistentManager_LockScope lock(*this, kMainLock, lockMask);
    StreamSlot* slot = GetStream(InsertPathName(path, true), lockMask | kMainLock);
    return slot != nullptr ? slot->stream : nullptr;
}

bool PersistentManager::IsStreamLoaded(const char* path)
{
    MutexLockGuard lock(m_MainMutex);
    const SInt32 index = InsertPathName(path, false);
    return index != -1 && m_Streams[index].stream != nullptr;
}

bool PersistentManager::IsExternalStreamLoaded(const char* path)
{
    MutexLockGuard lock(m_ExternalStreamMutex);
    return m_ExternalStreams.count(core::string(path)) != 0;
}

SInt32 PersistentManager::GetInstanceIDFromPathAndFileID(const char* path, SInt64 pathID)
{
    MutexLockGuard lock(m_MainMutex);
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = InsertPathName(path, true);
    identifier.localIdentifierInFile = pathID;
    return m_Remapper->GetOrGenerateInstanceID(identifier);
}

SInt32 PersistentManager::LocalSerializedObjectIdentifierToInstanceID(SInt32 fileIndex, SInt32 localFileID,
                                                                      SInt64 pathID, int lockMask)
{
    if (pathID == 0)
        return 0;
    SInt32 instanceID = 0;
    {
        PersistentManager_LockScope lock(*this, kMainLock, lockMask);
        const SInt32 file = fileIndex == -1 ? m_ActiveReadingFile : fileIndex;
        if (file < 0 || size_t(file) >= m_Streams.size())
            return 0;
        SInt32 global = file;
        if (localFileID != 0)
        {
            const FileIndexTranslation& table = *m_LocalToGlobal[file];
            const auto it = table.find(localFileID);
            if (it == table.end())
                return 0;
            global = it->second;
        }
        SerializedObjectIdentifier identifier;
        identifier.serializedFileIndex = global;
        identifier.localIdentifierInFile = pathID;
        instanceID = m_Remapper->GetOrGenerateInstanceID(identifier);
    }
    if (m_PreloadReferencedObjects && instanceID != 0)
        PreloadObject(instanceID, lockMask);
    return instanceID;
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifier(SInt32 instanceID, SInt32* outLocalFileID,
                                                                    SInt64* outPathID)
{
    *outLocalFileID = 0;
    *outPathID = 0;
    MutexLockGuard lock(m_MainMutex);
    SerializedObjectIdentifier identifier;
    if (instanceID == 0 || m_ActiveWritingFile == -1 ||
        !m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, &identifier))
        return;
    FileIndexTranslation& globalToLocal = *m_GlobalToLocal[m_ActiveWritingFile];
    const auto it = globalToLocal.find(identifier.serializedFileIndex);
    if (it != globalToLocal.end())
    {
        *outLocalFileID = it->second;
        *outPathID = identifier.localIdentifierInFile;
        return;
    }
    // A file the writing file does not reference yet becomes its next external; the local ID is
    // the new number of externals, so it names that record in the written file.
    SerializedFile* writing = m_Streams[m_ActiveWritingFile].stream;
    if (writing == nullptr)
        return;
    const SInt32 local = writing->AddExternal(PathIDToFileIdentifier(identifier.serializedFileIndex));
    globalToLocal[identifier.serializedFileIndex] = local;
    (*m_LocalToGlobal[m_ActiveWritingFile])[local] = identifier.serializedFileIndex;
    *outLocalFileID = local;
    *outPathID = identifier.localIdentifierInFile;
}

PersistentManager::ActiveWritingFileScope::ActiveWritingFileScope(PersistentManager& manager,
                                                                  SInt32 fileIndex)
    : m_Manager(manager)
{
    m_Manager.m_MainMutex.Lock();
    ENGINE_ASSERT(fileIndex == -1 || (fileIndex >= 0 && size_t(fileIndex) < m_Manager.m_Streams.size()));
    m_Previous = m_Manager.m_ActiveWritingFile;
    const bool valid = fileIndex >= 0 && size_t(fileIndex) < m_Manager.m_Streams.size();
    m_Manager.m_ActiveWritingFile = valid ? fileIndex : -1;
}

PersistentManager::ActiveWritingFileScope::~ActiveWritingFileScope()
{
    m_Manager.m_ActiveWritingFile = m_Previous;
    m_Manager.m_MainMutex.Unlock();
}

core::string PersistentManager::InstanceIDToPathName(SInt32 instanceID)
{
    MutexLockGuard lock(m_MainMutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, &identifier))
        return core::string();
    return PathIDToPathName(identifier.serializedFileIndex);
}

void PersistentManager::GetInstanceIDsLoadedFromFile(const char* path, core::hash_set<SInt32>& outInstanceIDs)
{
    MutexLockGuard lock(m_MainMutex);
    const SInt32 index = InsertPathName(path, false);
    if (index == -1)
        return;
    dynamic_array<SInt32> ids(kMemTempAlloc);
    m_Remapper->GetAllInstanceIDsOfFile(index, ids);
    for (SInt32 id : ids)
        if (FindLoadedObject(id) != nullptr)
            outInstanceIDs.insert(id);
}

bool PersistentManager::IsObjectAvailable(SInt32 instanceID)
{
    MutexLockGuard lock(m_MainMutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, &identifier))
        return false;
    StreamSlot* slot = GetStream(identifier.serializedFileIndex, kMainLock);
    if (slot == nullptr || slot->stream == nullptr)
        return false;
    if (slot->destroyed != nullptr)
        for (SInt64 destroyed : *slot->destroyed)
            if (destroyed == identifier.localIdentifierInFile)
                return false;
    const TypeDescriptor* type = slot->stream->GetTypeOfObject(identifier.localIdentifierInFile);
    return type != nullptr && type->factory != nullptr;
}

void PersistentManager::MakeObjectUnpersistent(SInt32 instanceID, int mode)
{
    MutexLockGuard lock(m_MainMutex);
    Object* object = FindLoadedObject(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    SerializedObjectIdentifier identifier;
    if (mode == 1 && m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, &identifier))
    {
        StreamSlot& slot = m_Streams[identifier.serializedFileIndex];
        if (slot.destroyed == nullptr)
            slot.destroyed = KOVRA_NEW(dynamic_array<SInt64>, kMemSerialization)(kMemSerialization);
        slot.destroyed->push_back(identifier.localIdentifierInFile);
    }
    m_Remapper->RemoveInstanceID(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

void PersistentManager::MakeFileUnpersistent(const char* path)
{
    MutexLockGuard lock(m_MainMutex);
    const SInt32 index = InsertPathName(path, false);
    if (index == -1)
        return;
    dynamic_array<SInt32> ids(kMemTempAlloc);
    m_Remapper->RemoveCompleteSerializedFileIndex(index, ids);
}

// ---------------------------------------------------------------------------------------------

SInt32 PathNamePersistentManager::InsertPathNameInternal(const char* path, bool create)
{
    MutexLockGuard lock(m_MainMutex);
    const core::string lower = PersistentManager_LowerCase(path);
    const auto it = m_LowerCasePaths.find(lower);
    if (it != m_LowerCasePaths.end())
        return it->second;
    if (!create)
        return -1;
    const SInt32 index = static_cast<SInt32>(m_PathNames.size());
    m_PathNames.push_back(core::string(path));
    m_LowerCasePaths[lower] = index;
    AddStreamSlot();
    return index;
}

core::string PathNamePersistentManager::PathIDToPathName(SInt32 index)
{
    MutexLockGuard lock(m_MainMutex);
    return index >= 0 && size_t(index) < m_PathNames.size() ? m_PathNames[index] : core::string();
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifier(SInt32 index)
{
    FileIdentifier identifier;
    identifier.path = PathIDToPathName(index);
    return identifier;
}

void InitPathNamePersistentManager()
{
    s_persistentManager = KOVRA_NEW(PathNamePersistentManager, kMemManager)(kMemManager);
    SetPersistentManagerHooks(&s_persistentManagerHooks);
    InitializeObjectModelSerialization();
    RegisterPrimitiveTypeConversions();
    RegisterDefaultAwakeFromLoadPriorities();
}

void CleanupPersistentManager()
{
    SetPersistentManagerHooks(nullptr);
    KOVRA_DELETE(s_persistentManager, kMemManager);
    s_persistentManager = nullptr;
}

PersistentManager& GetPersistentManager()
{
    return *s_persistentManager;
}
PersistentManager* GetPersistentManagerPtr()
{
    return s_persistentManager;
}
