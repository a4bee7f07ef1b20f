// The open-addressing hash containers: operation sequences checked against std::unordered_map
// together with the table invariants, the exact rebuild rules (double / same / half, never below
// 64) with a hasher that places key k in bucket k, deleted-bucket reuse, the shared empty table,
// hash values that would collide with the markers, and element lifetimes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
// Key k lands in bucket k (mod the bucket count): the stored word is k << 2.
struct PlacingHash
{
    UInt32 operator()(SInt32 key) const { return static_cast<UInt32>(key) << 2; }
};
typedef core::hash_map<SInt32, SInt32, PlacingHash> PlacedMap;

template <typename Map>
void ExpectInvariants(const Map& map, const char* what)
{
    const size_t buckets = map.bucket_count();
    if (buckets == 0)
    {
        EXPECT_EQ(map.size(), 0u) << what;
        return;
    }
    EXPECT_GE(buckets, 64u) << what;
    EXPECT_EQ(buckets & (buckets - 1), 0u) << what;
    EXPECT_LE(map.size() + map.free_slot_count(), buckets * 2 / 3) << what;
}

template <typename Map, typename Ref>
void ExpectSameContents(const Map& map, const Ref& ref, const char* what)
{
    ASSERT_EQ(map.size(), ref.size()) << what;
    size_t visited = 0;
    for (const auto& entry : map)
    {
        ++visited;
        auto it = ref.find(entry.first);
        ASSERT_NE(it, ref.end()) << what << ": extra key " << entry.first;
        EXPECT_EQ(entry.second, it->second) << what;
    }
    EXPECT_EQ(visited, ref.size()) << what;
    for (const auto& [key, value] : ref)
    {
        auto it = map.find(key);
        ASSERT_NE(it, map.end()) << what << ": missing key " << key;
        EXPECT_EQ(it->second, value) << what;
    }
    ExpectInvariants(map, what);
}

enum class Op
{
    Insert, // keys [a, b)
    Erase,  // keys [a, b)
    Random, // b random insert/erase/operator[] steps over keys [0, a)
    Clear,
};
struct Step
{
    Op op;
    SInt32 a;
    SInt32 b;
};
struct Sequence
{
    const char* name;
    std::vector<Step> steps;
};

template <typename Map>
void RunSequence(const Sequence& seq)
{
    Map map;
    std::unordered_map<SInt32, SInt32> ref;
    std::mt19937 rng(12345);
    for (const Step& s : seq.steps)
    {
        switch (s.op)
        {
        case Op::Insert:
            for (SInt32 k = s.a; k < s.b; ++k)
            {
                const auto result = map.insert(k, k * 7);
                const bool isNew = ref.emplace(k, k * 7).second;
                ASSERT_EQ(result.second, isNew) << seq.name;
                ASSERT_EQ(result.first->first, k) << seq.name;
            }
            break;
        case Op::Erase:
            for (SInt32 k = s.a; k < s.b; ++k)
                ASSERT_EQ(map.erase(k), ref.erase(k)) << seq.name;
            break;
        case Op::Random:
            for (SInt32 i = 0; i < s.b; ++i)
            {
                const SInt32 key = static_cast<SInt32>(rng() % static_cast<UInt32>(s.a)) - s.a / 2;
                switch (rng() % 3)
                {
                case 0:
                    map[key] += 1;
                    ref[key] += 1;
                    break;
                case 1:
                    ASSERT_EQ(map.erase(key), ref.erase(key)) << seq.name;
                    break;
                case 2:
                    ASSERT_EQ(map.contains(key), ref.count(key) == 1) << seq.name;
                    break;
                }
            }
            break;
        case Op::Clear:
            map.clear();
            ref.clear();
            EXPECT_EQ(map.bucket_count(), 0u) << seq.name;
            break;
        }
        ExpectSameContents(map, ref, seq.name);
    }
    // Copies keep everything; a moved-from table is empty and reusable.
    Map copy(map);
    ExpectSameContents(copy, ref, seq.name);
    Map moved(std::move(copy));
    ExpectSameContents(moved, ref, seq.name);
    EXPECT_EQ(copy.size(), 0u);
    copy.insert(1, 2);
    EXPECT_EQ(copy.size(), 1u);
}

const Sequence kSequences[] = {
    {"growth", {{Op::Insert, 0, 50000}}},
    {"negative and sparse keys", {{Op::Insert, -3000, 3000}, {Op::Erase, -3000, 0}}},
    {"erase-heavy shrink", {{Op::Insert, 0, 20000}, {Op::Erase, 0, 19900}, {Op::Insert, 100000, 100500}}},
    {"deleted reuse churn",
     {{Op::Insert, 0, 30},
      {Op::Erase, 0, 30},
      {Op::Insert, 0, 30},
      {Op::Erase, 0, 30},
      {Op::Insert, 30, 60}}},
    {"random small key space", {{Op::Random, 100, 20000}}},
    {"random large key space", {{Op::Random, 100000, 60000}}},
    {"clear and refill", {{Op::Insert, 0, 1000}, {Op::Clear, 0, 0}, {Op::Insert, 500, 700}}},
};
} // namespace

