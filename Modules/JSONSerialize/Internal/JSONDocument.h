// The JSON library's full headers and the engine allocator it runs on. Only this module's sources
// include this: the public headers declare the document and value types without the library.
#pragma once
#include "Modules/JSONSerialize/JSONTransferCommon.h"
#include "Runtime/Core/Memory/Memory.h"

// NaN and the infinities are written as bare words. Set as the default flags because this version
// of the library's pretty writer drops a writer-flags argument when it derives from the writer.
#ifndef RAPIDJSON_WRITE_DEFAULT_FLAGS
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// Every block of a document, its parse stack and the text writers comes from "TempAlloc".
// Documents allocate through a pool over this allocator, so freeing a document is a handful of
// chunk frees, not a walk over every value (a walk would recurse as deep as the text nests).
class JSONTempAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size)
    {
        return size != 0 ? AllocateMemory(size, kDefaultMemoryAlignment, kMemTempAlloc) : nullptr;
    }
    void* Realloc(void* block, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(block);
            return nullptr;
        }
        return ReallocateMemory(block, newSize, kDefaultMemoryAlignment, kMemTempAlloc);
    }
    static void Free(void* block) { FreeMemory(block, kMemTempAlloc); }
};

// Parsing accepts NaN, Inf and Infinity (also negated) as numbers and never recurses. Decimal
// numbers are converted exactly: the library's fast conversion is off by one unit in the last
// place for some doubles, so a double written and read back would not always be the same value.
inline constexpr unsigned kJSONParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag;
