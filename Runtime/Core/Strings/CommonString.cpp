// The common-string index: 21 buckets of {hash, pointer}, stored as one labelled block sorted by
// bucket (counting sort keeps buffer order inside a bucket), with the bucket start offsets beside it.
#include "Runtime/Core/Strings/CommonString.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Hash/HashFunctions.h"
#include "Runtime/Core/Memory/Memory.h"

namespace
{
constexpr UInt32 kCommonStringBucketCount = 21;

struct CommonStringEntry
{
    UInt32 hash;
    const char* text;
};

struct CommonStringIndex
{
    const char* buffer = nullptr;
    size_t size = 0;
    CommonStringEntry* entries = nullptr; // kMemString block
    UInt32 bucketStart[kCommonStringBucketCount + 1] = {};
};

CommonStringIndex s_commonStrings;
} // namespace

UInt32 HashCommonString(const char* text)
{
    return FNV1a32(text, std::strlen(text));
}

void CleanupCommonStringIndex()
{
    FreeMemory(s_commonStrings.entries, kMemString);
    s_commonStrings = CommonStringIndex();
}

void InitializeCommonStringIndex(const char* buffer, size_t size)
{
    CleanupCommonStringIndex();
    if (buffer == nullptr || size == 0)
        return;
    const char* end = buffer + size;
    UInt32 count = 0;
    for (const char* p = buffer; p < end;)
    {
        const void* nul = std::memchr(p, 0, size_t(end - p));
        if (nul == nullptr)
            break;
        ++count;
        p = static_cast<const char*>(nul) + 1;
    }
    s_commonStrings.buffer = buffer;
    s_commonStrings.size = size;
    if (count == 0)
        return;
    CommonStringEntry* entries = static_cast<CommonStringEntry*>(AllocateMemory(
        sizeof(CommonStringEntry) * count, alignof(CommonStringEntry), kMemString, 0, __FILE__, __LINE__));
    UInt32 fill[kCommonStringBucketCount + 1] = {};
    // First pass counts per bucket, second places entries in buffer order.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const char* p = buffer; p < end;)
        {
            const void* nul = std::memchr(p, 0, size_t(end - p));
            if (nul == nullptr)
                break;
            const UInt32 hash = HashCommonString(p);
            const UInt32 bucket = hash % kCommonStringBucketCount;
            if (pass == 0)
                ++s_commonStrings.bucketStart[bucket + 1];
            else
                entries[s_commonStrings.bucketStart[bucket] + fill[bucket]++] = {hash, p};
            p = static_cast<const char*>(nul) + 1;
        }
        if (pass == 0)
        {
            for (UInt32 b = 0; b < kCommonStringBucketCount; ++b)
                s_commonStrings.bucketStart[b + 1] += s_commonStrings.bucketStart[b];
        }
    }
    s_commonStrings.entries = entries;
}

const char* FindCommonString(const char* text)
{
    if (text == nullptr || s_commonStrings.buffer == nullptr)
        return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(s_commonStrings.buffer);
    if (address >= begin && address < begin + s_commonStrings.size)
        return text;
    const UInt32 hash = HashCommonString(text);
    const UInt32 bucket = hash % kCommonStringBucketCount;
    for (UInt32 i = s_commonStrings.bucketStart[bucket]; i < s_commonStrings.bucketStart[bucket + 1]; ++i)
    {
        const CommonStringEntry& entry = s_commonStrings.entries[i];
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}
