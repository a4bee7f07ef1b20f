#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"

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

AOTRUN_REGISTER_CLASS(sftests::Color, kSFCoreModule, "KovraEngine", "Color")
void sftests::Color::Describe(aotrun::ClassBuilder<Color>&) {}
AOTRUN_REGISTER_CLASS(sftests::Color32, kSFCoreModule, "KovraEngine", "Color32")
void sftests::Color32::Describe(aotrun::ClassBuilder<Color32>&) {}
AOTRUN_REGISTER_CLASS(sftests::LayerMask, kSFCoreModule, "KovraEngine", "LayerMask")
void sftests::LayerMask::Describe(aotrun::ClassBuilder<LayerMask>&) {}
AOTRUN_REGISTER_CLASS(sftests::Matrix4x4, kSFCoreModule, "KovraEngine", "Matrix4x4")
void sftests::Matrix4x4::Describe(aotrun::ClassBuilder<Matrix4x4>&) {}
AOTRUN_REGISTER_CLASS(sftests::Bounds, kSFCoreModule, "KovraEngine", "Bounds")
void sftests::Bounds::Describe(aotrun::ClassBuilder<Bounds>&) {}
AOTRUN_REGISTER_CLASS(sftests::Texture2D, kSFCoreModule, "KovraEngine", "Texture2D")
void sftests::Texture2D::Describe(aotrun::ClassBuilder<Texture2D>&) {}

AOTRUN_REGISTER_CLASS(sftests::RectOffsetWrapper, kSFCoreModule, "KovraEngine", "RectOffset")
void sftests::RectOffsetWrapper::Describe(aotrun::ClassBuilder<RectOffsetWrapper>& builder)
{
    builder.Constructor<&RectOffsetWrapper::Ctor>();
    builder.Finalizer();
}
AOTRUN_REGISTER_CLASS(sftests::StyleWrapper, "KovraEngine.IMGUIModule.dll", "KovraEngine", "GUIStyle")
void sftests::StyleWrapper::Describe(aotrun::ClassBuilder<StyleWrapper>& builder)
{
    builder.Constructor<&StyleWrapper::Ctor>();
    builder.Method<&StyleWrapper::InternalOnAfterDeserialize>("InternalOnAfterDeserialize");
    builder.Finalizer();
}
AOTRUN_REGISTER_CLASS(sftests::Wrapped, kSFTestAssembly, "Fixtures", "Wrapped")
void sftests::Wrapped::Describe(aotrun::ClassBuilder<Wrapped>& builder)
{
    builder.Field("m_Curve", &Wrapped::m_Curve);
    builder.Field("m_Gradient", &Wrapped::m_Gradient);
    builder.Field("m_Offset", &Wrapped::m_Offset);
    builder.Field("m_Style", &Wrapped::m_Style);
    builder.Field("m_Curves", &Wrapped::m_Curves);
    builder.Field("m_Styles", &Wrapped::m_Styles);
}

const char* const sftests::kVeryLongClassName =
    "AVeryLongClassNameThatGoesOnAndOnForMoreThanOneHundredAndTwentyCharactersSoThatTheReferenceTypeNameBuff"
    "erCannotHoldItWholeAtAll";
AOTRUN_REGISTER_CLASS(sftests::VeryLongNamedObject, kSFTestAssembly, "Fixtures", sftests::kVeryLongClassName)
void sftests::VeryLongNamedObject::Describe(aotrun::ClassBuilder<VeryLongNamedObject>&) {}

AOTRUN_REGISTER_CLASS(sftests::ShortBuffer, kSFTestAssembly, "Fixtures", "<m_Values>e__FixedBuffer")
void sftests::ShortBuffer::Describe(aotrun::ClassBuilder<ShortBuffer>& builder)
{
    builder.Field("FixedElementField", &ShortBuffer::FixedElementField);
}
AOTRUN_REGISTER_CLASS(sftests::Buffered, kSFTestAssembly, "Fixtures", "Buffered")
void sftests::Buffered::Describe(aotrun::ClassBuilder<Buffered>& builder)
{
    builder.Serializable();
    builder.Field("m_Values", &Buffered::m_Values).Attribute<aotrun::FixedBufferAttribute>(nullptr, 5);
    builder.Field("m_After", &Buffered::m_After);
}
AOTRUN_REGISTER_CLASS(sftests::HoldsBuffer, kSFTestAssembly, "Fixtures", "HoldsBuffer")
void sftests::HoldsBuffer::Describe(aotrun::ClassBuilder<HoldsBuffer>& builder)
{
    builder.Field("m_Buffered", &HoldsBuffer::m_Buffered);
}

