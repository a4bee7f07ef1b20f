#include "script-api/core/MemoryProfiler.h"

#include <climits>
#include <cstring>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/Assert.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Object.h"

namespace kovraengine::Profiling::Memory::Experimental
{
namespace
{
constexpr char kMemoryProfiler_Namespace[] = "KovraEngine.Profiling.Memory.Experimental";
constexpr char kMemoryProfiler_NoDescription[] = "No description";
constexpr char kMemoryProfiler_NoPlatform[] = "Unknown platform";

// Writes into the blob, each write checked against its end.
class MetadataWriter
{
public:
    explicit MetadataWriter(aotrun::Array<uint8_t>* bytes) : m_Bytes(bytes) {}
    void Int(int32_t value)
    {
        const uint32_t bits = uint32_t(value);
        for (int shift = 0; shift < 32; shift += 8)
            Byte(uint8_t(bits >> shift));
    }
    void Text(aotrun::String* text)
    {
        const int32_t length = aotrun::StringGetLength(text);
        Int(length);
        const char16_t* units = aotrun::StringGetChars(text);
        for (int32_t i = 0; i < length; ++i)
        {
            Byte(uint8_t(units[i] & 0xFF));
            Byte(uint8_t(units[i] >> 8));
        }
    }
    void Block(aotrun::Array<uint8_t>* data)
    {
        const uint32_t length = data->Length();
        if (int64_t(m_Written) + length > int64_t(m_Bytes->Length()))
            aotrun::Raise(aotrun::New<aotrun::IndexOutOfRangeException>(
                aotrun::Str("Index was outside the bounds of the array.")));
        if (length > 0)
            std::memcpy(m_Bytes->Data() + m_Written, data->Data(), length);
        m_Written += length;
    }
    uint32_t Written() const { return m_Written; }

private:
    void Byte(uint8_t value) { (*m_Bytes)[m_Written++] = value; }
    aotrun::Array<uint8_t>* m_Bytes;
    uint32_t m_Written = 0;
};

int64_t MemoryProfiler_TextBytes(aotrun::String* text)
{
    return 4 + 2 * int64_t(aotrun::StringGetLength(text));
}
} // namespace

AOTRUN_REGISTER_CLASS(SnapshotMetadata, kCoreModuleAssembly, kMemoryProfiler_Namespace, "SnapshotMetadata")
void SnapshotMetadata::Describe(aotrun::ClassBuilder<SnapshotMetadata>& builder)
{
    builder.Field("description", &SnapshotMetadata::description);
    builder.Field("platformName", &SnapshotMetadata::platformName);
    builder.Field("image", &SnapshotMetadata::image);
}

AOTRUN_REGISTER_CLASS(MemoryProfiler::SnapshotCompletedCallback, kCoreModuleAssembly, kMemoryProfiler_Namespace,
                      "SnapshotCompletedCallback")
void MemoryProfiler::SnapshotCompletedCallback::Describe(aotrun::ClassBuilder<SnapshotCompletedCallback>& builder)
{
    builder.NestedIn<MemoryProfiler>();
}
AOTRUN_REGISTER_CLASS(MemoryProfiler::MetadataRequestedCallback, kCoreModuleAssembly, kMemoryProfiler_Namespace,
                      "MetadataRequestedCallback")
void MemoryProfiler::MetadataRequestedCallback::Describe(aotrun::ClassBuilder<MetadataRequestedCallback>& builder)
{
    builder.NestedIn<MemoryProfiler>();
}

MemoryProfiler::SnapshotCompletedCallback* MemoryProfiler::snapshotCompleted = nullptr;
MemoryProfiler::MetadataRequestedCallback* MemoryProfiler::metadataRequested = nullptr;

AOTRUN_REGISTER_CLASS(MemoryProfiler, kCoreModuleAssembly, kMemoryProfiler_Namespace, "MemoryProfiler")
void MemoryProfiler::Describe(aotrun::ClassBuilder<MemoryProfiler>& builder)
{
    builder.StaticField("snapshotCompleted", &MemoryProfiler::snapshotCompleted, aotrun::kFieldPrivate);
    builder.StaticField("metadataRequested", &MemoryProfiler::metadataRequested, aotrun::kFieldPrivate);
    builder.Method<&MemoryProfiler::PrepareMetadata>("PrepareMetadata");
    builder.Method<&MemoryProfiler::FinalizeSnapshot>("FinalizeSnapshot");
}

aotrun::Array<uint8_t>* MemoryProfiler::PrepareMetadata()
{
    if (metadataRequested == nullptr)
        return aotrun::Array<uint8_t>::New(0);
    SnapshotMetadata* metadata = aotrun::New<SnapshotMetadata>();
    metadataRequested->Invoke(metadata);
    if (metadata->description == nullptr)
        metadata->description = aotrun::Str(kMemoryProfiler_NoDescription);
    if (metadata->platformName == nullptr)
        metadata->platformName = aotrun::Str(kMemoryProfiler_NoPlatform);

    // The image's members are the texture's internal calls.
    kovraengine::Object* image = metadata->image;
    const bool hasImage = kovraengine::Object::op_Implicit(image);
    aotrun::Array<uint8_t>* imageData = nullptr;
    int64_t size = MemoryProfiler_TextBytes(metadata->description) + MemoryProfiler_TextBytes(metadata->platformName) + 4;
    if (hasImage)
    {
        imageData = KOVRA_ICALL(aotrun::Array<uint8_t>* (*)(kovraengine::Object*),
                                "KovraEngine.Texture2D::GetRawTextureData()")(image);
        size += int64_t(imageData != nullptr ? imageData->Length() : 0) + 12;
    }
    // The lengths are 32-bit fields: a blob they cannot describe is refused.
    if (size > INT32_MAX)
        aotrun::Raise(aotrun::New<aotrun::OverflowException>(aotrun::Str("The snapshot metadata is too large.")));
    aotrun::Array<uint8_t>* bytes = aotrun::Array<uint8_t>::New(size);
    MetadataWriter writer(bytes);
    writer.Text(metadata->description);
    writer.Text(metadata->platformName);
    if (hasImage)
    {
        const int32_t dataLength = imageData != nullptr ? int32_t(imageData->Length()) : 0;
        writer.Int(dataLength);
        if (imageData != nullptr)
            writer.Block(imageData);
        writer.Int(KOVRA_ICALL(int32_t (*)(kovraengine::Object*), "KovraEngine.Texture::GetDataWidth()")(image));
        writer.Int(KOVRA_ICALL(int32_t (*)(kovraengine::Object*), "KovraEngine.Texture::GetDataHeight()")(image));
        writer.Int(KOVRA_ICALL(int32_t (*)(kovraengine::Object*), "KovraEngine.Texture2D::get_format()")(image));
    }
    else
    {
        writer.Int(0);
    }
    Assertions::Assert::AreEqualInts(int32_t(bytes->Length()), int32_t(writer.Written()));
    return bytes;
}

void MemoryProfiler::FinalizeSnapshot(aotrun::String* path, bool result)
{
    SnapshotCompletedCallback* handler = snapshotCompleted;
    if (handler == nullptr)
        return;
    snapshotCompleted = nullptr;
    handler->Invoke(path, result);
}
} // namespace kovraengine::Profiling::Memory::Experimental
