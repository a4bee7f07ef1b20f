#include "script-api/core/ManagedStreamHelpers.h"

#include <cstring>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"

namespace kovraengine
{
namespace
{
void StreamHelpers_CheckResultAddress(intptr_t address)
{
    if (address == 0)
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("Return value address cannot be 0."),
                                                              aotrun::Str("returnValueAddress")));
}

template <class T>
void StreamHelpers_Store(intptr_t address, T value)
{
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof(value));
}
} // namespace

AOTRUN_REGISTER_CLASS(Stream, "mscorlib.dll", "System.IO", "Stream")
void Stream::Describe(aotrun::ClassBuilder<Stream>& builder)
{
    builder.Method<&Stream::get_CanRead>("get_CanRead");
    builder.Method<&Stream::get_CanSeek>("get_CanSeek");
    builder.Method<&Stream::Read>("Read");
    builder.Method<&Stream::Seek>("Seek");
    builder.Method<&Stream::get_Length>("get_Length");
}

AOTRUN_REGISTER_CLASS(ManagedStreamHelpers, kCoreModuleAssembly, "KovraEngine", "ManagedStreamHelpers")
void ManagedStreamHelpers::Describe(aotrun::ClassBuilder<ManagedStreamHelpers>& builder)
{
    builder.Method<&ManagedStreamHelpers::ValidateStream>("ValidateStream");
    builder.Method<&ManagedStreamHelpers::ManagedStreamRead>("ManagedStreamRead");
    builder.Method<&ManagedStreamHelpers::ManagedStreamSeek>("ManagedStreamSeek");
    builder.Method<&ManagedStreamHelpers::ManagedStreamLength>("ManagedStreamLength");
}

void ManagedStreamHelpers::ValidateStream(Stream* stream)
{
    if (stream == nullptr)
        aotrun::Raise(aotrun::New<aotrun::ArgumentNullException>(aotrun::Str("Stream reference is null"),
                                                                  aotrun::Str("stream")));
    if (!stream->get_CanRead())
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("Stream is not readable"),
                                                              aotrun::Str("stream")));
    if (!stream->get_CanSeek())
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("Stream is not seekable"),
                                                              aotrun::Str("stream")));
}

void ManagedStreamHelpers::ManagedStreamRead(aotrun::Array<uint8_t>* buffer, int32_t offset, int32_t count,
                                             Stream* stream, intptr_t returnValueAddress)
{
    StreamHelpers_CheckResultAddress(returnValueAddress);
    ValidateStream(stream);
    StreamHelpers_Store<int32_t>(returnValueAddress, stream->Read(buffer, offset, count));
}

void ManagedStreamHelpers::ManagedStreamSeek(int64_t offset, int32_t origin, Stream* stream,
                                             intptr_t returnValueAddress)
{
    StreamHelpers_CheckResultAddress(returnValueAddress);
    ValidateStream(stream);
    StreamHelpers_Store<int64_t>(returnValueAddress, stream->Seek(offset, origin));
}

void ManagedStreamHelpers::ManagedStreamLength(Stream* stream, intptr_t returnValueAddress)
{
    StreamHelpers_CheckResultAddress(returnValueAddress);
    ValidateStream(stream);
    StreamHelpers_Store<int64_t>(returnValueAddress, stream->get_Length());
}
} // namespace kovraengine
