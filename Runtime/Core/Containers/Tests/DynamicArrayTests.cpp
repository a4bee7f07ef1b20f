// dynamic_array: random operation sequences checked against std::vector (plain and non-trivial
// elements, with a live-object count to catch leaks and double destruction), the growth policies,
// borrowed storage, aliasing arguments, zero fill, labels and the out-of-range assert.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
// Counts live instances; the heap string makes moved-from and copied states visible.
struct Tracked
{
    static int s_live;
    std::string text;

    Tracked() : text("default-value-long-enough-for-heap") { ++s_live; }
    Tracked(int v) : text("value-" + std::to_string(v) + "-long-enough-for-the-heap") { ++s_live; }
    Tracked(const Tracked& o) : text(o.text) { ++s_live; }
    Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++s_live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --s_live; }
    bool operator==(const Tracked& o) const { return text == o.text; }
};
int Tracked::s_live = 0;

template <typename T>
void ExpectSame(const dynamic_array<T>& a, const std::vector<T>& v, int step)
{
    ASSERT_EQ(a.size(), v.size()) << "step " << step;
    ASSERT_LE(a.size(), a.capacity()) << "step " << step;
    for (size_t i = 0; i < v.size(); ++i)
        ASSERT_TRUE(a[i] == v[i]) << "step " << step << " index " << i;
}

// One random operation applied to both containers.
template <typename T>
void RunRandomOperations(unsigned seed, int steps)
{
    std::mt19937 rng(seed);
    dynamic_array<T> a(kMemTempAlloc);
    std::vector<T> v;
    for (int step = 0; step < steps; ++step)
    {
        const int value = static_cast<int>(rng() % 1000);
        const size_t n = v.size();
        switch (rng() % 10)
        {
        case 0:
        case 1:
            a.push_back(T(value));
            v.push_back(T(value));
            break;
        case 2:
            if (n)
            {
                a.pop_back();
                v.pop_back();
            }
            break;
        case 3:
        {
            const size_t at = rng() % (n + 1);
            a.insert(a.begin() + at, T(value));
            v.insert(v.begin() + at, T(value));
            break;
        }
        case 4:
            if (n)
            {
                const size_t from = rng() % n;
                const size_t to = from + rng() % (n - from + 1);
                a.erase(a.begin() + from, a.begin() + to);
                v.erase(v.begin() + from, v.begin() + to);
            }
            break;
        case 5:
            if (n)
            {
                const size_t at = rng() % n;
                a.erase_swap_back(a.begin() + at);
                v[at] = v.back();
                v.pop_back();
            }
            break;
        case 6:
        {
            const size_t size = rng() % 40;
            a.resize(size);
            v.resize(size);
            break;
        }
        case 7:
        {
            // Insert a range taken from the array itself.
            const size_t at = rng() % (n + 1);
            const size_t from = n ? rng() % n : 0;
            const size_t to = n ? from + rng() % (n - from + 1) : 0;
            const std::vector<T> piece(v.begin() + from, v.begin() + to);
            a.insert(a.begin() + at, a.begin() + from, a.begin() + to);
            v.insert(v.begin() + at, piece.begin(), piece.end());
            break;
        }
        case 8:
            if (rng() % 4 == 0)
            {
                a.clear();
                v.clear();
            }
            else
            {
                a.set_capacity(n / 2);
                v.resize(n / 2);
            }
            break;
        case 9:
        {
            dynamic_array<T> copy(a, kMemDynamicArray);
            a = std::move(copy);
            break;
        }
        }
        ExpectSame(a, v, step);
    }
}
} // namespace

TEST(DynamicArray, RandomOperationsMatchStdVector)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        RunRandomOperations<int>(seed, 600);
        RunRandomOperations<Tracked>(seed, 600);
        EXPECT_EQ(Tracked::s_live, 0) << "seed " << seed;
    }
}

