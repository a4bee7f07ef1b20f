// BitField: a 32-bit layer mask as stored in data (type "BitField", version 2, one field "m_Bits" of
// type "unsigned int"). Bit n set = layer n included. The stream passes move the 4 bytes; the safe
// read finds "m_Bits" by name. Version-1 masks are taken with their bits as stored: no other
// meaning of the older bits is known, and guessing one would silently move objects between layers.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct BitField
{
    UInt32 m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }

    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (m_Bits & (1u << layer)) != 0; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // 0x400001: the flags script fields of this type carry, so the trees built here match theirs.
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};
