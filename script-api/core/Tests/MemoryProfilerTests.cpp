// The memory profiler's script end: the metadata bytes field by field (without an image, with one
// through stand-ins of the texture's internal calls, with a destroyed one), and the completion handler
// running once per registration.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Export/InternalCallRegistry.h"
#include "script-api/core/MemoryProfiler.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

using kovraengine::Profiling::Memory::Experimental::MemoryProfiler;
using kovraengine::Profiling::Memory::Experimental::SnapshotMetadata;

namespace
{
// What a test's metadata handler writes into the metadata.
struct MemoryProfilerTest_Fill
{
    const char* description = nullptr;
    const char* platform = nullptr;
    aotrun::Object* image = nullptr;
};
MemoryProfilerTest_Fill s_memoryProfilerFill;
std::vector<std::string> s_memoryProfilerCompleted;

void MemoryProfilerTest_OnMetadata(SnapshotMetadata* metadata)
{
    if (s_memoryProfilerFill.description != nullptr)
        metadata->description = aotrun::StringNew(s_memoryProfilerFill.description);
    if (s_memoryProfilerFill.platform != nullptr)
        metadata->platformName = aotrun::StringNew(s_memoryProfilerFill.platform);
    metadata->image = static_cast<kovraengine::Object*>(s_memoryProfilerFill.image);
}
void MemoryProfilerTest_OnCompleted(aotrun::String* path, bool result)
{
    s_memoryProfilerCompleted.push_back(aotrun::StringToUtf8(path) + (result ? " ok" : " failed"));
}

// Stand-ins of the texture's internal calls (the texture script API is not part of this module).
aotrun::Array<uint8_t>* MemoryProfilerTest_RawData(aotrun::Object*)
{
    auto* data = aotrun::Array<uint8_t>::New(3);
    (*data)[0] = 0xA1;
    (*data)[1] = 0xB2;
    (*data)[2] = 0xC3;
    return data;
}
int32_t MemoryProfilerTest_Width(aotrun::Object*)
{
    return 64;
}
int32_t MemoryProfilerTest_Height(aotrun::Object*)
{
    return 0x01020304;
}
int32_t MemoryProfilerTest_Format(aotrun::Object*)
{
    return -2;
}

// Reads the blob back, little-endian.
class MemoryProfilerTest_Reader
{
public:
    explicit MemoryProfilerTest_Reader(aotrun::Array<uint8_t>* bytes) : m_Bytes(bytes->Data(), bytes->Data() + bytes->Length()) {}
    int32_t Int()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(m_Bytes.at(m_At++)) << (8 * i);
        return int32_t(value);
    }
    std::u16string Text()
    {
        const int32_t length = Int();
        std::u16string text;
        for (int32_t i = 0; i < length; ++i, m_At += 2)
            text += char16_t(m_Bytes.at(m_At) | (m_Bytes.at(m_At + 1) << 8));
        return text;
    }
    uint8_t Byte() { return m_Bytes.at(m_At++); }
    bool AtEnd() const { return m_At == m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_At = 0;
};

std::u16string MemoryProfilerTest_Units(aotrun::String* text)
{
    return std::u16string(aotrun::StringGetChars(text), size_t(aotrun::StringGetLength(text)));
}

class MemoryProfilerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_memoryProfilerFill = {};
        s_memoryProfilerCompleted.clear();
        MemoryProfiler::metadataRequested =
            aotrun::MakeDelegateStatic<MemoryProfiler::MetadataRequestedCallback, &MemoryProfilerTest_OnMetadata>();
        RegisterInternalCall("KovraEngine.Texture2D::GetRawTextureData", reinterpret_cast<const void*>(&MemoryProfilerTest_RawData));
        RegisterInternalCall("KovraEngine.Texture::GetDataWidth", reinterpret_cast<const void*>(&MemoryProfilerTest_Width));
        RegisterInternalCall("KovraEngine.Texture::GetDataHeight", reinterpret_cast<const void*>(&MemoryProfilerTest_Height));
        RegisterInternalCall("KovraEngine.Texture2D::get_format", reinterpret_cast<const void*>(&MemoryProfilerTest_Format));
    }
    void TearDown() override
    {
        MemoryProfiler::metadataRequested = nullptr;
        MemoryProfiler::snapshotCompleted = nullptr;
    }
};
} // namespace

TEST_F(MemoryProfilerTest, WithoutAHandlerTheMetadataIsEmpty)
{
    MemoryProfiler::metadataRequested = nullptr;
    aotrun::Array<uint8_t>* bytes = MemoryProfiler::PrepareMetadata();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->Length(), 0u);
}

