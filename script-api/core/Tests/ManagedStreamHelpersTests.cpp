// The stream callbacks: validation order, results through the address, and reads at the end.
#include <gtest/gtest.h>

#include "script-api/core/ManagedStreamHelpers.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace streamtests
{
// An in-memory stream over a byte array, with switchable capabilities.
class ByteStream : public kovraengine::Stream
{
    AOTRUN_CLASS(ByteStream, kovraengine::Stream)
    aotrun::Array<uint8_t>* m_Bytes = nullptr;
    int64_t m_Position = 0;
    bool m_CanRead = true;
    bool m_CanSeek = true;
    bool get_CanRead() override { return m_CanRead; }
    bool get_CanSeek() override { return m_CanSeek; }
    int32_t Read(aotrun::Array<uint8_t>* buffer, int32_t offset, int32_t count) override
    {
        int32_t n = 0;
        while (n < count && m_Position < int64_t(m_Bytes->Length()))
            (*buffer)[offset + n++] = (*m_Bytes)[m_Position++];
        return n;
    }
    int64_t Seek(int64_t offset, int32_t origin) override
    {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? m_Position : int64_t(m_Bytes->Length());
        m_Position = base + offset;
        return m_Position;
    }
    int64_t get_Length() override { return int64_t(m_Bytes->Length()); }
};
} // namespace streamtests

AOTRUN_REGISTER_CLASS(streamtests::ByteStream, "TestScripts.dll", "StreamTests", "ByteStream")
void streamtests::ByteStream::Describe(aotrun::ClassBuilder<ByteStream>&) {}

namespace
{
streamtests::ByteStream* StreamTests_New(int length, bool canRead = true, bool canSeek = true)
{
    auto* stream = aotrun::New<streamtests::ByteStream>();
    stream->m_Bytes = aotrun::Array<uint8_t>::New(length);
    for (int i = 0; i < length; ++i)
        (*stream->m_Bytes)[i] = uint8_t(10 + i);
    stream->m_CanRead = canRead;
    stream->m_CanSeek = canSeek;
    return stream;
}
} // namespace

TEST(ManagedStreamHelpers, ReadSeekAndLengthWriteThroughTheResultAddress)
{
    using kovraengine::ManagedStreamHelpers;
    streamtests::ByteStream* stream = StreamTests_New(5);
    int64_t length = -1;
    ManagedStreamHelpers::ManagedStreamLength(stream, reinterpret_cast<intptr_t>(&length));
    EXPECT_EQ(length, 5);
    int64_t position = -1;
    ManagedStreamHelpers::ManagedStreamSeek(-2, 2, stream, reinterpret_cast<intptr_t>(&position));
    EXPECT_EQ(position, 3);
    auto* buffer = aotrun::Array<uint8_t>::New(4);
    int32_t read = -1;
    ManagedStreamHelpers::ManagedStreamRead(buffer, 1, 3, stream, reinterpret_cast<intptr_t>(&read));
    EXPECT_EQ(read, 2);
    EXPECT_EQ((*buffer)[1], 13);
    EXPECT_EQ((*buffer)[2], 14);
    ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 4, stream, reinterpret_cast<intptr_t>(&read));
    EXPECT_EQ(read, 0); // at the end
}

TEST(ManagedStreamHelpers, RefusalsComeInOrderAndNothingIsRead)
{
    using kovraengine::ManagedStreamHelpers;
    struct Case
    {
        const char* name;
        streamtests::ByteStream* stream;
        bool zeroAddress;
        const char* raised;
        const char* message;
    };
    const Case cases[] = {
        {"zero address", StreamTests_New(3), true, "ArgumentException", "Return value address cannot be 0."},
        {"null stream", nullptr, false, "ArgumentNullException", "Stream reference is null"},
        {"write only, seekable", StreamTests_New(3, false, true), false, "ArgumentException", "Stream is not readable"},
        {"write only, not seekable", StreamTests_New(3, false, false), false, "ArgumentException",
         "Stream is not readable"},
        {"readable, not seekable", StreamTests_New(3, true, false), false, "ArgumentException",
         "Stream is not seekable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t read = -7;
        auto* buffer = aotrun::Array<uint8_t>::New(3);
        const intptr_t address = c.zeroAddress ? 0 : reinterpret_cast<intptr_t>(&read);
        aotrun::Exception* raised =
            coretests::Raised([&] { ManagedStreamHelpers::ManagedStreamRead(buffer, 0, 3, c.stream, address); });
        ASSERT_NE(raised, nullptr);
        EXPECT_STREQ(aotrun::ClassGetName(aotrun::ObjectGetClass(raised)), c.raised);
        EXPECT_EQ(coretests::MessageOf(raised), c.message);
        EXPECT_EQ(read, -7);
        if (c.stream)
        {
            EXPECT_EQ(c.stream->m_Position, 0);
        }
    }
}