TEST(DynamicArray, GrowthPolicies)
{
    // push_back doubles, 1 when empty.
    dynamic_array<int> a;
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));

    struct ReserveCase
    {
        size_t start;
        size_t requested;
        bool exact;
        size_t expected;
    };
    const ReserveCase cases[] = {
        {0, 5, false, 5}, {4, 5, false, 8}, {4, 5, true, 5},  {4, 9, false, 9},
        {8, 3, false, 8}, {8, 3, true, 8},  {0, 0, false, 0}, {10, 20, false, 20},
    };
    for (const ReserveCase& c : cases)
    {
        dynamic_array<int> b;
        b.set_capacity(c.start);
        for (size_t i = 0; i < c.start; ++i)
            b.push_back(static_cast<int>(i) * 3);
        DynamicArrayReserve(b.GetData(), c.requested, c.exact, sizeof(int), alignof(int));
        EXPECT_EQ(b.capacity(), c.expected) << c.start << " -> " << c.requested << (c.exact ? " exact" : "");
        ASSERT_EQ(b.size(), c.start);
        for (size_t i = 0; i < c.start; ++i)
            EXPECT_EQ(b[i], static_cast<int>(i) * 3);
    }

    // Set-capacity is exact in both directions and cuts the size.
    dynamic_array<int> c{1, 2, 3, 4, 5};
    DynamicArraySetCapacity(c.GetData(), 12, sizeof(int), alignof(int));
    EXPECT_EQ(c.capacity(), 12u);
    DynamicArraySetCapacity(c.GetData(), 3, sizeof(int), alignof(int));
    EXPECT_EQ(c.capacity(), 3u);
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(c[2], 3);
    DynamicArrayGrow(c.GetData(), sizeof(int), alignof(int));
    EXPECT_EQ(c.capacity(), 6u);
    EXPECT_EQ(c[0], 1);
}

TEST(DynamicArray, BorrowedStorageIsCopiedNeverFreed)
{
    // Foreign storage on the stack: freeing it or growing in place would crash or corrupt it.
    int foreign[4] = {10, 20, 30, 40};
    const SInt64 before = GetMemoryLabelStats(kMemDynamicArray).allocationCount;
    {
        dynamic_array<int> a;
        a.assign_external(foreign, 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 4u);
        a[1] = 21; // in place: the owner sees it
        EXPECT_EQ(foreign[1], 21);
        a.push_back(50); // growth copies into an owned buffer
        EXPECT_TRUE(a.owns_data());
        EXPECT_EQ(a.size(), 5u);
        EXPECT_EQ(a[0], 10);
        EXPECT_EQ(a[1], 21);
        EXPECT_EQ(a[4], 50);
        a[0] = 99;
        EXPECT_EQ(foreign[0], 10);
        EXPECT_EQ(GetMemoryLabelStats(kMemDynamicArray).allocationCount, before + 1);
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemDynamicArray).allocationCount, before);

    // Every untyped capacity function leaves the foreign buffer alone.
    using CapacityFn = void (*)(DynamicArrayData&);
    const CapacityFn functions[] = {
        [](DynamicArrayData& d) { DynamicArrayGrow(d, sizeof(int), alignof(int)); },
        [](DynamicArrayData& d) { DynamicArrayReserve(d, 6, true, sizeof(int), alignof(int)); },
        [](DynamicArrayData& d) { DynamicArraySetCapacity(d, 4, sizeof(int), alignof(int)); },
        [](DynamicArrayData& d) { DynamicArraySetCapacity(d, 2, sizeof(int), alignof(int)); },
    };
    for (CapacityFn fn : functions)
    {
        int storage[4] = {1, 2, 3, 4};
        dynamic_array<int> b;
        b.assign_external(storage, 4);
        fn(b.GetData());
        EXPECT_TRUE(b.owns_data());
        ASSERT_GE(b.size(), 2u);
        EXPECT_NE(b.data(), storage);
        EXPECT_EQ(b[0], 1);
        EXPECT_EQ(b[1], 2);
    }
    // A borrowed array destroyed without growing frees nothing.
    {
        dynamic_array<int> c;
        c.assign_external(foreign, 4);
        c.clear();
        c.free_storage();
        EXPECT_EQ(c.data(), nullptr);
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemDynamicArray).allocationCount, before);
}