TEST(HashMap, OperationSequencesMatchUnorderedMap)
{
    for (const Sequence& seq : kSequences)
    {
        RunSequence<core::hash_map<SInt32, SInt32>>(seq);
        RunSequence<PlacedMap>(seq); // worst-case clustering of consecutive keys
    }
}

TEST(HashMap, RebuildRules)
{
    struct Case
    {
        const char* name;
        SInt32 insertUpTo; // keys [0, insertUpTo)
        SInt32 eraseUpTo;  // then erase keys [0, eraseUpTo)
        SInt32 newKey;     // then insert this key into a never-used bucket
        size_t bucketsBefore;
        size_t bucketsAfter;
        size_t freeAfter; // 2/3 of the buckets - live, minus the slot the new key took
    };
    const Case cases[] = {
        // 42 = 2/3 of 64 entries use up the counter; the 43rd insert doubles (42 >= 64/3).
        {"double", 42, 0, 42, 64, 128, 85 - 43},
        // 12 live of 64: between 1/6 and 1/3, rebuilt at the same size without the deleted markers.
        {"same size", 42, 30, 42, 64, 64, 42 - 13},
        // 10 live of 64 is below 1/6, but 64 is the floor.
        {"half but floor", 42, 32, 42, 64, 64, 42 - 11},
        // 15 live of 128 (<= 1/6): halved to 64.
        {"half", 85, 70, 85, 128, 64, 42 - 16},
        // 30 live of 128: same size.
        {"same size 128", 85, 55, 85, 128, 128, 85 - 31},
        // The thresholds themselves: 22 * 3 >= 64 doubles, 21 * 3 < 64 does not;
        // 21 * 6 <= 128 halves, 22 * 6 > 128 does not.
        {"double at a third", 42, 20, 42, 64, 128, 85 - 23},
        {"same just below a third", 42, 21, 42, 64, 64, 42 - 22},
        {"half at a sixth", 85, 64, 85, 128, 64, 42 - 22},
        {"same just above a sixth", 85, 63, 85, 128, 128, 85 - 23},
    };
    for (const Case& c : cases)
    {
        PlacedMap map;
        for (SInt32 k = 0; k < c.insertUpTo; ++k)
            map.insert(k, k);
        for (SInt32 k = 0; k < c.eraseUpTo; ++k)
            map.erase(k);
        ASSERT_EQ(map.bucket_count(), c.bucketsBefore) << c.name;
        ASSERT_EQ(map.free_slot_count(), 0u) << c.name;
        map.insert(c.newKey, 1);
        EXPECT_EQ(map.bucket_count(), c.bucketsAfter) << c.name;
        EXPECT_EQ(map.free_slot_count(), c.freeAfter) << c.name;
        EXPECT_EQ(map.size(), static_cast<size_t>(c.insertUpTo - c.eraseUpTo + 1)) << c.name;
        for (SInt32 k = c.eraseUpTo; k < c.insertUpTo; ++k)
            ASSERT_EQ(map.find(k)->second, k) << c.name;
    }
}

TEST(HashMap, DeletedBucketsAreReusedBeforeNeverUsedOnes)
{
    PlacedMap map;
    map.insert(0, 0);
    map.insert(1, 1);
    const size_t freeSlots = map.free_slot_count();
    map.erase(0);
    // Key 64 also starts at bucket 0: the deleted bucket there is taken, the counter stays.
    map.insert(64, 64);
    EXPECT_EQ(map.free_slot_count(), freeSlots);
    EXPECT_EQ(map.begin()->first, 64); // bucket order: bucket 0 first
    // Churn on one key never drains the counter, so it never rebuilds or allocates.
    const SInt64 allocations = GetMemoryLabelStats(kMemHashMap).allocationCount;
    for (int i = 0; i < 10000; ++i)
    {
        map.erase(64);
        map.insert(64, i);
    }
    EXPECT_EQ(map.free_slot_count(), freeSlots);
    EXPECT_EQ(GetMemoryLabelStats(kMemHashMap).allocationCount, allocations);
    EXPECT_EQ(map.find(64)->second, 9999);
}

