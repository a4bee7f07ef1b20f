// The reference pass and the referenced-object collector (see RemapTransfer.h).
#include "Runtime/serialization/RemapTransfer.h"

#include "Runtime/BaseClasses/PPtr.h"

PPtrRemapTransfer::PPtrRemapTransfer(UInt32 options, bool writeBack)
    : m_Options(options), m_MetaFlagStack(kMemTempAlloc), m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void PPtrRemapTransfer::PushMetaFlag(UInt32 flags)
{
    m_CurrentMetaFlags |= flags;
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void PPtrRemapTransfer::PopMetaFlag()
{
    m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}

SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags)
{
    if ((metaFlags & kStrongPPtrMask) == 0)
        return instanceID;
    Object* object = DereferencePPtr(instanceID);
    if (object != nullptr && m_InstanceIDs->insert(instanceID).second)
        m_Pending.push_back(object);
    return instanceID;
}

void IDCollectorFunctor::Drain()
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

void CollectReferencedInstanceIDs(Object& object, std::set<SInt32>& instanceIDs)
{
    IDCollectorFunctor collector(instanceIDs);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
    collector.Drain();
}
