// A 128-bit hash as serialized fields store it: a "Hash128" of sixteen bytes named "bytes[0]" to
// "bytes[15]" (type hashes, script hashes, the build's hash tables).
#pragma once
#include "Runtime/Core/Hash/Hash128.h"

struct SerializedHash128
{
    Hash128 value;

    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kByteNames[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
        };
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(value.hashData.bytes[i], kByteNames[i]);
    }
};
