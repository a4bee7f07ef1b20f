// LZ4 and LZMA codecs behind the archive compression interfaces. LZ4 comes from the system's lz4
// library; LZMA from the LZMA SDK sources, reached through the C shim because the SDK's typedefs
// collide with the engine's.
#include "Runtime/VirtualFileSystem/Compression.h"

#include <lz4.h>
#include <lz4hc.h>
#include <string.h>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/VirtualFileSystem/Internal/Lzma/LzmaSdkShim.h"

namespace
{
void* LzmaAllocFromFileLabel(void*, size_t size)
{
    return AllocateMemory(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory);
}
void LzmaFreeFromFileLabel(void*, void* address)
{
    FreeMemory(address, kMemFile);
}
const KovraLzmaAllocator s_LzmaFileAllocator = {LzmaAllocFromFileLabel, LzmaFreeFromFileLabel, nullptr};

// The decoder state of one LZMA stream. The SDK state is kept in opaque storage sized at run time.
struct LzmaStreamState
{
    bool propsRead;
    void* decoder; // KovraLzmaDecoderStateSize() bytes
};

LzmaStreamState* NewLzmaStreamState()
{
    LzmaStreamState* state = KOVRA_NEW(LzmaStreamState, kMemFile)();
    state->decoder = KOVRA_MALLOC(kMemFile, KovraLzmaDecoderStateSize());
    KovraLzmaDecoderConstruct(state->decoder);
    state->propsRead = false;
    return state;
}

class Lz4Compressor final : public ICompressor
{
public:
    int GetCompressionType() const override { return kBlockCompressionLz4; }
    size_t GetMaxCompressedSize(size_t size) const override
    {
        return size > kMaxCodecBufferSize ? 0 : size_t(LZ4_compressBound(int(size)));
    }
    bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize, int) const override
    {
        if (srcSize > kMaxCodecBufferSize || *dstSize > kMaxCodecBufferSize)
            return false;
        const int written = LZ4_compress_default(static_cast<const char*>(src), static_cast<char*>(dst),
                                                 int(srcSize), int(*dstSize));
        *dstSize = written > 0 ? size_t(written) : 0;
        return written > 0;
    }
    bool CreateStreamState(void**, int) const override { return false; }
    void ReleaseStreamState(void*) const override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};

class Lz4Decompressor final : public IDecompressor
{
public:
    int GetCompressionType() const override { return kBlockCompressionLz4; }
    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const override
    {
        if (*srcSize > kMaxCodecBufferSize || *dstSize > kMaxCodecBufferSize)
            return false;
        const int produced = LZ4_decompress_safe(static_cast<const char*>(src), static_cast<char*>(dst),
                                                 int(*srcSize), int(*dstSize));
        *dstSize = produced > 0 ? size_t(produced) : 0;
        return produced > 0;
    }
    bool CreateStreamState(void**) const override { return false; }
    void ReleaseStreamState(void*) const override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};

class LzmaDecompressor final : public IDecompressor
{
public:
    int GetCompressionType() const override { return kBlockCompressionLzma; }

    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const override
    {
        if (*srcSize < kKovraLzmaPropsSize)
            return false;
        const unsigned char* bytes = static_cast<const unsigned char*>(src);
        size_t inLen = *srcSize - kKovraLzmaPropsSize;
        size_t outLen = *dstSize;
        int status = 0;
        // The one-call decoder uses the output as dictionary, so the property's dictionary
        // size costs nothing here; only the probability tables are allocated.
        if (KovraLzmaDecodeOneCall(static_cast<unsigned char*>(dst), &outLen, bytes + kKovraLzmaPropsSize,
                                   &inLen, bytes, 0, &status, &s_LzmaFileAllocator) != 0)
            return false;
        *srcSize = inLen + kKovraLzmaPropsSize;
        *dstSize = outLen;
        return true;
    }

    bool CreateStreamState(void** state) const override
    {
        LzmaStreamState* lzma = static_cast<LzmaStreamState*>(*state);
        if (lzma == nullptr)
            lzma = NewLzmaStreamState();
        else
            KovraLzmaDecoderFree(lzma->decoder, &s_LzmaFileAllocator);
        KovraLzmaDecoderConstruct(lzma->decoder);
        lzma->propsRead = false;
        *state = lzma;
        return true;
    }

    void ReleaseStreamState(void* state) const override
    {
        LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
        if (lzma == nullptr)
            return;
        if (lzma->propsRead)
            KovraLzmaDecoderFree(lzma->decoder, &s_LzmaFileAllocator);
        KOVRA_FREE(kMemFile, lzma->decoder);
        KOVRA_DELETE(lzma, kMemFile);
    }