AOTRUN_REGISTER_CLASS(sftests::AllKinds, kSFTestAssembly, "Fixtures", "AllKinds")
void sftests::AllKinds::Describe(aotrun::ClassBuilder<AllKinds>& builder)
{
    builder.Field("m_Int", &AllKinds::m_Int);
    builder.Field("m_Bool", &AllKinds::m_Bool);
    builder.Field("m_Byte", &AllKinds::m_Byte);
    builder.Field("m_SByte", &AllKinds::m_SByte);
    builder.Field("m_Short", &AllKinds::m_Short);
    builder.Field("m_UShort", &AllKinds::m_UShort);
    builder.Field("m_Char", &AllKinds::m_Char);
    builder.Field("m_UInt", &AllKinds::m_UInt);
    builder.Field("m_Long", &AllKinds::m_Long);
    builder.Field("m_ULong", &AllKinds::m_ULong);
    builder.Field("m_Float", &AllKinds::m_Float);
    builder.Field("m_Double", &AllKinds::m_Double);
    builder.Field("m_Text", &AllKinds::m_Text);
    builder.Field("m_Position", &AllKinds::m_Position);
    builder.Field("m_Tint", &AllKinds::m_Tint);
    builder.Field("m_Packed", &AllKinds::m_Packed);
    builder.Field("m_Layers", &AllKinds::m_Layers);
    builder.Field("m_Matrix", &AllKinds::m_Matrix);
    builder.Field("m_Box", &AllKinds::m_Box);
    builder.Field("m_Shorts", &AllKinds::m_Shorts);
    builder.Field("m_Floats", &AllKinds::m_Floats);
    builder.Field("m_Texts", &AllKinds::m_Texts);
    builder.Field("m_Texture", &AllKinds::m_Texture);
    builder.Field("m_Objects", &AllKinds::m_Objects);
    builder.Field("m_LongNamed", &AllKinds::m_LongNamed);
    builder.Field("m_Item", &AllKinds::m_Item);
    builder.Field("m_Items", &AllKinds::m_Items);
    builder.Field("m_Inline", &AllKinds::m_Inline);
    builder.Field("m_Offset", &AllKinds::m_Offset);
}

dynamic_array<UInt8> sftests::StreamWriteScriptFieldsOf(aotrun::Object* object, ScriptingClassPtr klass)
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

size_t sftests::StreamReadScriptFieldsOf(aotrun::Object* object, ScriptingClassPtr klass,
                                         const dynamic_array<UInt8>& bytes)
{
    MemoryBufferReader reader(bytes.data(), bytes.size(), 64);
    StreamReadTransfer transfer;
    transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
    TransferScriptFields(transfer, object, klass, nullptr);
    return transfer.GetCachedReader().End();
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
    FillCommonScriptFieldClasses(common, classes);
    classes.rowClasses[kRowVector3] = Vector3::StaticClass();
    classes.rowClasses[kRowColor] = Color::StaticClass();
    classes.rowClasses[kRowColor32] = Color32::StaticClass();
    classes.rowClasses[kRowLayerMask] = LayerMask::StaticClass();
    classes.rowClasses[kRowMatrix4x4] = Matrix4x4::StaticClass();
    classes.rowClasses[kRowBounds] = Bounds::StaticClass();
    classes.rowClasses[kRowAnimationCurve] = CurveWrapper::StaticClass();
    classes.rowClasses[kRowGradient] = GradientWrapper::StaticClass();
    classes.rowClasses[kRowRectOffset] = RectOffsetWrapper::StaticClass();
    classes.rowClasses[kRowGUIStyle] = StyleWrapper::StaticClass();
    classes.engineObject = EngineObject::StaticClass();
    classes.scriptBehaviour = ScriptBehaviour::StaticClass();
    classes.serializeField = SerializeField::StaticClass();
    classes.isScriptAssembly = [](ScriptingImagePtr image)
    { return image == ScriptingClassGetImage(Node::StaticClass()); };
    CreateConverterStore();
    size_t passCount = 0;
    const ScriptConverterTableBuilder* passes = GetEngineConverterTableBuilders(&passCount);
    BuildScriptConverterTablesFrom(classes, passes, passCount);
}
