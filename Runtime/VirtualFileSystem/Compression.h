// Block compression for archives: the compressor and decompressor interfaces, and factories that
// map an archive's compression number to an implementation. Implementations carry no per-call
// data, so one object may serve many threads; per-stream state lives in an object the caller owns
// and passes in. The player compresses LZ4 only, and decompresses LZMA, LZ4 and LZ4HC.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Platform/PlatformTypes.h"

// Compression numbers stored in archive headers and block records.
enum BlockCompression : UInt32
{
    kBlockCompressionNone = 0,
    kBlockCompressionLzma = 1,
    kBlockCompressionLz4 = 2,
    kBlockCompressionLz4HC = 3,
};

// Both codecs take sizes as int: anything above this is refused before the library is called.
inline constexpr size_t kMaxCodecBufferSize = 0x7FFFFFFE;
// Largest LZMA dictionary a stream may ask for. Dictionary sizes come from the data, so they are
// bounded here; the engine's own writers never use more than this.
inline constexpr UInt32 kMaxLzmaDictionarySize = 64u * 1024u * 1024u;

class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual int GetCompressionType() const = 0;
    virtual size_t GetMaxCompressedSize(size_t size) const = 0;
    // Compresses src into dst; *dstSize holds the room on entry and the output length on return.
    virtual bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level) const = 0;
    virtual bool CreateStreamState(void** outState, int level) const = 0;
    virtual void ReleaseStreamState(void* state) const = 0;
    virtual bool CompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize,
                                bool finish) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual int GetCompressionType() const = 0;
    // One-call decompression; *dstSize holds the room on entry and the bytes produced on return.
    virtual bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) const = 0;
    // Makes *state ready for a new stream (allocating it when null); false when unsupported.
    virtual bool CreateStreamState(void** state) const = 0;
    virtual void ReleaseStreamState(void* state) const = 0;
    // One streaming step; the sizes come back as the bytes consumed and produced.
    virtual bool DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize,
                                  bool finish) const = 0;
};

// null for 0 (stored data) without a message; logs and answers null for an unsupported number.
// The caller owns the result and deletes it with DeleteCompressor / DeleteDecompressor.
ICompressor* CreateCompressor(int compression, MemLabelId label);
IDecompressor* CreateDecompressor(int compression, MemLabelId label);
void DeleteCompressor(ICompressor* compressor, MemLabelId label);
void DeleteDecompressor(IDecompressor* decompressor, MemLabelId label);

// Tool and test support, outside the player's needs. CreateToolCompressor also makes LZ4HC (3) and
// one-call LZMA (1) block compressors, so the archive-pack tool can write LZ4HC archives and tests
// can build LZMA fixtures with the engine's own writer. LZMA output is the 5 property bytes
// followed by the raw stream, the layout Decompress reads.
ICompressor* CreateToolCompressor(int compression, MemLabelId label);
bool CompressLz4HCBlock(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level);
bool CompressLzmaBlock(const void* src, size_t srcSize, void* dst, size_t* dstSize, int level);
size_t GetLzmaMaxCompressedSize(size_t size);
