// SerializedFile object reading (stream read or safe read, byte-count checks), the object queries,
// the former-class-ID map and the class-ID patch applied after the metadata was read.
#include "Runtime/serialization/files/SerializedFile.h"

#include <cstring>

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/files/Internal/SerializedFileReading.h"

namespace
{
IntToIntHashMap& FormerClassIDs()
{
    // Never destroyed: freeing its buckets during static destruction could come after the memory
    // manager itself is gone.
    static IntToIntHashMap* s_map = new IntToIntHashMap(kMemSerialization);
    return *s_map;
}

const UInt32 kBuiltinScriptPathID = 12000;
const SInt32 kBuiltinScriptClassID = 218;
} // namespace

void BuildFormerClassIDMap()
{
    dynamic_array<const TypeDescriptor*> types(kMemTempAlloc);
    TypeRegistry::GetAllTypes(types);
    IntToIntHashMap& map = FormerClassIDs();
    for (const TypeDescriptor* type : types)
    {
        if (const TypeAttribute* list = type->FindAttribute(kTypeAttributeFormerClassIDList))
        {
            const SInt32* data = static_cast<const SInt32*>(list->data);
            for (SInt32 i = 0; i < data[0]; ++i)
                map[data[1 + i]] = type->persistentTypeID;
        }
        if (const TypeAttribute* single = type->FindAttribute(kTypeAttributeFormerClassID))
            map[*static_cast<const SInt32*>(single->data)] = type->persistentTypeID;
    }
}

void ClearFormerClassIDMap()
{
    FormerClassIDs().clear();
}

SInt32 RemapFormerClassID(SInt32 classID)
{
    if (classID < 0)
        return -1;
    const auto it = FormerClassIDs().find(classID);
    return it != FormerClassIDs().end() ? it->second : classID;
}

bool IsClassIDRemapped(const TypeDescriptor* type)
{
    return type != nullptr && RemapFormerClassID(type->persistentTypeID) != type->persistentTypeID;
}

void SerializedFile::PatchRemappedClassIDs()
{
    for (SerializedObjectEntry& entry : m_Objects)
    {
        const SerializedType& record = m_Types[entry.info.typeIndex];
        const TypeDescriptor* type = record.typeDescriptor;
        SInt32 newClassID;
        const SInt32 oldClassID = SerializedFile_ClassIDOf(type);
        if (type == nullptr ||
            (type->IsRegistered() && TypeRegistry::IsScriptHoldingType(type->runtimeTypeIndex)))
        {
            newClassID = oldClassID;
            if (record.scriptTypeIndex >= 0)
            {
                const LocalObjectIdentifier& script = m_ScriptTypes[record.scriptTypeIndex];
                if (script.localSerializedFileIndex >= 1)
                {
                    const FileIdentifier& external = *m_Externals[script.localSerializedFileIndex - 1];
                    const bool builtin =
                        std::strcmp(external.path.c_str(), "library/kovra default resources") == 0 ||
                        (external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 &&
                         external.guid[3] == 0);
                    if (script.localIdentifierInFile == kBuiltinScriptPathID && builtin)
                        newClassID = kBuiltinScriptClassID;
                }
            }
        }
        else
            newClassID = RemapFormerClassID(oldClassID);
        if (newClassID == oldClassID)
            continue;
        entry.info.typeIndex =
            static_cast<UInt32>(FindOrAddType(TypeRegistry::FindByPersistentClassID(newClassID),
                                              record.stripped, -1, static_cast<int>(entry.info.typeIndex)));
    }
}

