// Codec edge cases: factory mapping and messages, LZ4 limits, LZMA streaming in pieces.
#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/VirtualFileSystem/Compression.h"

namespace
{
std::vector<UInt8> MakeCompressible(size_t size, UInt32 seed)
{
    std::vector<UInt8> data(size);
    UInt32 x = seed;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        data[i] = UInt8("abcdefgh"[(x >> 16) & 7] + ((i / 97) & 3));
    }
    return data;
}

std::vector<UInt8> LzmaPack(const std::vector<UInt8>& data)
{
    std::vector<UInt8> packed(GetLzmaMaxCompressedSize(data.size()));
    size_t size = packed.size();
    EXPECT_TRUE(CompressLzmaBlock(data.data(), data.size(), packed.data(), &size, 5));
    packed.resize(size);
    return packed;
}
} // namespace

TEST(Compression, FactoriesMapNumbersAndReportUnsupportedOnes)
{
    struct Case
    {
        int number;
        bool decompressor;
        int expectedType; // -1: null
        const char* message;
    };
    const Case cases[] = {
        {0, true, -1, nullptr},
        {1, true, kBlockCompressionLzma, nullptr},
        {2, true, kBlockCompressionLz4, nullptr},
        {3, true, kBlockCompressionLz4, nullptr},
        {4, true, -1, "Decompressing this format (4) is not supported on this platform."},
        {63, true, -1, "Decompressing this format (63) is not supported on this platform."},
        {0, false, -1, nullptr},
        {2, false, kBlockCompressionLz4, nullptr},
        {1, false, -1, "Compressing this format (1) is not supported on this platform."},
        {3, false, -1, "Compressing this format (3) is not supported on this platform."},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        int type = -1;
        if (c.decompressor)
        {
            IDecompressor* d = CreateDecompressor(c.number, kMemFile);
            if (d != nullptr)
                type = d->GetCompressionType();
            DeleteDecompressor(d, kMemFile);
        }
        else
        {
            ICompressor* d = CreateCompressor(c.number, kMemFile);
            if (d != nullptr)
                type = d->GetCompressionType();
            DeleteCompressor(d, kMemFile);
        }
        EXPECT_EQ(type, c.expectedType) << c.number;
        if (c.message == nullptr)
            EXPECT_EQ(capture.Count(), 0u) << c.number;
        else
        {
            ASSERT_EQ(capture.Count(), 1u) << c.number;
            EXPECT_EQ(capture.Records()[0].message, c.message);
        }
    }
}

