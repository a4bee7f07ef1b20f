// Fuzzes the serialized-file reader: every input is opened as a serialized file from memory and,
// when it opens, every object in it is read (stream or safe read, whatever the file selects) into
// an object of the sample layout and into a script-backed object whose script instance has fields
// of every kind (read by the script-field converters). Seeds come from serialized-file-seeds
// (tools/), which writes the sample layout in every version family, byte order and type-tree choice.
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
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"
#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/List.h"
#include "tools/serialized-file-writer/SampleAssetLayout.h"

// The script side: an engine-object base for references, nested serializable classes, and a class
// with a field of every kind the stream converters read.
namespace fuzzscripts
{
class EngineObject : public aotrun::Object
{
    AOTRUN_CLASS(EngineObject, aotrun::Object)
    void* m_CachedPtr = nullptr;
};
struct Inner
{
    AOTRUN_CLASS(Inner, void)
    int32_t a;
    uint8_t b;
};
class Node : public aotrun::Object
{
    AOTRUN_CLASS(Node, aotrun::Object)
    int32_t value = 0;
    aotrun::String* name = nullptr;
    aotrun::List<int32_t>* values = nullptr;
};
enum class Kind : int32_t
{
    None = 0,
    Some = 5,
};
class Fields : public aotrun::Object
{
    AOTRUN_CLASS(Fields, aotrun::Object)
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    uint16_t m_UShort = 0;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    int64_t m_Long = 0;
    uint64_t m_ULong = 0;
    float m_Float = 0;
    double m_Double = 0;
    aotrun::String* m_Text = nullptr;
    Kind m_Kind = Kind::None;
    Inner m_Inner = {};
    aotrun::Array<int32_t>* m_Ints = nullptr;
    aotrun::List<float>* m_Floats = nullptr;
    aotrun::List<aotrun::String*>* m_Texts = nullptr;
    Node* m_Node = nullptr;
    aotrun::Array<Node*>* m_Nodes = nullptr;
    aotrun::List<Node*>* m_NodeList = nullptr;
    aotrun::Array<Inner>* m_Inners = nullptr;
    EngineObject* m_Ref = nullptr;
    aotrun::Array<EngineObject*>* m_Refs = nullptr;
};
} // namespace fuzzscripts
AOTRUN_ENUM(fuzzscripts::Kind)

AOTRUN_REGISTER_CLASS(fuzzscripts::EngineObject, "KovraEngine.CoreModule.dll", "KovraEngine", "Object")
void fuzzscripts::EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}
AOTRUN_REGISTER_CLASS(fuzzscripts::Inner, "FuzzScripts.dll", "Fuzz", "Inner")
void fuzzscripts::Inner::Describe(aotrun::ClassBuilder<Inner>& builder)
{
    builder.Serializable();
    builder.Field("a", &Inner::a);
    builder.Field("b", &Inner::b);
}
AOTRUN_REGISTER_CLASS(fuzzscripts::Node, "FuzzScripts.dll", "Fuzz", "Node")
void fuzzscripts::Node::Describe(aotrun::ClassBuilder<Node>& builder)
{
    builder.Serializable();
    builder.Field("value", &Node::value);
    builder.Field("name", &Node::name);
    builder.Field("values", &Node::values);
}
AOTRUN_REGISTER_ENUM(fuzzscripts::Kind, "FuzzScripts.dll", "Fuzz", "Kind")
{
    values.Value("None", fuzzscripts::Kind::None).Value("Some", fuzzscripts::Kind::Some);
}
AOTRUN_REGISTER_CLASS(fuzzscripts::Fields, "FuzzScripts.dll", "Fuzz", "Fields")
void fuzzscripts::Fields::Describe(aotrun::ClassBuilder<Fields>& builder)
{
    builder.Field("m_Flag", &Fields::m_Flag);
    builder.Field("m_Byte", &Fields::m_Byte);
    builder.Field("m_Short", &Fields::m_Short);
    builder.Field("m_UShort", &Fields::m_UShort);
    builder.Field("m_Int", &Fields::m_Int);
    builder.Field("m_UInt", &Fields::m_UInt);
    builder.Field("m_Long", &Fields::m_Long);
    builder.Field("m_ULong", &Fields::m_ULong);
    builder.Field("m_Float", &Fields::m_Float);
    builder.Field("m_Double", &Fields::m_Double);
    builder.Field("m_Text", &Fields::m_Text);
    builder.Field("m_Kind", &Fields::m_Kind);
    builder.Field("m_Inner", &Fields::m_Inner);
    builder.Field("m_Ints", &Fields::m_Ints);
    builder.Field("m_Floats", &Fields::m_Floats);
    builder.Field("m_Texts", &Fields::m_Texts);
    builder.Field("m_Node", &Fields::m_Node);
    builder.Field("m_Nodes", &Fields::m_Nodes);
    builder.Field("m_NodeList", &Fields::m_NodeList);
    builder.Field("m_Inners", &Fields::m_Inners);
    builder.Field("m_Ref", &Fields::m_Ref);
    builder.Field("m_Refs", &Fields::m_Refs);
}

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