const ObjectInfo* SerializedFile::FindObject(SInt64 pathID) const
{
    const size_t count = m_Objects.size();
    const size_t hint = m_LookupHint.load(std::memory_order_relaxed);
    for (size_t candidate = hint; candidate < hint + 2 && candidate < count; ++candidate)
    {
        if (m_Objects[candidate].pathID == pathID)
        {
            m_LookupHint.store(candidate + 1, std::memory_order_relaxed);
            return &m_Objects[candidate].info;
        }
    }
    size_t low = 0;
    size_t high = m_Objects.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (m_Objects[middle].pathID < pathID)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < count && m_Objects[low].pathID == pathID)
    {
        m_LookupHint.store(low + 1, std::memory_order_relaxed);
        return &m_Objects[low].info;
    }
    return nullptr;
}

const TypeDescriptor* SerializedFile::GetTypeOfObject(SInt64 pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    return info != nullptr ? m_Types[info->typeIndex].typeDescriptor : nullptr;
}

bool SerializedFile::GetProduceData(SInt64 pathID, const TypeDescriptor** outType,
                                    LocalObjectIdentifier* outScript, MemLabelId* outLabel) const
{
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return false;
    const SerializedType& record = m_Types[info->typeIndex];
    *outType = record.typeDescriptor;
    if (record.scriptTypeIndex >= 0)
        *outScript = m_ScriptTypes[record.scriptTypeIndex];
    else
    {
        outScript->localSerializedFileIndex = -1;
        outScript->localIdentifierInFile = 0;
    }
    *outLabel = m_MemoryLabel;
    return true;
}

void SerializedFile::GetAllFileIDs(dynamic_array<SInt64>& outPathIDs) const
{
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        const TypeDescriptor* type = m_Types[entry.info.typeIndex].typeDescriptor;
        if (type != nullptr && type->factory != nullptr)
            outPathIDs.push_back(entry.pathID);
    }
}

void SerializedType::CompareTypeTree(const TypeTree* generated)
{
    layoutState =
        (generated != nullptr && typeTree != nullptr && IsTypeTreeEqual(generated->Root(), typeTree->Root()))
            ? TypeLayoutState::Equal
            : TypeLayoutState::Different;
}

void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 options)
{
    tree = TypeTree(kMemTypeTree);
    const TypeDescriptor* type = object.GetRuntimeType();
    // Script-backed objects keep their script fields in the script instance: offsets into it are
    // stored with bit 31 set so that they are never taken for offsets into the native object.
    void* instance = IsScriptBackedObject(&object) ? GetScriptInstanceOfObject(&object) : nullptr;
    SInt32 instanceSize = 0;
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (instance != nullptr && hooks != nullptr && hooks->scriptingObjectGetClass != nullptr &&
        hooks->scriptingClassGetInstanceSize != nullptr)
        instanceSize = hooks->scriptingClassGetInstanceSize(hooks->scriptingObjectGetClass(instance));
    if (instanceSize <= 0)
        instance = nullptr;
    TypeTreeTransfer transfer(tree, options, &object, type != nullptr ? type->size : 0, instance,
                              instanceSize);
    object.VirtualTransfer(transfer);
}

// "probably Namespace.Class?" when the object's script reference names a script whose class is
// known, else "script unknown or not yet loaded". The name comes from the loaded script asset or,
// failing that, from the script cache attached when the object was produced from that script: a
// load from here would run inside the very read that is being reported, which the persistent
// manager refuses.
namespace
{
core::string ReportMismatchedSerialization_ScriptName(Object* object)
{
    IManagedObjectHost* host = GetManagedObjectHost(object);
    SerializableManagedRef* reference = host != nullptr ? host->GetManagedReference() : nullptr;
    if (reference != nullptr && reference->GetScript() != 0)
    {
        const core::string name = reference->GetScriptFullClassName();
        if (name.size() != 0)
        {
            core::string text("probably ");
            text += name;
            text += "?";
            return text;
        }
    }
    return core::string("script unknown or not yet loaded");
}
} // namespace

