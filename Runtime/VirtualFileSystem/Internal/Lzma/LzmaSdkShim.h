/* LzmaSdkShim: a narrow C interface over the LZMA SDK decoder and encoder. The SDK's own headers
   declare integer typedefs (UInt32, UInt64, Byte) that clash with the engine's, so engine code
   talks to the SDK only through these functions, which use plain C types. The decoder state is an
   opaque block of KovraLzmaDecoderStateSize() bytes that the caller owns. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KovraLzmaAllocator
{
    void* (*alloc)(void* context, size_t size);
    void (*free)(void* context, void* address);
    void* context;
} KovraLzmaAllocator;

enum
{
    kKovraLzmaPropsSize = 5,
    kKovraLzmaStatusOther = 0,
    kKovraLzmaStatusFinishedWithMark = 1,
    kKovraLzmaStatusNeedsMoreInput = 2,
    kKovraLzmaStatusNotFinished = 3,
    kKovraLzmaStatusMaybeFinishedWithoutMark = 4
};

/* Dictionary size written in the 5 property bytes. */
unsigned KovraLzmaDictionarySize(const unsigned char* props);

size_t KovraLzmaDecoderStateSize(void);
/* Clears the state's table and dictionary pointers (nothing allocated). */
void KovraLzmaDecoderConstruct(void* state);
/* Allocates tables and dictionary for the properties; 0 on success. */
int KovraLzmaDecoderAllocate(void* state, const unsigned char* props, const KovraLzmaAllocator* allocator);
void KovraLzmaDecoderFree(void* state, const KovraLzmaAllocator* allocator);
void KovraLzmaDecoderInit(void* state);
/* One streaming step into dst. finishEnd asks that the stream end exactly at the output end.
   0 on success (sizes updated to what was produced and consumed, *status set), else an error. */
int KovraLzmaDecoderDecode(void* state, unsigned char* dst, size_t* dstLen, const unsigned char* src,
                           size_t* srcLen, int finishEnd, int* status);

/* One-call decode of raw LZMA data (no property bytes in src) with the given properties. Only the
   probability tables are allocated; the output buffer serves as dictionary. 0 on success. */
int KovraLzmaDecodeOneCall(unsigned char* dst, size_t* dstLen, const unsigned char* src, size_t* srcLen,
                           const unsigned char* props, int finishEnd, int* status,
                           const KovraLzmaAllocator* allocator);

/* One-call encode: props receives the 5 property bytes, dst the raw LZMA data. 0 on success. */
int KovraLzmaEncodeOneCall(unsigned char* dst, size_t* dstLen, const unsigned char* src, size_t srcLen,
                           unsigned char* props, int level, unsigned dictionarySize);

#ifdef __cplusplus
}
#endif
