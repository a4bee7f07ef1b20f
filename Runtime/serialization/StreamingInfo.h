// Where a resource keeps its bulk data outside the serialized file: a byte range in a companion file
// of streamed data. Textures and sounds hold one and read the range when they need the bytes.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Strings/String.h"

struct StreamingInfo
{
    UInt32 offset = 0;
    UInt32 size = 0;
    core::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }
    // The safe read matches the record by its field names alone: builds differ in how they name it.
    static constexpr bool kSafeReadIgnoresTypeName = true;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};
