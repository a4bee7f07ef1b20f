// ThreadedStreamBuffer: alignment and wrap decisions mirrored by the reader, randomised
// producer/consumer round trips around half the ring and the whole ring, streaming in odd pieces,
// blocking with the wait hooks, growable and read-only streams and their error paths.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Tests/ThreadTestUtils.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

namespace
{
// Each side has one thread, so plain state per side; the atomics let the test thread watch.
std::atomic<int> s_producerBlocks{0}, s_consumerBlocks{0};
std::atomic<bool> s_producerBlocked{false}, s_consumerBlocked{false};
std::atomic<bool> s_hookPairBroken{false};

void StreamTests_ProducerHook(bool blocking)
{
    if (s_producerBlocked.exchange(blocking) == blocking)
        s_hookPairBroken = true;
    if (blocking)
        s_producerBlocks.fetch_add(1);
}

void StreamTests_ConsumerHook(bool blocking)
{
    if (s_consumerBlocked.exchange(blocking) == blocking)
        s_hookPairBroken = true;
    if (blocking)
        s_consumerBlocks.fetch_add(1);
}

void StreamTests_ResetHooks()
{
    s_producerBlocks = 0;
    s_consumerBlocks = 0;
    s_producerBlocked = false;
    s_consumerBlocked = false;
    s_hookPairBroken = false;
}

UInt8 StreamTests_Byte(UInt32 item, UInt32 offset)
{
    return UInt8(item * 131u + offset * 7u + 1u);
}

// One step of the scripted traffic both sides replay from the same seed.
struct StreamStep
{
    bool streaming;
    UInt32 size;
    UInt32 alignment;
    UInt32 piece;
};

std::vector<StreamStep> StreamTests_MakeScript(UInt32 ringSize, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    const UInt32 half = ringSize / 2;
    // Sizes cluster around the interesting boundaries: tiny, half the ring, the whole ring.
    const UInt32 anchors[] = {
        1, 3, half - 1, half, 64, ringSize - 1, ringSize, ringSize + 5, 3 * ringSize + 17};
    const UInt32 alignments[] = {1, 2, 4, 8, 16, 64};
    std::vector<StreamStep> script;
    for (int i = 0; i < count; ++i)
    {
        StreamStep step;
        step.alignment = alignments[rng() % 6];
        const UInt32 anchor = anchors[rng() % 9];
        const UInt32 jitter = rng() % 9;
        UInt32 size = anchor + jitter >= 4 ? anchor + jitter - 4 : 0;
        step.streaming = size > half || rng() % 4 == 0;
        if (!step.streaming && size > half)
            size = half;
        step.size = size;
        step.piece = 1 + rng() % (ringSize / 3); // odd pieces, clamped to half by the stream
        script.push_back(step);
    }
    return script;
}

void StreamTests_Produce(ThreadedStreamBuffer& stream, const std::vector<StreamStep>& script)
{
    std::vector<UInt8> bytes;
    for (UInt32 item = 0; item < script.size(); ++item)
    {
        const StreamStep& step = script[item];
        bytes.resize(step.size);
        for (UInt32 i = 0; i < step.size; ++i)
            bytes[i] = StreamTests_Byte(item, i);
        if (step.streaming)
        {
            stream.WriteStreamingData(bytes.data(), step.size, false, step.alignment, step.piece);
        }
        else
        {
            void* p = stream.GetWriteDataPointer(step.size, step.alignment);
            ASSERT_NE(p, nullptr);
            if (step.size != 0)
                std::memcpy(p, bytes.data(), step.size);
            if (item % 3 == 0)
                stream.WriteSubmitData();
        }
    }
    stream.WriteSubmitData();
}

// Returns the number of items whose bytes or alignment were wrong.
int StreamTests_Consume(ThreadedStreamBuffer& stream, const std::vector<StreamStep>& script)
{
    int bad = 0;
    std::vector<UInt8> bytes;
    for (UInt32 item = 0; item < script.size(); ++item)
    {
        const StreamStep& step = script[item];
        bytes.assign(step.size + 8, 0xEE);
        if (step.streaming)
        {
            // Every fifth streamed block is skipped without a destination.
            const bool skip = item % 5 == 0;
            const UInt32 got = stream.ReadStreamingData(skip ? nullptr : bytes.data(), step.size, false,
                                                        step.alignment, step.piece);
            if (got != step.size)
                ++bad;
            if (!skip)
            {
                for (UInt32 i = 0; i < step.size; ++i)
                    bad += bytes[i] != StreamTests_Byte(item, i) ? 1 : 0;
            }
            bad += bytes[step.size] != 0xEE ? 1 : 0; // nothing written past the caller's buffer
        }
        else
        {
            const UInt8* p = static_cast<const UInt8*>(stream.GetReadDataPointer(step.size, step.alignment));
            if (p == nullptr || reinterpret_cast<uintptr_t>(p) % step.alignment != 0)
            {
                ++bad;
                continue;
            }
            for (UInt32 i = 0; i < step.size; ++i)
                bad += p[i] != StreamTests_Byte(item, i) ? 1 : 0;
            stream.ReadReleaseData();
        }
    }
    return bad;
}
} // namespace