TEST(HashMap, IterationIsInBucketOrder)
{
    PlacedMap map;
    for (SInt32 k : {40, 3, 17, 63, 0, 25})
        map.insert(k, -k);
    std::vector<SInt32> order;
    for (const auto& entry : map)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<SInt32>{0, 3, 17, 25, 40, 63}));
    // Erasing through the iterator returns the next entry in bucket order.
    auto it = map.find(17);
    it = map.erase(it);
    EXPECT_EQ(it->first, 25);

    // Erasing end() or an already erased entry is refused with an assert, the table unchanged.
    ScopedLogCapture capture;
    EXPECT_EQ(map.erase(map.end()), map.end());
    auto stale = map.find(25);
    map.erase(stale);
    EXPECT_EQ(map.erase(stale), map.end());
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(capture.Contains("isLive"));
    EXPECT_EQ(map.size(), 4u);
}

TEST(HashMap, EmptyTablesShareStorageAndAllocateNothing)
{
    const MemLabelId label = kMemPhysics2D;
    const MemoryLabelStats before = GetMemoryLabelStats(label);
    {
        core::hash_map<SInt32, double> map(label);
        PointerHashSet set(label);
        EXPECT_EQ(map.find(5), map.end());
        EXPECT_EQ(map.erase(5), 0u);
        EXPECT_EQ(map.begin(), map.end());
        EXPECT_FALSE(set.contains(&label));
        core::hash_map<SInt32, double> copy(map);
        core::hash_map<SInt32, double> moved(std::move(copy));
        moved.clear();
        EXPECT_EQ(map.bucket_count(), 0u);
        EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, before.allocationCount);

        map[7] = 1.5; // first insert: one block of 64 buckets under the table's label
        EXPECT_EQ(map.bucket_count(), 64u);
        EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, before.allocationCount + 1);
        map.clear(); // frees
        EXPECT_EQ(map.bucket_count(), 0u);
        EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, before.allocationCount);
        map[8] = 2.5;
    }
    EXPECT_EQ(GetMemoryLabelStats(label).allocatedBytes, before.allocatedBytes);
}

TEST(HashMap, HashesEqualToTheMarkersStayDistinct)
{
    // Every key hashes to a marker value; the stored words must not read as empty or deleted.
    struct MarkerHash
    {
        UInt32 operator()(SInt32 key) const { return (key & 1) ? 0xFFFFFFFFu : 0xFFFFFFFEu; }
    };
    core::hash_map<SInt32, SInt32, MarkerHash> map;
    for (SInt32 k = 0; k < 100; ++k)
        EXPECT_TRUE(map.insert(k, k + 1).second);
    EXPECT_EQ(map.size(), 100u);
    for (SInt32 k = 0; k < 100; k += 2)
        EXPECT_EQ(map.erase(k), 1u);
    size_t seen = 0;
    for (const auto& entry : map)
    {
        EXPECT_EQ(entry.first % 2, 1);
        EXPECT_EQ(entry.second, entry.first + 1);
        ++seen;
    }
    EXPECT_EQ(seen, 50u);
}

TEST(HashMap, ElementLifetimes)
{
    // Heap-owning keys and values through rebuilds, erases, overwrite and clear: ASan reports any
    // leak, double destruction or use of a moved bucket.
    core::hash_map<std::string, std::string, std::hash<std::string>> map;
    std::unordered_map<std::string, std::string> ref;
    for (int i = 0; i < 3000; ++i)
    {
        const std::string key = "key-that-lives-on-the-heap-" + std::to_string(i);
        map[key] = "value-that-lives-on-the-heap-" + std::to_string(i);
        ref[key] = map[key];
        if (i % 3 == 0)
        {
            const std::string old = "key-that-lives-on-the-heap-" + std::to_string(i / 2);
            EXPECT_EQ(map.erase(old), ref.erase(old));
        }
    }
    ExpectSameContents(map, ref, "strings");
    core::hash_map<std::string, std::string, std::hash<std::string>> copy = map;
    map.clear();
    ExpectSameContents(copy, ref, "strings copy");
}

TEST(HashMap, Faces)
{
    IntToIntHashMap ids;
    EXPECT_EQ(ids[42], 0); // insert-or-get: new values are 0
    ids[42] = 7;
    EXPECT_EQ(ids[42], 7);
    EXPECT_EQ(ids.get_memory_label(), kMemHashMap);

    IntHashMap<const char*> names;
    EXPECT_TRUE(names.insert(1, "one").second);
    EXPECT_FALSE(names.insert(1, "uno").second);
    EXPECT_STREQ(names.find(1)->second, "one");

    int objects[3];
    PointerHashSet pointers;
    for (int round = 0; round < 2; ++round)
        for (int& o : objects)
            EXPECT_EQ(pointers.insert(&o).second, round == 0);
    EXPECT_EQ(pointers.size(), 3u);
    EXPECT_TRUE(pointers.contains(&objects[1]));

    core::hash_set<UInt64> wide;
    wide.insert(0x100000000ull);
    wide.insert(0x1ull);
    EXPECT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide.erase(0x1ull), 1u);
    EXPECT_EQ(*wide.begin(), 0x100000000ull);
}
