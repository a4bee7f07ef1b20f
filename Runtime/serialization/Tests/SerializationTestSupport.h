// Helpers shared by the serialization tests: read a value back with the stream or safe reader over
// the bytes the stream writer gave (StreamWriteToBytes).
#pragma once
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"

// Returns the number of bytes the read consumed.
template <class T>
size_t StreamReadValue(T& value, const dynamic_array<UInt8>& bytes, UInt32 options = 0,
                       size_t blockSize = 256)
{
    MemoryBufferReader reader(bytes.data(), bytes.size(), blockSize);
    StreamReadTransfer transfer(options);
    transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
    value.Transfer(transfer);
    return transfer.GetCachedReader().End();
}

template <class T>
size_t SafeReadValue(T& value, const TypeTree& stored, const dynamic_array<UInt8>& bytes,
                     const char* typeName, UInt32 options = 0)
{
    MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
    SafeReadTransfer transfer(options);
    transfer.SetupRead(reader, stored.Root(), 0, bytes.size());
    transfer.TransferRoot(value, typeName);
    return transfer.End();
}

// Byte-swaps every value of a plain layout description: used to build big-endian twins of
// little-endian bytes whose field widths the test knows.
inline dynamic_array<UInt8> SwapFields(const dynamic_array<UInt8>& bytes, std::initializer_list<int> widths)
{
    dynamic_array<UInt8> out(bytes);
    size_t offset = 0;
    for (int width : widths)
    {
        for (int i = 0; i < width / 2; ++i)
            std::swap(out[offset + i], out[offset + width - 1 - i]);
        offset += static_cast<size_t>(width);
    }
    return out;
}