TEST_F(MemoryProfilerTest, MetadataWithoutAnImageEndsInAZeroLength)
{
    struct Case
    {
        const char* description;
        const char* platform;
        bool destroyedImage;
    };
    const Case cases[] = {
        {nullptr, nullptr, false},            // the default texts
        {"\xC3\x9C" "ber", "host", false},    // a unit above 0xFF goes low byte first
        {"", "\xE2\x82\xAC", true},           // a destroyed image counts as none
    };
    for (const Case& c : cases)
    {
        s_memoryProfilerFill.description = c.description;
        s_memoryProfilerFill.platform = c.platform;
        s_memoryProfilerFill.image = nullptr;
        if (c.destroyedImage)
        {
            aotrun::Object* image = coretests::NewGameObjectWrapper("snapshot image");
            kovraengine::Object::DestroyImmediate(static_cast<kovraengine::Object*>(image), false);
            s_memoryProfilerFill.image = image;
        }
        aotrun::Array<uint8_t>* bytes = MemoryProfiler::PrepareMetadata();
        MemoryProfilerTest_Reader reader(bytes);
        const std::u16string description = reader.Text();
        const std::u16string platform = reader.Text();
        if (c.description != nullptr)
        {
            EXPECT_EQ(description, MemoryProfilerTest_Units(aotrun::StringNew(c.description)));
            EXPECT_EQ(platform, MemoryProfilerTest_Units(aotrun::StringNew(c.platform)));
        }
        EXPECT_FALSE(description.empty() && c.description == nullptr); // a default text stands in
        EXPECT_EQ(reader.Int(), 0);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(bytes->Length(), 12u + 2u * (description.size() + platform.size()));
    }
    // "\xC3\x9C" is U+00DC: its two bytes are 0xDC then 0x00; "\xE2\x82\xAC" is U+20AC: 0xAC then 0x20.
    s_memoryProfilerFill.description = "\xE2\x82\xAC";
    s_memoryProfilerFill.platform = "";
    aotrun::Array<uint8_t>* euro = MemoryProfiler::PrepareMetadata();
    ASSERT_EQ(euro->Length(), 14u);
    EXPECT_EQ((*euro)[4], 0xAC);
    EXPECT_EQ((*euro)[5], 0x20);
}

TEST_F(MemoryProfilerTest, AnImageAddsItsDataAndSize)
{
    s_memoryProfilerFill.description = "d";
    s_memoryProfilerFill.platform = "pp";
    s_memoryProfilerFill.image = coretests::NewGameObjectWrapper("snapshot image");
    aotrun::Array<uint8_t>* bytes = MemoryProfiler::PrepareMetadata();
    EXPECT_EQ(bytes->Length(), 24u + 2u * 3u + 3u);
    MemoryProfilerTest_Reader reader(bytes);
    EXPECT_EQ(reader.Text(), u"d");
    EXPECT_EQ(reader.Text(), u"pp");
    EXPECT_EQ(reader.Int(), 3);
    EXPECT_EQ(reader.Byte(), 0xA1);
    EXPECT_EQ(reader.Byte(), 0xB2);
    EXPECT_EQ(reader.Byte(), 0xC3);
    EXPECT_EQ(reader.Int(), 64);
    EXPECT_EQ(reader.Int(), 0x01020304);
    EXPECT_EQ(reader.Int(), -2);
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(MemoryProfilerTest, TheCompletionHandlerRunsOncePerRegistration)
{
    MemoryProfiler::FinalizeSnapshot(aotrun::Str("none.snap"), true); // no handler: nothing happens
    MemoryProfiler::snapshotCompleted =
        aotrun::MakeDelegateStatic<MemoryProfiler::SnapshotCompletedCallback, &MemoryProfilerTest_OnCompleted>();
    MemoryProfiler::FinalizeSnapshot(aotrun::Str("first.snap"), true);
    MemoryProfiler::FinalizeSnapshot(aotrun::Str("second.snap"), false);
    MemoryProfiler::snapshotCompleted =
        aotrun::MakeDelegateStatic<MemoryProfiler::SnapshotCompletedCallback, &MemoryProfilerTest_OnCompleted>();
    MemoryProfiler::FinalizeSnapshot(aotrun::Str("third.snap"), false);
    EXPECT_EQ(s_memoryProfilerCompleted, (std::vector<std::string>{"first.snap ok", "third.snap failed"}));
    EXPECT_EQ(MemoryProfiler::snapshotCompleted, nullptr);
}