void ReportMismatchedSerialization(const TypeDescriptor* type, SInt32 byteSize, SInt32 bytesRead,
                                   Object* object)
{
    if (type == nullptr)
        LOG_ERROR("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)",
                  bytesRead, byteSize);
    else if (type->IsRegistered() && TypeRegistry::IsScriptHoldingType(type->runtimeTypeIndex))
        LOG_ERROR(
            "A scripted object (%s) has a different serialization layout when loading. (Read %d bytes but "
            "expected %d bytes)\n"
            "Did you #ifdef KOVRA_EDITOR a section of your serialized properties in any of your scripts?",
            ReportMismatchedSerialization_ScriptName(object).c_str(), bytesRead, byteSize);
    else if (type->factory != nullptr)
        LOG_ERROR("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                  type->className, bytesRead, byteSize);
    else
        LOG_ERROR("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but "
                  "expected %d bytes)",
                  type->persistentTypeID, bytesRead, byteSize);
}

bool SerializedFile::ReadObject(SInt64 pathID, int mode, bool persistent, const TypeTree** outStoredTree,
                                bool* outDidSafeRead, Object& object)
{
    if (outDidSafeRead != nullptr)
        *outDidSafeRead = false;
    if (outStoredTree != nullptr)
        *outStoredTree = nullptr;
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return false;
    SerializedType& record = m_Types[info->typeIndex];
    if (m_HasTypeTrees && record.compareTree == 1 && record.layoutState == TypeLayoutState::NotCompared)
    {
        TypeTree generated(kMemTypeTree);
        GenerateTypeTree(object, generated, m_Options | kBuildTypeTreeForComparison);
        record.CompareTypeTree(&generated);
    }
    UInt32 options = m_Options | kReadWriteFromSerializedFile;
    if (m_SwapEndian)
        options |= kSwapEndianess;
    if (mode == 1)
        options |= kLoadingModeFindOrLoad;
    object.SetIsPersistent(persistent);
    const size_t start = size_t(m_ReadOffset) + info->byteStart;
    bool complete = true;
    if (record.typeTree != nullptr && (record.layoutState != TypeLayoutState::Equal || m_SwapEndian))
    {
        SafeReadTransfer transfer(options, object.GetMemoryLabel());
        transfer.SetupRead(*m_Reader, record.typeTree->Root(), start, info->byteSize);
        object.ResetToDefaults();
        object.VirtualTransfer(transfer);
        const bool corrupt = transfer.GetCachedReader().IsOutOfBounds();
        const size_t bytesRead = transfer.End() - start;
        if (bytesRead > info->byteSize || corrupt)
        {
            ReportMismatchedSerialization(record.typeDescriptor, static_cast<SInt32>(info->byteSize),
                                          static_cast<SInt32>(bytesRead), &object);
            complete = false;
        }
        if (outDidSafeRead != nullptr)
            *outDidSafeRead = true;
    }
    else if (m_SwapEndian)
    {
        // Big-endian data is only ever read by name; without a stored tree the object keeps its
        // defaults, and the caller must know it was not loaded.
        LOG_ERROR("Object %lld of '%s' cannot be read: big-endian files need type trees",
                  static_cast<long long>(pathID), m_Reader->GetPathName().c_str());
        complete = false;
    }
    else
    {
        StreamReadTransfer transfer(options, object.GetMemoryLabel());
        CachedReader& cache = transfer.GetCachedReader();
        cache.InitRead(*m_Reader, start, info->byteSize);
        cache.SetResourceImages(m_ResourceImages);
        object.VirtualTransfer(transfer);
        const bool corrupt = cache.IsOutOfBounds();
        const size_t bytesRead = cache.End() - start;
        if (bytesRead != info->byteSize || corrupt)
        {
            ReportMismatchedSerialization(record.typeDescriptor, static_cast<SInt32>(info->byteSize),
                                          static_cast<SInt32>(bytesRead), &object);
            complete = false;
        }
    }
    if (outStoredTree != nullptr)
        *outStoredTree = record.typeTree;
    if (m_Options & kBuiltinResourcesFile)
        object.SetHideFlags(kHideFlagsBuiltinResource);
    return complete;
}
