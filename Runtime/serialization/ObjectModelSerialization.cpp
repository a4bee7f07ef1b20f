// Transfer tables and the object-copy service for the object model (see ObjectModelSerialization.h).
#include "Runtime/serialization/ObjectModelSerialization.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/serialization/MemoryCacher.h"

namespace
{
// Options of the object copy: written as for dependency tracking (no game-object back links, no
// transform tree: the copy builds its structure itself), read back without serialization callbacks.
constexpr UInt32 kObjectCopyWriteOptions = kPerformUnloadDependencyTracking;
constexpr UInt32 kObjectCopyReadOptions =
    kObjectCopyReadPass | kPerformUnloadDependencyTracking | kDontCallSerializationCallbacks;
constexpr UInt32 kObjectCopyRemapOptions = kPerformUnloadDependencyTracking | kDontCallSerializationCallbacks;

// Maps the copied objects' instance IDs to their clones'; every other ID stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const ObjectCopyRemapTable& table) : m_Table(table) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override { return m_Table.Remap(instanceID); }

private:
    const ObjectCopyRemapTable& m_Table;
};

void ObjectModelSerialization_RemapReferences(Object& clone, const ObjectCopyRemapTable& table)
{
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapTransfer transfer(kObjectCopyRemapOptions, true);
    transfer.SetGenerateIDFunctor(&functor);
    clone.VirtualTransfer(transfer);
}

const ObjectCopyHooks s_objectCopyHooks = {&CopySerializedFields, &ObjectModelSerialization_RemapReferences};
} // namespace

bool CopySerializedFields(Object& source, Object& clone)
{
    ENGINE_ASSERT(source.GetRuntimeType() == clone.GetRuntimeType());
    BlockMemoryCacheWriter store(kMemTempAlloc);
    StreamWriteInto(store, source, kObjectCopyWriteOptions);
    const size_t size = store.GetFileLength();

    MemoryCacherReadBlocks blocks(store.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize);
    StreamReadTransfer read(kObjectCopyReadOptions, clone.GetMemoryLabel());
    read.GetCachedReader().InitRead(blocks, 0, size);
    clone.VirtualTransfer(read);
    const bool corrupt = read.GetCachedReader().IsOutOfBounds();
    const size_t consumed = read.GetCachedReader().End();
    if (corrupt || consumed != size)
    {
        LOG_ERROR("Copying '%s' (%s): the copy read %zu of the %zu bytes written; the copy is dropped.",
                  source.GetName(), source.GetRuntimeType()->className, consumed, size);
        return false;
    }
    return true;
}

void InitializeObjectModelSerialization()
{
    // Every class with serialized fields of its own; subclasses without fields use their base's.
    InstallObjectTransferTable<NamedObject>();
    InstallObjectTransferTable<GameObject>();
    InstallObjectTransferTable<Kovra::Component>();
    InstallObjectTransferTable<Behaviour>();
    InstallObjectTransferTable<Transform>();
    InstallObjectTransferTable<RectTransform>();
    InstallObjectTransferTable<TagManager>();
    SetObjectCopyHooks(&s_objectCopyHooks);
}