TEST(ThreadedStreamBuffer, RandomisedRoundTripsAroundRingSizes)
{
    const UInt32 ringSizes[] = {256, 1024, 4096};
    for (UInt32 ringSize : ringSizes)
    {
        for (unsigned seed = 1; seed <= 3; ++seed)
        {
            SCOPED_TRACE(testing::Message() << "ring " << ringSize << " seed " << seed);
            StreamTests_ResetHooks();
            ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, ringSize, kMemThread);
            stream.SetProducerWaitHook(&StreamTests_ProducerHook);
            stream.SetConsumerWaitHook(&StreamTests_ConsumerHook);
            const std::vector<StreamStep> script =
                StreamTests_MakeScript(ringSize, 600, seed * 7919u + ringSize);
            int bad = -1;
            std::thread consumer([&] { bad = StreamTests_Consume(stream, script); });
            StreamTests_Produce(stream, script);
            consumer.join();
            EXPECT_EQ(bad, 0);
            EXPECT_FALSE(s_hookPairBroken.load());
            EXPECT_FALSE(s_producerBlocked.load());
            EXPECT_FALSE(s_consumerBlocked.load());
        }
    }
}

TEST(ThreadedStreamBuffer, ReaderMirrorsAlignmentPaddingAndWrap)
{
    // Single-threaded: the producer never has to wait as long as the reader keeps up.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256, kMemThread);
    EXPECT_EQ(stream.GetBufferSize(), 256u);
    const char* base = static_cast<const char*>(stream.GetBuffer());
    struct Item
    {
        UInt32 size, alignment, expectedOffset;
    };
    // 100 bytes at 0; 16-aligned 20 at 112; a 128-byte item does not fit behind 132: wraps to 0.
    const Item items[] = {{100, 4, 0}, {20, 16, 112}, {128, 8, 0}, {3, 1, 128}, {1, 64, 192}, {64, 64, 0}};
    for (const Item& item : items)
    {
        SCOPED_TRACE(item.expectedOffset);
        char* w = static_cast<char*>(stream.GetWriteDataPointer(item.size, item.alignment));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w - base, std::ptrdiff_t(item.expectedOffset));
        std::memset(w, int(item.size), item.size);
        stream.WriteSubmitData();
        const char* r = static_cast<const char*>(stream.GetReadDataPointer(item.size, item.alignment));
        EXPECT_EQ(r, w);
        EXPECT_EQ(r[item.size - 1], char(item.size));
        stream.ReadReleaseData();
    }
}

// Moves both sides of an empty stream to byte offset `to` with 1-aligned items of at most 100 bytes.
void StreamTests_AdvanceTo(ThreadedStreamBuffer& stream, UInt32 to)
{
    for (UInt32 left = to; left != 0;)
    {
        const UInt32 chunk = left < 100 ? left : 100;
        stream.GetWriteDataPointer(chunk, 1);
        stream.WriteSubmitData();
        stream.GetReadDataPointer(chunk, 1);
        stream.ReadReleaseData();
        left -= chunk;
    }
}

