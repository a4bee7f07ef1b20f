// The reference pass (see RemapTransfer.h).
#include "Runtime/serialization/RemapTransfer.h"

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
