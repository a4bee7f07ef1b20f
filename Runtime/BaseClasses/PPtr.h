// PPtr<T>: a persistent reference to an object, held as one instance ID. Dereferencing resolves the
// ID through the instance-ID map and falls back to the persistent manager for positive IDs, so a
// reference to an unloaded asset loads it and a reference to a destroyed object reads as null.
// Serialized as {"m_FileID" int, "m_PathID" SInt64}: files store file-local identifiers (option 0x1),
// in-memory copies store the instance ID itself with path ID 0.
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/Log.h"

inline constexpr UInt32 kTransferReadWriteFromSerializedFile = 0x1;
inline constexpr UInt32 kTransferPPtrMetaFlags = 0x800001;

// The dereference shared by every PPtr type: 0 gives null, then the map, then the persistent manager.
inline Object* DereferencePPtr(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return LoadObjectByInstanceID(instanceID);
}

template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(SInt32 instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    SInt32 GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(SInt32 instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // Null when the referenced object is gone or not of T (a stale ID reused by nothing, or a
    // reference retargeted by data at an object of another class). Every accessor goes through this
    // check: a file or bundle can name an object of any class, and handing that out as a T* would
    // let the caller write through a wrongly typed pointer.
    operator T*() const
    {
        Object* object = DereferencePPtr(m_InstanceID);
        return object != nullptr && object->Is(T::GetTypeStatic()) ? static_cast<T*>(object) : nullptr;
    }
    // Member access and dereference promise an object: callers that may see null test with
    // operator T* first, so a null here is the caller's mistake.
    T* operator->() const
    {
        T* object = operator T*();
        ENGINE_ASSERT(object != nullptr);
        return object;
    }
    T& operator*() const
    {
        T* object = operator T*();
        ENGINE_ASSERT(object != nullptr);
        return *object;
    }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator!=(const PPtr& a, const PPtr& b) { return a.m_InstanceID != b.m_InstanceID; }

    // The transfer object answers IsReading/IsWriting/IsRemapPPtrTransfer, its options, and
    // Transfer(value, name, metaFlags); the remap pass maps the ID through its functor instead.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (transfer.IsRemapPPtrTransfer())
        {
            m_InstanceID = transfer.RemapInstanceID(m_InstanceID);
            return;
        }
        const bool fromFile = (transfer.GetFlags() & kTransferReadWriteFromSerializedFile) != 0;
        FileLocalIdentifier local;
        if (transfer.IsWriting())
        {
            if (fromFile)
                InstanceIDToFileLocalID(m_InstanceID, &local);
            else
                local.fileID = m_InstanceID;
        }
        transfer.Transfer(local.fileID, "m_FileID", kTransferPPtrMetaFlags);
        transfer.Transfer(local.pathID, "m_PathID", kTransferPPtrMetaFlags);
        if (transfer.IsReading())
        {
            if (fromFile)
                FileLocalIDToInstanceID(local, &m_InstanceID);
            else
                m_InstanceID = local.fileID;
        }
    }

private:
    SInt32 m_InstanceID = 0;
};
