#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/StreamTransfer.h"

namespace
{
constexpr const char* kSFCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kSFTestAssembly = "TestScripts.dll";
} // namespace

AOTRUN_REGISTER_CLASS(sftests::EngineObject, kSFCoreModule, "KovraEngine", "Object")
void sftests::EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}
AOTRUN_REGISTER_CLASS(sftests::ScriptBehaviour, kSFCoreModule, "KovraEngine", "ScriptBehaviour")
void sftests::ScriptBehaviour::Describe(aotrun::ClassBuilder<ScriptBehaviour>&) {}
AOTRUN_REGISTER_CLASS(sftests::SerializeField, kSFCoreModule, "KovraEngine", "SerializeField")
void sftests::SerializeField::Describe(aotrun::ClassBuilder<SerializeField>&) {}
AOTRUN_REGISTER_CLASS(sftests::Vector3, kSFCoreModule, "KovraEngine", "Vector3")
void sftests::Vector3::Describe(aotrun::ClassBuilder<Vector3>& builder)
{
    builder.Field("x", &Vector3::x);
    builder.Field("y", &Vector3::y);
    builder.Field("z", &Vector3::z);
}

AOTRUN_REGISTER_CLASS(sftests::Inner, kSFTestAssembly, "Fixtures", "Inner")
void sftests::Inner::Describe(aotrun::ClassBuilder<Inner>& builder)
{
    builder.Serializable();
    builder.Field("a", &Inner::a);
    builder.Field("b", &Inner::b);
}
AOTRUN_REGISTER_CLASS(sftests::Node, kSFTestAssembly, "Fixtures", "Node")
void sftests::Node::Describe(aotrun::ClassBuilder<Node>& builder)
{
    builder.Serializable();
    builder.Field("value", &Node::value);
    builder.Field("self", &Node::self);
}
AOTRUN_REGISTER_CLASS(sftests::Loose, kSFTestAssembly, "Fixtures", "Loose")
void sftests::Loose::Describe(aotrun::ClassBuilder<Loose>& builder)
{
    builder.Field("value", &Loose::value);
}
AOTRUN_REGISTER_CLASS(sftests::Base, kSFTestAssembly, "Fixtures", "Base")
void sftests::Base::Describe(aotrun::ClassBuilder<Base>& builder)
{
    builder.Field("m_BaseValue", &Base::m_BaseValue);
}
int32_t sftests::Mixed::s_Static = 0;
AOTRUN_REGISTER_CLASS(sftests::Mixed, kSFTestAssembly, "Fixtures", "Mixed")
void sftests::Mixed::Describe(aotrun::ClassBuilder<Mixed>& builder)
{
    builder.Field("m_Flag", &Mixed::m_Flag);
    builder.Field("m_Count", &Mixed::m_Count);
    builder.Field("m_Short", &Mixed::m_Short);
    builder.Field("m_Speed", &Mixed::m_Speed);
    builder.Field("m_Name", &Mixed::m_Name);
    builder.Field("m_Pos", &Mixed::m_Pos);
    builder.Field("m_Ints", &Mixed::m_Ints);
    builder.Field("m_List", &Mixed::m_List);
    builder.Field("m_Inner", &Mixed::m_Inner);
    builder.Field("m_Node", &Mixed::m_Node);
    builder.Field("m_Nodes", &Mixed::m_Nodes);
    builder.Field("m_Ref", &Mixed::m_Ref);
    builder.Field("m_Hidden", &Mixed::m_Hidden, aotrun::kFieldPrivate);
    builder.Field("m_Kept", &Mixed::m_Kept, aotrun::kFieldPrivate).Attribute<SerializeField>();
    builder.Field("m_ReadOnly", &Mixed::m_ReadOnly, aotrun::kFieldPublic | aotrun::kFieldInitOnly);
    builder.Field("m_Loose", &Mixed::m_Loose);
    builder.Field("m_Wide", &Mixed::m_Wide);
    builder.StaticField("s_Static", &Mixed::s_Static);
}

void sftests::InstallScriptFieldTestTables()
{
    static bool s_installed = false;
    if (s_installed)
        return;
    s_installed = true;
    static CommonScriptingClasses common;
    LookUpCommonClasses(common);
    ScriptFieldClasses classes = {};
    ScriptingClassPtr* rows = classes.rowClasses;
    rows[kRowInt32] = common.int32;
    rows[kRowBoolean] = common.boolean;
    rows[kRowSingle] = common.floatSingle;
    rows[kRowString] = common.string;
    rows[kRowVector3] = Vector3::StaticClass();
    rows[kRowByte] = common.byte;
    rows[kRowInt16] = common.int16;
    rows[kRowInt64] = common.int64;
    rows[kRowChar] = common.character;
    rows[kRowSByte] = common.sByte;
    rows[kRowUInt16] = common.uInt16;
    rows[kRowUInt32] = common.uInt32;
    rows[kRowUInt64] = common.uInt64;
    rows[kRowDouble] = common.floatDouble;
    classes.engineObject = EngineObject::StaticClass();
    classes.scriptBehaviour = ScriptBehaviour::StaticClass();
    classes.serializeField = SerializeField::StaticClass();
    classes.multicastDelegate = common.multicastDelegate;
    classes.fixedBufferAttribute = common.fixedBufferAttribute;
    classes.corlib = ScriptingGetCorlib();
    classes.isScriptAssembly = [](ScriptingImagePtr image)
    { return image == ScriptingClassGetImage(Node::StaticClass()); };
    SetScriptFieldClasses(classes);
    CreateConverterStore();
    ConverterTable* read = new ConverterTable();
    BuildStreamReadConverterTable(*read);
    RegisterConverterTable(kTransferStreamRead, read);
    ConverterTable* write = new ConverterTable();
    BuildStreamWriteConverterTable(*write);
    RegisterConverterTable(kTransferStreamWrite, write);
}

dynamic_array<UInt8> sftests::StreamWriteScriptFieldBytes(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    BlockMemoryCacheWriter store(kMemTempAlloc);
    StreamWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(store);
    TransferScriptFields(transfer, object, klass, nullptr);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    store.CopyTo(bytes);
    return bytes;
}
