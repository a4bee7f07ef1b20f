// Size policy and the shared empty bucket of the open-addressing tables (one copy for every
// element type).
#include "Runtime/Core/Containers/OpenHashTable.h"

namespace core
{
namespace hash_detail
{
// Aligned like any bucket an empty table could be cast to; every word reads "never used".
alignas(64) const UInt32 g_EmptyBucketWords[16] = {
    kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord,
    kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord, kEmptyWord,
};

size_t RebuiltBucketCount(size_t bucketCount, size_t live)
{
    if (bucketCount == 0)
        return kMinBucketCount;
    // live >= 1/3 of the buckets: the table is genuinely full, double it.
    if (live * 3 >= bucketCount)
        return bucketCount * 2;
    // live <= 1/6: mostly deleted markers in a table that has shrunk in use, halve it.
    if (live * 6 <= bucketCount)
        return bucketCount / 2 > kMinBucketCount ? bucketCount / 2 : kMinBucketCount;
    // Otherwise deleted markers used up the free slots: rehash in place to clear them.
    return bucketCount;
}
} // namespace hash_detail
} // namespace core
