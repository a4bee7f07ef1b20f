/* LzmaSdkShim: forwards to the LZMA SDK (built from the sources the system package ships). The
   allocator wrapper lets the engine decide where decoder tables and dictionaries live. */
#include "LzmaSdkShim.h"

#include <stdlib.h>

#include "LzmaDec.h"
#include "LzmaEnc.h"

typedef struct ShimAlloc
{
    ISzAlloc base;
    const KovraLzmaAllocator* user;
} ShimAlloc;

static void* ShimAllocate(void* p, size_t size)
{
    const ShimAlloc* self = (const ShimAlloc*)p;
    return self->user->alloc(self->user->context, size);
}

static void ShimFree(void* p, void* address)
{
    const ShimAlloc* self = (const ShimAlloc*)p;
    if (address != NULL)
        self->user->free(self->user->context, address);
}

static void ShimMakeAlloc(ShimAlloc* out, const KovraLzmaAllocator* user)
{
    out->base.Alloc = ShimAllocate;
    out->base.Free = ShimFree;
    out->user = user;
}

static int ShimStatus(ELzmaStatus status)
{
    switch (status)
    {
    case LZMA_STATUS_FINISHED_WITH_MARK: return kKovraLzmaStatusFinishedWithMark;
    case LZMA_STATUS_NEEDS_MORE_INPUT: return kKovraLzmaStatusNeedsMoreInput;
    case LZMA_STATUS_NOT_FINISHED: return kKovraLzmaStatusNotFinished;
    case LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK: return kKovraLzmaStatusMaybeFinishedWithoutMark;
    default: return kKovraLzmaStatusOther;
    }
}

unsigned KovraLzmaDictionarySize(const unsigned char* props)
{
    return (unsigned)props[1] | ((unsigned)props[2] << 8) | ((unsigned)props[3] << 16) | ((unsigned)props[4] << 24);
}

size_t KovraLzmaDecoderStateSize(void) { return sizeof(CLzmaDec); }

void KovraLzmaDecoderConstruct(void* state) { LzmaDec_Construct((CLzmaDec*)state); }

int KovraLzmaDecoderAllocate(void* state, const unsigned char* props, const KovraLzmaAllocator* allocator)
{
    ShimAlloc alloc;
    ShimMakeAlloc(&alloc, allocator);
    return LzmaDec_Allocate((CLzmaDec*)state, props, LZMA_PROPS_SIZE, &alloc.base) == SZ_OK ? 0 : 1;
}

void KovraLzmaDecoderFree(void* state, const KovraLzmaAllocator* allocator)
{
    ShimAlloc alloc;
    ShimMakeAlloc(&alloc, allocator);
    LzmaDec_Free((CLzmaDec*)state, &alloc.base);
}

void KovraLzmaDecoderInit(void* state) { LzmaDec_Init((CLzmaDec*)state); }

int KovraLzmaDecoderDecode(void* state, unsigned char* dst, size_t* dstLen, const unsigned char* src,
                           size_t* srcLen, int finishEnd, int* status)
{
    ELzmaStatus lzmaStatus = LZMA_STATUS_NOT_SPECIFIED;
    SizeT outLen = *dstLen;
    SizeT inLen = *srcLen;
    SRes res = LzmaDec_DecodeToBuf((CLzmaDec*)state, dst, &outLen, src, &inLen,
                                   finishEnd ? LZMA_FINISH_END : LZMA_FINISH_ANY, &lzmaStatus);
    *dstLen = outLen;
    *srcLen = inLen;
    *status = ShimStatus(lzmaStatus);
    return res == SZ_OK ? 0 : 1;
}

int KovraLzmaDecodeOneCall(unsigned char* dst, size_t* dstLen, const unsigned char* src, size_t* srcLen,
                           const unsigned char* props, int finishEnd, int* status,
                           const KovraLzmaAllocator* allocator)
{
    ShimAlloc alloc;
    ELzmaStatus lzmaStatus = LZMA_STATUS_NOT_SPECIFIED;
    SizeT outLen = *dstLen;
    SizeT inLen = *srcLen;
    SRes res;
    ShimMakeAlloc(&alloc, allocator);
    res = LzmaDecode(dst, &outLen, src, &inLen, props, LZMA_PROPS_SIZE,
                     finishEnd ? LZMA_FINISH_END : LZMA_FINISH_ANY, &lzmaStatus, &alloc.base);
    *dstLen = outLen;
    *srcLen = inLen;
    *status = ShimStatus(lzmaStatus);
    return res == SZ_OK ? 0 : 1;
}

static void* ShimHeapAlloc(void* p, size_t size) { (void)p; return malloc(size); }
static void ShimHeapFree(void* p, void* address) { (void)p; free(address); }

int KovraLzmaEncodeOneCall(unsigned char* dst, size_t* dstLen, const unsigned char* src, size_t srcLen,
                           unsigned char* props, int level, unsigned dictionarySize)
{
    ISzAlloc heap = {ShimHeapAlloc, ShimHeapFree};
    CLzmaEncProps encProps;
    SizeT outLen = *dstLen;
    SizeT propsSize = LZMA_PROPS_SIZE;
    SRes res;
    LzmaEncProps_Init(&encProps);
    encProps.level = level;
    if (dictionarySize != 0)
        encProps.dictSize = dictionarySize;
    res = LzmaEncode(dst, &outLen, src, srcLen, &encProps, props, &propsSize, 0, NULL, &heap, &heap);
    *dstLen = outLen;
    return res == SZ_OK ? 0 : 1;
}
