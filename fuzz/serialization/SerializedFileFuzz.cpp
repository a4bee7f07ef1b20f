// Fuzzes the serialized-file reader: every input is opened as a serialized file from memory and,
// when it opens, every object in it is read (stream or safe read, whatever the file selects) into
// an object of the sample layout. Seeds come from serialized-file-seeds (tools/), which writes the
// sample layout in every version family, byte order and type-tree choice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/files/PrimitiveConversions.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "tools/serialized-file-writer/SampleAssetLayout.h"

class SampleAsset : public Object
{
    KOVRA_DECLARE_OBJECT(SampleAsset, Object)
public:
    SampleAsset(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    void VirtualTransfer(StreamWriteTransfer& transfer) override
    {
        transfer.TransferRoot(*this, "SampleAsset");
    }
    void VirtualTransfer(StreamReadTransfer& transfer) override
    {
        transfer.TransferRoot(*this, "SampleAsset");
    }
    void VirtualTransfer(TypeTreeTransfer& transfer) override { transfer.TransferRoot(*this, "SampleAsset"); }
    void VirtualTransfer(SafeReadTransfer& transfer) override { transfer.TransferRoot(*this, "SampleAsset"); }
    void ResetToDefaults() override { m_Data = SampleAssetLayout(); }
    template <class T>
    void Transfer(T& transfer)
    {
        m_Data.Transfer(transfer);
    }

    SampleAssetLayout m_Data;
};
KOVRA_IMPLEMENT_OBJECT(SampleAsset, 9001);

namespace
{
bool SerializedFileFuzz_Quiet(LogType, const char*, va_list)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterNativeType(SampleAsset::s_Type);
    TypeRegistry::Finalize();
    RegisterPrimitiveTypeConversions();
    RegisterFieldNameConversion("SampleAsset", "m_Number", "m_Count");
    SetConsoleOutputHook(&SerializedFileFuzz_Quiet); // thousands of expected error messages per second
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An owned copy: the reader may be asked for any byte of it, and nothing past it.
    std::vector<UInt8> bytes(data, data + size);
    SerializedFile* file = KOVRA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    CacheReaderBase* reader =
        KOVRA_NEW(MemoryBufferReader, kMemSerialization)(bytes.data(), bytes.size(), 256, "fuzz");
    // Half the inputs start 4 bytes in, as serialized files inside a bigger blob do.
    const UInt32 readOffset = (size > 0 && (data[size - 1] & 1)) ? 4 : 0;
    if (file->InitializeRead(reader, nullptr, 0, readOffset) == SerializedFileOpenResult::Ok)
    {
        SampleAsset* asset =
            static_cast<SampleAsset*>(Object::CreateInstanceOfType(&SampleAsset::s_Type, kMemBaseObject));
        for (const SerializedObjectEntry& entry : file->GetObjects())
        {
            const TypeTree* stored = nullptr;
            bool safe = false;
            file->ReadObject(entry.pathID, 1, true, &stored, &safe, *asset);
            const TypeDescriptor* type = nullptr;
            LocalObjectIdentifier script;
            MemLabelId label;
            file->GetProduceData(entry.pathID, &type, &script, &label);
        }
        DeleteObject(asset);
    }
    file->Release();
    return 0;
}