TEST(Compression, Lz4RoundTripAndLimits)
{
    ICompressor* compressor = CreateCompressor(kBlockCompressionLz4, kMemFile);
    IDecompressor* decompressor = CreateDecompressor(kBlockCompressionLz4HC, kMemFile);
    const std::vector<UInt8> data = MakeCompressible(100000, 7);
    std::vector<UInt8> packed(compressor->GetMaxCompressedSize(data.size()));
    size_t packedSize = packed.size();
    ASSERT_TRUE(compressor->Compress(data.data(), data.size(), packed.data(), &packedSize, 0));
    EXPECT_LT(packedSize, data.size());

    std::vector<UInt8> out(data.size());
    size_t srcSize = packedSize;
    size_t outSize = out.size();
    ASSERT_TRUE(decompressor->Decompress(packed.data(), &srcSize, out.data(), &outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(srcSize, packedSize);
    EXPECT_EQ(out, data);

    // A too small output is an error, never an overrun.
    srcSize = packedSize;
    outSize = data.size() - 1;
    EXPECT_FALSE(decompressor->Decompress(packed.data(), &srcSize, out.data(), &outSize));

    // Sizes beyond what the library takes are refused before it is called (the buffers are tiny:
    // reaching the library would read far out of bounds).
    UInt8 tiny[4] = {};
    srcSize = 0x7FFFFFFF;
    outSize = sizeof(tiny);
    EXPECT_FALSE(decompressor->Decompress(tiny, &srcSize, tiny, &outSize));
    srcSize = sizeof(tiny);
    outSize = 0x7FFFFFFF;
    EXPECT_FALSE(decompressor->Decompress(tiny, &srcSize, tiny, &outSize));
    size_t dstSize = sizeof(tiny);
    EXPECT_FALSE(compressor->Compress(tiny, 0x7FFFFFFF, tiny, &dstSize, 0));

    // No streaming for LZ4.
    void* state = nullptr;
    EXPECT_FALSE(compressor->CreateStreamState(&state, 1));
    EXPECT_FALSE(decompressor->CreateStreamState(&state));
    DeleteCompressor(compressor, kMemFile);
    DeleteDecompressor(decompressor, kMemFile);
}

TEST(Compression, LzmaOneCallReportsConsumedBytesAndRejectsGarbage)
{
    IDecompressor* lzma = CreateDecompressor(kBlockCompressionLzma, kMemFile);
    const std::vector<UInt8> data = MakeCompressible(70000, 3);
    const std::vector<UInt8> packed = LzmaPack(data);
    std::vector<UInt8> out(data.size());
    size_t srcSize = packed.size();
    size_t outSize = out.size();
    ASSERT_TRUE(lzma->Decompress(packed.data(), &srcSize, out.data(), &outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(srcSize, packed.size());
    EXPECT_EQ(out, data);

    srcSize = 4;
    outSize = out.size();
    EXPECT_FALSE(lzma->Decompress(packed.data(), &srcSize, out.data(), &outSize));

    std::vector<UInt8> garbage = packed;
    garbage[0] = 0xFF; // lc/lp/pb out of range
    srcSize = garbage.size();
    outSize = out.size();
    EXPECT_FALSE(lzma->Decompress(garbage.data(), &srcSize, out.data(), &outSize));
    DeleteDecompressor(lzma, kMemFile);
}

TEST(Compression, LzmaStreamingStartsWithPropertiesAndDecodesInPieces)
{
    IDecompressor* lzma = CreateDecompressor(kBlockCompressionLzma, kMemFile);
    const std::vector<UInt8> data = MakeCompressible(200000, 11);
    const std::vector<UInt8> packed = LzmaPack(data);

    void* state = nullptr;
    ASSERT_TRUE(lzma->CreateStreamState(&state));
    UInt8 out[64];
    size_t srcSize = 4;
    size_t outSize = sizeof(out);
    EXPECT_FALSE(lzma->DecompressStream(state, packed.data(), &srcSize, out, &outSize, false));

    srcSize = 5;
    outSize = sizeof(out);
    ASSERT_TRUE(lzma->DecompressStream(state, packed.data(), &srcSize, out, &outSize, false));
    EXPECT_EQ(srcSize, 5u);
    EXPECT_EQ(outSize, 0u);

    // Feed the rest in uneven input pieces into uneven output windows.
    std::vector<UInt8> result;
    size_t inPos = 5;
    std::vector<UInt8> window(3001);
    size_t step = 1;
    while (result.size() < data.size())
    {
        size_t in = packed.size() - inPos;
        if (in > step * 97)
            in = step * 97;
        size_t produced = window.size();
        if (produced > data.size() - result.size())
            produced = data.size() - result.size();
        const bool finish = inPos + in == packed.size() && result.size() + produced == data.size();
        ASSERT_TRUE(
            lzma->DecompressStream(state, packed.data() + inPos, &in, window.data(), &produced, finish));
        inPos += in;
        result.insert(result.end(), window.begin(), window.begin() + produced);
        ASSERT_TRUE(in != 0 || produced != 0) << "no progress at " << result.size();
        step = step % 13 + 1;
    }
    EXPECT_EQ(result, data);

    // A stream state can be reset for a new stream and is then released cleanly.
    ASSERT_TRUE(lzma->CreateStreamState(&state));
    srcSize = 5;
    outSize = 0;
    EXPECT_TRUE(lzma->DecompressStream(state, packed.data(), &srcSize, out, &outSize, false));
    lzma->ReleaseStreamState(state);
    EXPECT_FALSE(lzma->DecompressStream(nullptr, packed.data(), &srcSize, out, &outSize, false));
    DeleteDecompressor(lzma, kMemFile);
}

TEST(Compression, LzmaStreamRefusesHugeDictionary)
{
    IDecompressor* lzma = CreateDecompressor(kBlockCompressionLzma, kMemFile);
    // lc=3 lp=0 pb=2 with a 2 GiB dictionary: a streamed decoder would allocate all of it.
    const UInt8 props[5] = {0x5D, 0x00, 0x00, 0x00, 0x80};
    void* state = nullptr;
    ASSERT_TRUE(lzma->CreateStreamState(&state));
    UInt8 out[16];
    size_t srcSize = 5;
    size_t outSize = sizeof(out);
    EXPECT_FALSE(lzma->DecompressStream(state, props, &srcSize, out, &outSize, false));
    lzma->ReleaseStreamState(state);
    DeleteDecompressor(lzma, kMemFile);
}
