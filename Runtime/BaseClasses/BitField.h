// BitField: a 32-bit layer mask as stored in data ("m_Bits", "unsigned int"). Bit n set = layer n
// included. The safe-read pass owns the upgrade of version-1 data; the stream passes move 4 bytes.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct BitField
{
    UInt32 m_Bits = 0;

    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (m_Bits & (1u << layer)) != 0; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits", 0);
    }
};