TEST(DynamicArray, ArgumentsAliasingTheArray)
{
    dynamic_array<Tracked> a;
    a.push_back(Tracked(7));
    ASSERT_EQ(a.capacity(), 1u);
    a.push_back(a[0]); // full: the argument lives in the buffer being replaced
    a.emplace_back(a[1]);
    a.insert(a.begin(), 2, a[2]);
    ASSERT_EQ(a.size(), 5u);
    for (const Tracked& t : a)
        EXPECT_EQ(t, Tracked(7));

    dynamic_array<int> b{1, 2, 3, 4, 5};
    b.assign(b.begin() + 1, b.begin() + 4);
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{2, 3, 4}));
    b.resize(6, b[0]);
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{2, 3, 4, 2, 2, 2}));
    a.clear();
    EXPECT_EQ(Tracked::s_live, 0);
}

TEST(DynamicArray, ResizeZeroFillsReusedStorage)
{
    dynamic_array<UInt32> a;
    a.resize(64, 0xDEADBEEFu);
    a.resize(0);
    a.resize(64); // same buffer, old bytes underneath
    for (UInt32 v : a)
        ASSERT_EQ(v, 0u);
    EXPECT_EQ(a.capacity(), 64u);

    // A plain-data type with its own default constructor is constructed, not zeroed.
    struct Identity
    {
        float x = 0, y = 0, z = 0, w = 1;
    };
    dynamic_array<Identity> rotations;
    rotations.resize(3);
    EXPECT_EQ(rotations[2].w, 1.0f);

    // The uninitialised form only sizes; it must still keep existing elements.
    a[3] = 5;
    a.resize_uninitialized(200);
    EXPECT_EQ(a.size(), 200u);
    EXPECT_EQ(a[3], 5u);
}

TEST(DynamicArray, LabelsAndFreeing)
{
    const MemLabelId label = kMemPhysics2D;
    const MemoryLabelStats before = GetMemoryLabelStats(label);
    {
        dynamic_array<double> a(label);
        EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, before.allocationCount); // nothing yet
        a.resize(100);
        EXPECT_EQ(GetMemoryLabelStats(label).allocatedBytes,
                  before.allocatedBytes + 100 * SInt64(sizeof(double)));
        a.clear();
        EXPECT_EQ(a.capacity(), 100u); // clear keeps the buffer
        dynamic_array<double> temp(a, kMemTempAlloc);
        EXPECT_EQ(temp.get_memory_label(), kMemTempAlloc);
        dynamic_array<double> copy(a);
        EXPECT_EQ(copy.get_memory_label(), label);
        a.free_storage();
        EXPECT_EQ(a.capacity(), 0u);
    }
    EXPECT_EQ(GetMemoryLabelStats(label).allocatedBytes, before.allocatedBytes);
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, before.allocationCount);
}

TEST(DynamicArray, ByteRangeAppend)
{
    dynamic_array<UInt8> bytes;
    const char* parts[] = {"abc", "", "defgh", "ij"};
    std::string expected;
    for (const char* p : parts)
    {
        const UInt8* first = reinterpret_cast<const UInt8*>(p);
        bytes.insert(bytes.end(), first, first + std::strlen(p));
        expected += p;
    }
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(DynamicArray, OutOfRangeIndexAsserts)
{
    dynamic_array<int> a;
    a.reserve(4);
    a.push_back(1);
    ScopedLogCapture capture;
    (void)a[1]; // inside the buffer, outside the size
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(capture.Contains("index < m_size"));
    capture.Clear();
    a.erase_swap_back(a.begin() + 3);
    EXPECT_TRUE(capture.Contains("index < m_size"));
    EXPECT_EQ(a.size(), 1u);
}

TEST(DynamicArrayDeathTest, ImpossibleSizeIsFatal)
{
    dynamic_array<UInt64> a;
    EXPECT_DEATH(a.reserve(~size_t(0) / 4), "");
}