    bool DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize,
                          bool finish) const override
    {
        LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
        if (lzma == nullptr)
            return false;
        const unsigned char* in = static_cast<const unsigned char*>(src);
        size_t inPos = 0;
        if (!lzma->propsRead)
        {
            if (*srcSize < kKovraLzmaPropsSize)
                return false;
            // A streamed decoder allocates the whole dictionary the properties ask for; the
            // properties come from the file, so their size is bounded first.
            if (KovraLzmaDictionarySize(in) > kMaxLzmaDictionarySize)
                return false;
            if (KovraLzmaDecoderAllocate(lzma->decoder, in, &s_LzmaFileAllocator) != 0)
                return false;
            KovraLzmaDecoderInit(lzma->decoder);
            lzma->propsRead = true;
            inPos = kKovraLzmaPropsSize;
        }
        unsigned char* out = static_cast<unsigned char*>(dst);
        size_t outPos = 0;
        while (outPos < *dstSize)
        {
            size_t outLen = *dstSize - outPos;
            size_t inLen = *srcSize - inPos;
            int status = 0;
            if (KovraLzmaDecoderDecode(lzma->decoder, out + outPos, &outLen, in + inPos, &inLen,
                                       finish ? 1 : 0, &status) != 0)
                return false;
            inPos += inLen;
            outPos += outLen;
            if (status == kKovraLzmaStatusFinishedWithMark || status == kKovraLzmaStatusNeedsMoreInput)
                break;
            if (inLen == 0 && outLen == 0)
                break; // no progress possible with what was given
        }
        *srcSize = inPos;
        *dstSize = outPos;
        return true;
    }
};
} // namespace

namespace
{
class Lz4HCToolCompressor final : public ICompressor
{
public:
    int GetCompressionType() const override { return kBlockCompressionLz4HC; }
    size_t GetMaxCompressedSize(size_t size) const override
    {
        return size > kMaxCodecBufferSize ? 0 : size_t(LZ4_compressBound(int(size)));
    }
    bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level) const override
    {
        return CompressLz4HCBlock(src, srcSize, dst, dstSize, level);
    }
    bool CreateStreamState(void**, int) const override { return false; }
    void ReleaseStreamState(void*) const override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};

class LzmaToolCompressor final : public ICompressor
{
public:
    int GetCompressionType() const override { return kBlockCompressionLzma; }
    size_t GetMaxCompressedSize(size_t size) const override { return GetLzmaMaxCompressedSize(size); }
    bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level) const override
    {
        return CompressLzmaBlock(src, srcSize, dst, dstSize, level);
    }
    bool CreateStreamState(void**, int) const override { return false; }
    void ReleaseStreamState(void*) const override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};
} // namespace

ICompressor* CreateToolCompressor(int compression, MemLabelId label)
{
    if (compression == kBlockCompressionLz4HC)
        return KOVRA_NEW(Lz4HCToolCompressor, label)();
    if (compression == kBlockCompressionLzma)
        return KOVRA_NEW(LzmaToolCompressor, label)();
    return CreateCompressor(compression, label);
}

ICompressor* CreateCompressor(int compression, MemLabelId label)
{
    if (compression == kBlockCompressionNone)
        return nullptr;
    if (compression == kBlockCompressionLz4)
        return KOVRA_NEW(Lz4Compressor, label)();
    LOG_ERROR("Compressing this format (%d) is not supported on this platform.", compression);
    return nullptr;
}

IDecompressor* CreateDecompressor(int compression, MemLabelId label)
{
    switch (compression)
    {
    case kBlockCompressionNone:
        return nullptr;
    case kBlockCompressionLzma:
        return KOVRA_NEW(LzmaDecompressor, label)();
    case kBlockCompressionLz4:
    case kBlockCompressionLz4HC:
        return KOVRA_NEW(Lz4Decompressor, label)();
    default:
        LOG_ERROR("Decompressing this format (%d) is not supported on this platform.", compression);
        return nullptr;
    }
}

void DeleteCompressor(ICompressor* compressor, MemLabelId label)
{
    KOVRA_DELETE(compressor, label);
}
void DeleteDecompressor(IDecompressor* decompressor, MemLabelId label)
{
    KOVRA_DELETE(decompressor, label);
}

bool CompressLz4HCBlock(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level)
{
    if (srcSize > kMaxCodecBufferSize || *dstSize > kMaxCodecBufferSize)
        return false;
    const int written = LZ4_compress_HC(static_cast<const char*>(src), static_cast<char*>(dst), int(srcSize),
                                        int(*dstSize), level);
    *dstSize = written > 0 ? size_t(written) : 0;
    return written > 0;
}

size_t GetLzmaMaxCompressedSize(size_t size)
{
    return size + size / 3 + 128 + kKovraLzmaPropsSize;
}

bool CompressLzmaBlock(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level)
{
    if (*dstSize < kKovraLzmaPropsSize)
        return false;
    unsigned char* out = static_cast<unsigned char*>(dst);
    size_t rawLen = *dstSize - kKovraLzmaPropsSize;
    // A dictionary no larger than the block keeps the decoder's needs proportional to the data.
    UInt32 dictionary = 1u << 16;
    while (dictionary < srcSize && dictionary < (1u << 24))
        dictionary <<= 1;
    if (KovraLzmaEncodeOneCall(out + kKovraLzmaPropsSize, &rawLen, static_cast<const unsigned char*>(src),
                               srcSize, out, level, dictionary) != 0)
        return false;
    *dstSize = rawLen + kKovraLzmaPropsSize;
    return true;
}
