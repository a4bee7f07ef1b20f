// dynamic_bitset: resize with a fill value across word boundaries (bits past the size must not leak
// into later growth or the count), against std::vector<bool>.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/Core/Containers/dynamic_bitset.h"
#include "Runtime/Core/Logging/LogCapture.h"

TEST(DynamicBitset, ResizeAndSetMatchVectorBool)
{
    struct Step
    {
        size_t size;
        bool value;
    };
    const Step steps[] = {{5, true},  {3, false},  {70, false}, {64, true}, {130, true},
                          {1, false}, {129, true}, {0, true},   {65, true}, {200, false}};
    dynamic_bitset bits;
    std::vector<bool> ref;
    std::mt19937 rng(7);
    for (const Step& s : steps)
    {
        bits.resize(s.size, s.value);
        ref.resize(s.size, s.value);
        // Flip a few bits so the next shrink/grow has mixed content to keep or drop.
        for (int i = 0; i < 3 && !ref.empty(); ++i)
        {
            const size_t at = rng() % ref.size();
            bits.set(at, !ref[at]);
            ref[at] = !ref[at];
        }
        ASSERT_EQ(bits.size(), ref.size());
        size_t expectedCount = 0;
        for (size_t i = 0; i < ref.size(); ++i)
        {
            ASSERT_EQ(bits.test(i), ref[i]) << "size " << s.size << " bit " << i;
            expectedCount += ref[i];
        }
        EXPECT_EQ(bits.count(), expectedCount) << "size " << s.size;
    }
    bits.set_all(true);
    EXPECT_EQ(bits.count(), bits.size());
    bits.set_all(false);
    EXPECT_FALSE(bits.any());
}

TEST(DynamicBitset, OutOfRangeBitAssertsAndChangesNothing)
{
    dynamic_bitset bits(10, false);
    ScopedLogCapture capture;
    bits.set(10);
    EXPECT_TRUE(capture.Contains("index < m_Size"));
    EXPECT_FALSE(bits.test(12));
    EXPECT_EQ(capture.Count(), 2u);
    bits.resize(64, false);
    EXPECT_EQ(bits.count(), 0u); // the refused write left no stray bit
}
