// Registration and helpers of the serialized-file test classes.
#include "Runtime/serialization/files/Tests/FileTestClasses.h"

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(SerTestAsset, kSerTestAssetID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SerTestAsset)
KOVRA_IMPLEMENT_OBJECT(SerFormerHolder, kSerFormerHolderID);
KOVRA_IMPLEMENT_OBJECT(SerScriptHost, kSerScriptHostID);
KOVRA_IMPLEMENT_OBJECT(SerScriptStandIn, 114);

namespace
{
const SInt32 s_formerIDs[] = {2, 1011, 1012};
IManagedObjectHost* SerTest_Host(Object*)
{
    return nullptr;
}
const TypeAttribute s_formerAttributes[] = {{kTypeAttributeFormerClassIDList, s_formerIDs}};
const TypeAttribute s_hostAttributes[] = {
    {kTypeAttributeManagedObjectHost, reinterpret_cast<const void*>(&SerTest_Host)}};

struct SerTestRegistrar
{
    SerTestRegistrar()
    {
        SerFormerHolder::s_Type.attributes = s_formerAttributes;
        SerFormerHolder::s_Type.attributeCount = 1;
        SerScriptHost::s_Type.attributes = s_hostAttributes;
        SerScriptHost::s_Type.attributeCount = 1;
        RegisterNativeType(SerTestAsset::s_Type);
        RegisterNativeType(SerFormerHolder::s_Type);
        RegisterNativeType(SerScriptHost::s_Type);
        RegisterNativeType(SerScriptStandIn::s_Type);
    }
};
SerTestRegistrar s_serTestRegistrar;
} // namespace

std::vector<SInt32>& SerTestAwakeLog()
{
    static std::vector<SInt32> s_log;
    return s_log;
}

std::function<void(Object&)>& SerTestHolderAwakeHook()
{
    static std::function<void(Object&)> s_hook;
    return s_hook;
}

TypeTree MakeClassTree(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    return tree;
}

SerializedFile* OpenBytes(const std::vector<UInt8>& bytes, SerializedFileOpenResult* outResult,
                          UInt32 options, UInt32 readOffset, const char* name)
{
    SerializedFile* file = KOVRA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    CacheReaderBase* reader =
        KOVRA_NEW(MemoryBufferReader, kMemSerialization)(bytes.data(), bytes.size(), 7168, name);
    *outResult = file->InitializeRead(reader, nullptr, options, readOffset);
    return file;
}

SerTestAsset* NewAsset()
{
    return static_cast<SerTestAsset*>(Object::CreateInstanceOfType(&SerTestAsset::s_Type, kMemBaseObject));
}