TEST(ThreadedStreamBuffer, AU32AndTheNextItemLandWhereTwoReservationsPutThem)
{
    struct Case
    {
        ThreadedStreamBuffer::Mode mode;
        UInt32 bufferSize, start, size, alignment, expectedWord, expectedItem;
    };
    const Case cases[] = {
        {ThreadedStreamBuffer::kModeRing, 256, 0, 16, 4, 0, 4},
        {ThreadedStreamBuffer::kModeRing, 256, 0, 8, 8, 0, 8},       // 4 pad bytes skipped
        {ThreadedStreamBuffer::kModeRing, 256, 236, 16, 4, 236, 240}, // ends exactly at the ring end
        {ThreadedStreamBuffer::kModeRing, 256, 240, 16, 4, 240, 0},   // the item alone wraps
        {ThreadedStreamBuffer::kModeRing, 256, 252, 8, 8, 252, 0},
        {ThreadedStreamBuffer::kModeRing, 256, 253, 16, 4, 0, 4},     // the word itself wraps
        {ThreadedStreamBuffer::kModeGrowable, 4096, 4086, 16, 8, 4088, 4096}, // grows for the item
    };
    for (const Case& c : cases)
    {
        for (int together = 0; together < 2; ++together)
        {
            SCOPED_TRACE(testing::Message() << "start " << c.start << (together ? " in one step" : " in two"));
            ThreadedStreamBuffer stream(c.mode, c.bufferSize, kMemThread);
            StreamTests_AdvanceTo(stream, c.start);
            char* item = nullptr;
            if (together)
            {
                item = static_cast<char*>(stream.WriteUInt32AndGetDataPointer(0xC0FFEEu, c.size, c.alignment));
            }
            else
            {
                stream.WriteValueType<UInt32>(0xC0FFEEu, 4);
                item = static_cast<char*>(stream.GetWriteDataPointer(c.size, c.alignment));
            }
            ASSERT_NE(item, nullptr);
            const char* base = static_cast<const char*>(stream.GetBuffer()); // after any growth
            EXPECT_EQ(item - base, std::ptrdiff_t(c.expectedItem));
            std::memset(item, 0x5A, c.size);
            stream.WriteSubmitData();
            UInt32 word = 0;
            std::memcpy(&word, base + c.expectedWord, 4);
            EXPECT_EQ(word, 0xC0FFEEu);
            const UInt32* readWord = stream.ReadValueType<UInt32>(4);
            ASSERT_NE(readWord, nullptr);
            EXPECT_EQ(*readWord, 0xC0FFEEu);
            EXPECT_EQ(stream.GetReadDataPointer(c.size, c.alignment), item);
        }
    }

    alignas(64) UInt32 words[4] = {1, 2, 3, 4};
    ThreadedStreamBuffer readOnly(words, sizeof(words));
    ScopedLogCapture capture;
    EXPECT_EQ(readOnly.WriteUInt32AndGetDataPointer(7, 4, 4), nullptr);
    EXPECT_TRUE(capture.Contains("Assertion failed"));
    EXPECT_EQ(words[0], 1u);
}

TEST(ThreadedStreamBuffer, BlockedSidesWakeAndCallHooksInPairs)
{
    StreamTests_ResetHooks();
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256, kMemThread);
    stream.SetProducerWaitHook(&StreamTests_ProducerHook);
    stream.SetConsumerWaitHook(&StreamTests_ConsumerHook);

    // The consumer blocks on an empty stream until the producer submits.
    UInt32 value = 0;
    std::thread consumer([&] { value = *stream.ReadValueType<UInt32>(); });
    ASSERT_TRUE(ThreadTests_WaitUntil([] { return s_consumerBlocked.load(); }));
    stream.WriteValueType<UInt32>(0xC0FFEEu);
    stream.WriteSubmitData();
    consumer.join();
    EXPECT_EQ(value, 0xC0FFEEu);
    EXPECT_EQ(s_consumerBlocks.load(), 1);
    EXPECT_FALSE(s_consumerBlocked.load());

    // The producer blocks on a full ring (nothing released) and, before blocking, submits what it
    // wrote so a waiting consumer could drain it.
    std::thread producer(
        [&]
        {
            for (UInt32 i = 0; i < 64; ++i) // 4 bytes were never released: the 64th item has to wait
                stream.WriteValueType<UInt32>(i + 1);
            stream.WriteSubmitData();
        });
    ASSERT_TRUE(ThreadTests_WaitUntil([] { return s_producerBlocked.load(); }));
    int bad = 0;
    for (UInt32 i = 0; i < 64; ++i)
    {
        bad += *stream.ReadValueType<UInt32>() != i + 1 ? 1 : 0;
        stream.ReadReleaseData();
    }
    producer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GE(s_producerBlocks.load(), 1);
    EXPECT_FALSE(s_producerBlocked.load());
    EXPECT_FALSE(s_hookPairBroken.load());
}

// A consumer that copies items out and never releases by itself still lets a producer that has
// filled the ring go on: it hands its reads back before it blocks.
TEST(ThreadedStreamBuffer, ConsumerReleasingBeforeWaitNeverStallsTheProducer)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256, kMemThread);
    stream.SetConsumerReleasesBeforeWait(true);
    const UInt32 kCount = 5000; // many laps of the ring
    std::thread producer(
        [&]
        {
            for (UInt32 i = 0; i < kCount; ++i)
            {
                stream.WriteValueType<UInt64>(UInt64(i) * 3u, 8);
                if (i % 7 == 0)
                    stream.WriteSubmitData();
            }
            stream.WriteSubmitData();
        });
    UInt32 bad = 0;
    for (UInt32 i = 0; i < kCount; ++i)
        bad += *stream.ReadValueType<UInt64>(8) != UInt64(i) * 3u ? 1u : 0u;
    producer.join();
    EXPECT_EQ(bad, 0u);
}

TEST(ThreadedStreamBuffer, OversizeInPlaceItemIsRefused)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256, kMemThread);
    ScopedLogCapture capture;
    EXPECT_EQ(stream.GetWriteDataPointer(129, 4), nullptr);
    EXPECT_EQ(stream.GetWriteDataPointer(8, 3), nullptr); // not a power of two
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(capture.Contains("Assertion failed"));
    EXPECT_NE(stream.GetWriteDataPointer(128, 4), nullptr);
}

