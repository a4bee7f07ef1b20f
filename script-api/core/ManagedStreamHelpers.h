// The engine reads a script stream (one a script handed it) through these three static callbacks,
// found by name: each checks the result address and the stream (readable before seekable), then
// writes its answer through the address.
// Stream is the small part of the class library's stream that they use.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class Stream : public aotrun::Object
{
    AOTRUN_CLASS(Stream, aotrun::Object)
    virtual bool get_CanRead() = 0;
    virtual bool get_CanSeek() = 0;
    virtual int32_t Read(aotrun::Array<uint8_t>* buffer, int32_t offset, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    virtual int64_t get_Length() = 0;
};

class ManagedStreamHelpers : public aotrun::Object
{
    AOTRUN_CLASS(ManagedStreamHelpers, aotrun::Object)
    static void ValidateStream(Stream* stream);
    static void ManagedStreamRead(aotrun::Array<uint8_t>* buffer, int32_t offset, int32_t count, Stream* stream,
                                  intptr_t returnValueAddress);
    static void ManagedStreamSeek(int64_t offset, int32_t origin, Stream* stream, intptr_t returnValueAddress);
    static void ManagedStreamLength(Stream* stream, intptr_t returnValueAddress);
};
} // namespace kovraengine
