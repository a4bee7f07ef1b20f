// The referenced-object collector (see ReferenceCollection.h).
#include "Runtime/serialization/ReferenceCollection.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/serialization/RemapTransfer.h"

namespace
{
// The reference pass's functor of the collector: enters every strongly referenced object once and
// keeps the entered objects whose own references are still to be walked.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(core::hash_set<SInt32>& instanceIDs)
        : m_InstanceIDs(&instanceIDs), m_Pending(kMemTempAlloc)
    {
    }
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override
    {
        if ((metaFlags & kStrongPPtrMask) == 0)
            return instanceID;
        Object* object = DereferencePPtr(instanceID);
        if (object != nullptr && m_InstanceIDs->insert(instanceID).second)
            m_Pending.push_back(object);
        return instanceID;
    }
    // Walks the references of every object entered so far until none is left.
    void Drain()
    {
        while (!m_Pending.empty())
        {
            Object* object = m_Pending.back();
            m_Pending.pop_back();
            PPtrRemapTransfer transfer(0, false);
            transfer.SetGenerateIDFunctor(this);
            object->VirtualTransfer(transfer);
        }
    }

private:
    core::hash_set<SInt32>* m_InstanceIDs;
    dynamic_array<Object*> m_Pending;
};
} // namespace

void CollectReferencedInstanceIDs(Object& object, core::hash_set<SInt32>& instanceIDs)
{
    IDCollectorFunctor collector(instanceIDs);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
    collector.Drain();
}