// A script-backed object as the loader sees one: a native field, then its script instance's fields.
class ScriptFieldHost : public Object
{
    KOVRA_DECLARE_OBJECT(ScriptFieldHost, Object)
public:
    ScriptFieldHost(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    void VirtualTransfer(StreamWriteTransfer& transfer) override
    {
        transfer.Transfer(m_Native, "m_Native");
        TransferScriptFields(transfer, m_Instance, fuzzscripts::Fields::StaticClass(), nullptr);
    }
    void VirtualTransfer(StreamReadTransfer& transfer) override
    {
        transfer.Transfer(m_Native, "m_Native");
        TransferScriptFields(transfer, m_Instance, fuzzscripts::Fields::StaticClass(), nullptr);
    }
    void VirtualTransfer(TypeTreeTransfer& transfer) override
    {
        transfer.Transfer(m_Native, "m_Native");
        TransferScriptFields(kTransferTypeTree, &transfer, m_Instance, fuzzscripts::Fields::StaticClass(), nullptr);
    }
    void VirtualTransfer(SafeReadTransfer& transfer) override
    {
        transfer.Transfer(m_Native, "m_Native");
        TransferScriptFields(kTransferSafeRead, &transfer, m_Instance, fuzzscripts::Fields::StaticClass(), nullptr);
    }
    void ResetToDefaults() override { m_Native = 0; }

    SInt32 m_Native = 0;
    fuzzscripts::Fields* m_Instance = nullptr;
};
KOVRA_IMPLEMENT_OBJECT(ScriptFieldHost, 9002);

namespace
{
bool SerializedFileFuzz_Quiet(LogType, const char*, va_list)
{
    return true;
}

// The classes the converter tables match, as the script runtime manager would look them up, then
// the engine's tables built from them.
void SerializedFileFuzz_InstallScriptFields()
{
    static CommonScriptingClasses common;
    LookUpCommonClasses(common);
    ScriptFieldClasses classes = {};
    FillCommonScriptFieldClasses(common, classes);
    classes.engineObject = fuzzscripts::EngineObject::StaticClass();
    classes.isScriptAssembly = [](ScriptingImagePtr image)
    { return image == ScriptingClassGetImage(fuzzscripts::Fields::StaticClass()); };
    size_t count = 0;
    const ScriptConverterTableBuilder* builders = GetEngineConverterTableBuilders(&count);
    BuildScriptConverterTablesFrom(classes, builders, count);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterNativeType(SampleAsset::s_Type);
    RegisterNativeType(ScriptFieldHost::s_Type);
    TypeRegistry::Finalize();
    if (!aotrun::Initialize())
        return 1;
    SerializedFileFuzz_InstallScriptFields();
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

        // The same objects again into the script-backed host: arbitrary bytes reach the script-field
        // converters (a stream read whenever the stored layout matches or the file has no trees).
        ScriptFieldHost* host = static_cast<ScriptFieldHost*>(
            Object::CreateInstanceOfType(&ScriptFieldHost::s_Type, kMemBaseObject));
        // A fresh instance per input (an input replays alone); the native host is not scanned by
        // the collector, so a handle keeps the instance alive while it is read into.
        host->m_Instance = aotrun::New<fuzzscripts::Fields>();
        const aotrun::GCHandle instanceHandle = aotrun::GCHandleNew(host->m_Instance, false);
        for (const SerializedObjectEntry& entry : file->GetObjects())
        {
            const TypeTree* stored = nullptr;
            bool safe = false;
            file->ReadObject(entry.pathID, 1, true, &stored, &safe, *host);
        }
        DeleteObject(host);
        aotrun::GCHandleFree(instanceHandle);
    }
    file->Release();
    return 0;
}