TEST(ThreadedStreamBuffer, GrowableKeepsDataAcrossGrowthAndRewinds)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemGfxThread);
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 100, kMemGfxThread);
        EXPECT_EQ(stream.GetBufferSize(), 4096u); // at least 4096
        EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 64, 0u);
        for (UInt32 i = 0; i < 1500; ++i) // 6000 bytes: one growth to max(2 * 4096, 6000)
            stream.WriteValueType<UInt32>(i * 3);
        EXPECT_EQ(stream.GetBufferSize(), 8192u);
        EXPECT_EQ(stream.GetRecordedSize(), 6000u);
        void* big = stream.GetWriteDataPointer(20000, 64); // requested end beats doubling
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(stream.GetBufferSize(), 26048u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 64, 0u);
        std::memset(big, 0x5A, 20000);
        stream.WriteSubmitData();
        int bad = 0;
        for (UInt32 i = 0; i < 1500; ++i)
            bad += *stream.ReadValueType<UInt32>() != i * 3 ? 1 : 0;
        EXPECT_EQ(bad, 0);
        const UInt8* bigRead = static_cast<const UInt8*>(stream.GetReadDataPointer(20000, 64));
        ASSERT_NE(bigRead, nullptr);
        EXPECT_EQ(bigRead[19999], 0x5A);
        {
            ScopedLogCapture capture;
            EXPECT_EQ(stream.ReadValueType<UInt32>(), nullptr); // past the recorded data
            EXPECT_EQ(stream.ReadValueType<UInt32>(), nullptr);
            EXPECT_EQ(capture.Count(), 1u); // logged once
            EXPECT_TRUE(capture.Contains("passes the"));
        }
        stream.Rewind();
        EXPECT_EQ(stream.GetRecordedSize(), 0u);
        stream.WriteValueType<UInt32>(77);
        stream.WriteSubmitData();
        EXPECT_EQ(*stream.ReadValueType<UInt32>(), 77u);
        EXPECT_GT(GetMemoryLabelStats(kMemGfxThread).allocatedBytes, before.allocatedBytes);
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemGfxThread).allocatedBytes, before.allocatedBytes);
}

TEST(ThreadedStreamBuffer, ReadOnlyOverCallerBuffer)
{
    alignas(64) UInt32 words[4] = {1, 2, 3, 4};
    const MemoryLabelStats before = GetMemoryLabelStats(kMemThread);
    {
        ThreadedStreamBuffer stream(words, sizeof(words));
        EXPECT_EQ(stream.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
        EXPECT_EQ(*stream.ReadValueType<UInt32>(), 1u);
        EXPECT_EQ(stream.GetReadDataPointer(8, 8), &words[2]); // padding skips words[1]
        ScopedLogCapture capture;
        EXPECT_EQ(stream.ReadValueType<UInt32>(), nullptr);
        EXPECT_TRUE(capture.Contains("passes the 16 bytes"));
        EXPECT_EQ(stream.GetWriteDataPointer(4, 4), nullptr);
    }
    EXPECT_EQ(words[3], 4u); // never written, never freed
    EXPECT_EQ(GetMemoryLabelStats(kMemThread).allocationCount, before.allocationCount);
}

TEST(ThreadedStreamBuffer, StreamingPiecesUseTheGivenAlignmentAndSize)
{
    // Growable: the layout is visible. 10 bytes in pieces of 3 at alignment 8:
    // size u32 at 0, pieces at 8, 16, 24, 32 (3, 3, 3, 1 bytes each padded to 8).
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    const char text[] = "0123456789";
    stream.WriteStreamingData(text, 10, false, 8, 3);
    EXPECT_EQ(stream.GetRecordedSize(), 40u);
    const char* buffer = static_cast<const char*>(stream.GetBuffer());
    EXPECT_EQ(*reinterpret_cast<const UInt32*>(buffer), 10u);
    EXPECT_EQ(std::memcmp(buffer + 8, "012", 3), 0);
    EXPECT_EQ(std::memcmp(buffer + 32, "9", 1), 0);
    EXPECT_EQ(buffer[33], 0); // padding is zeroed

    // Alignment below 5 means 4: the same data at alignment 1 lays pieces at 4, 8, 12, 16.
    ThreadedStreamBuffer small(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    small.WriteStreamingData(text, 10, false, 1, 3);
    EXPECT_EQ(small.GetRecordedSize(), 20u);
    char out[10] = {};
    EXPECT_EQ(small.ReadStreamingData(out, 10, false, 1, 3), 10u);
    EXPECT_EQ(std::memcmp(out, text, 10), 0);
}
