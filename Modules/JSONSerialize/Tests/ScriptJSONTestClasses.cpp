#include "Modules/JSONSerialize/Tests/ScriptJSONTestClasses.h"

#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
constexpr const char* kJSONTestCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kJSONTestAssembly = "JSONTestScripts.dll";
} // namespace

#define KOVRA_JSON_TEST_ENGINE_STRUCT(Name)                                                                  \
    AOTRUN_REGISTER_CLASS(jsontests::Name, kJSONTestCoreModule, "KovraEngine", #Name)                        \
    void jsontests::Name::Describe(aotrun::ClassBuilder<Name>&) {}
KOVRA_JSON_TEST_ENGINE_STRUCT(Vector2)
KOVRA_JSON_TEST_ENGINE_STRUCT(Vector2Int)
KOVRA_JSON_TEST_ENGINE_STRUCT(Vector3)
KOVRA_JSON_TEST_ENGINE_STRUCT(Vector3Int)
KOVRA_JSON_TEST_ENGINE_STRUCT(Vector4)
KOVRA_JSON_TEST_ENGINE_STRUCT(Quaternion)
KOVRA_JSON_TEST_ENGINE_STRUCT(Color)
KOVRA_JSON_TEST_ENGINE_STRUCT(Color32)
KOVRA_JSON_TEST_ENGINE_STRUCT(Rect)
KOVRA_JSON_TEST_ENGINE_STRUCT(RectInt)
KOVRA_JSON_TEST_ENGINE_STRUCT(Bounds)
KOVRA_JSON_TEST_ENGINE_STRUCT(BoundsInt)
KOVRA_JSON_TEST_ENGINE_STRUCT(Matrix4x4)
KOVRA_JSON_TEST_ENGINE_STRUCT(LayerMask)
KOVRA_JSON_TEST_ENGINE_STRUCT(PropertyName)
#undef KOVRA_JSON_TEST_ENGINE_STRUCT

AOTRUN_REGISTER_CLASS(jsontests::IntBuffer4, kJSONTestAssembly, "Fixtures", "IntBuffer4")
void jsontests::IntBuffer4::Describe(aotrun::ClassBuilder<IntBuffer4>& builder)
{
    builder.Field("FixedElementField", &IntBuffer4::FixedElementField);
}
AOTRUN_REGISTER_CLASS(jsontests::Holder, kJSONTestAssembly, "Fixtures", "Holder")
void jsontests::Holder::Describe(aotrun::ClassBuilder<Holder>& builder)
{
    builder.Serializable();
    builder.Field("a", &Holder::a);
    builder.Field("buffer", &Holder::buffer)
        .Attribute<aotrun::FixedBufferAttribute>(aotrun::ClassOf<int32_t>(), int32_t(4));
}
AOTRUN_REGISTER_CLASS(jsontests::Item, kJSONTestAssembly, "Fixtures", "Item")
void jsontests::Item::Describe(aotrun::ClassBuilder<Item>& builder)
{
    builder.Serializable();
    builder.Field("value", &Item::value);
    builder.Field("label", &Item::label);
}
AOTRUN_REGISTER_CLASS(jsontests::Simple, kJSONTestAssembly, "Fixtures", "Simple")
void jsontests::Simple::Describe(aotrun::ClassBuilder<Simple>& builder)
{
    builder.Field("a", &Simple::a);
    builder.Field("f", &Simple::f);
    builder.Field("b", &Simple::b);
    builder.Field("s", &Simple::s);
}
AOTRUN_REGISTER_CLASS(jsontests::Every, kJSONTestAssembly, "Fixtures", "Every")
void jsontests::Every::Describe(aotrun::ClassBuilder<Every>& builder)
{
    builder.Field("m_Bool", &Every::m_Bool);
    builder.Field("m_Byte", &Every::m_Byte);
    builder.Field("m_SByte", &Every::m_SByte);
    builder.Field("m_Short", &Every::m_Short);
    builder.Field("m_UShort", &Every::m_UShort);
    builder.Field("m_Char", &Every::m_Char);
    builder.Field("m_Int", &Every::m_Int);
    builder.Field("m_UInt", &Every::m_UInt);
    builder.Field("m_Long", &Every::m_Long);
    builder.Field("m_ULong", &Every::m_ULong);
    builder.Field("m_Float", &Every::m_Float);
    builder.Field("m_Double", &Every::m_Double);
    builder.Field("m_String", &Every::m_String);
    builder.Field("m_V2", &Every::m_V2);
    builder.Field("m_V2i", &Every::m_V2i);
    builder.Field("m_V3", &Every::m_V3);
    builder.Field("m_V3i", &Every::m_V3i);
    builder.Field("m_V4", &Every::m_V4);
    builder.Field("m_Q", &Every::m_Q);
    builder.Field("m_Color", &Every::m_Color);
    builder.Field("m_Color32", &Every::m_Color32);
    builder.Field("m_Rect", &Every::m_Rect);
    builder.Field("m_RectInt", &Every::m_RectInt);
    builder.Field("m_Bounds", &Every::m_Bounds);
    builder.Field("m_BoundsInt", &Every::m_BoundsInt);
    builder.Field("m_Matrix", &Every::m_Matrix);
    builder.Field("m_Mask", &Every::m_Mask);
    builder.Field("m_Property", &Every::m_Property);
    builder.Field("m_Ints", &Every::m_Ints);
    builder.Field("m_Bools", &Every::m_Bools);
    builder.Field("m_Longs", &Every::m_Longs);
    builder.Field("m_Doubles", &Every::m_Doubles);
    builder.Field("m_Vectors", &Every::m_Vectors);
    builder.Field("m_Matrices", &Every::m_Matrices);
    builder.Field("m_Strings", &Every::m_Strings);
    builder.Field("m_IntList", &Every::m_IntList);
    builder.Field("m_Holder", &Every::m_Holder);
    builder.Field("m_Item", &Every::m_Item);
    builder.Field("m_Items", &Every::m_Items);
    builder.Field("m_Holders", &Every::m_Holders);
    builder.Field("m_Ref", &Every::m_Ref);
    builder.Field("m_Refs", &Every::m_Refs);
    builder.Field("m_Component", &Every::m_Component);
}

AOTRUN_REGISTER_CLASS(jsontests::RectOffsetWrapper, kJSONTestCoreModule, "KovraEngine", "RectOffset")
void jsontests::RectOffsetWrapper::Describe(aotrun::ClassBuilder<RectOffsetWrapper>& builder)
{
    builder.Constructor<&RectOffsetWrapper::Ctor>();
    builder.Finalizer();
}
int32_t jsontests::StyleWrapper::s_CallCounter = 0;
AOTRUN_REGISTER_CLASS(jsontests::StyleWrapper, "KovraEngine.IMGUIModule.dll", "KovraEngine", "GUIStyle")
void jsontests::StyleWrapper::Describe(aotrun::ClassBuilder<StyleWrapper>& builder)
{
    builder.Constructor<&StyleWrapper::Ctor>();
    builder.Method<&StyleWrapper::InternalOnAfterDeserialize>("InternalOnAfterDeserialize");
    builder.Finalizer();
}
AOTRUN_REGISTER_CLASS(jsontests::Wrapped, kJSONTestAssembly, "Fixtures", "Wrapped")
void jsontests::Wrapped::Describe(aotrun::ClassBuilder<Wrapped>& builder)
{
    builder.Field("m_Curve", &Wrapped::m_Curve);
    builder.Field("m_Gradient", &Wrapped::m_Gradient);
    builder.Field("m_Offset", &Wrapped::m_Offset);
    builder.Field("m_Style", &Wrapped::m_Style);
    builder.Field("m_Curves", &Wrapped::m_Curves);
    builder.Field("m_Gradients", &Wrapped::m_Gradients);
    builder.Field("m_Offsets", &Wrapped::m_Offsets);
    builder.Field("m_Styles", &Wrapped::m_Styles);
}

AOTRUN_REGISTER_CLASS(jsontests::ISerializationCallbackReceiver, kJSONTestCoreModule, "KovraEngine",
                      "ISerializationCallbackReceiver")
void jsontests::ISerializationCallbackReceiver::Describe(aotrun::ClassBuilder<ISerializationCallbackReceiver>& builder)
{
    builder.Method<&ISerializationCallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize");
    builder.Method<&ISerializationCallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize");
}
std::vector<std::string>& jsontests::ScriptJSONCallbackLog()
{
    static std::vector<std::string> s_log;
    return s_log;
}
AOTRUN_REGISTER_CLASS(jsontests::CallbackChild, kJSONTestAssembly, "Fixtures", "CallbackChild")
void jsontests::CallbackChild::Describe(aotrun::ClassBuilder<CallbackChild>& builder)
{
    builder.Serializable();
    builder.Implements<ISerializationCallbackReceiver>();
    builder.Field("value", &CallbackChild::value);
    builder.Method<&CallbackChild::OnBeforeSerialize>("OnBeforeSerialize");
    builder.Method<&CallbackChild::OnAfterDeserialize>("OnAfterDeserialize");
}
void jsontests::CallbackChild::OnBeforeSerialize()
{
    ScriptJSONCallbackLog().push_back("child before " + std::to_string(value));
}
void jsontests::CallbackChild::OnAfterDeserialize()
{
    ScriptJSONCallbackLog().push_back("child after " + std::to_string(value));
}
AOTRUN_REGISTER_CLASS(jsontests::CallbackParent, kJSONTestAssembly, "Fixtures", "CallbackParent")
void jsontests::CallbackParent::Describe(aotrun::ClassBuilder<CallbackParent>& builder)
{
    builder.Implements<ISerializationCallbackReceiver>();
    builder.Field("value", &CallbackParent::value);
    builder.Field("stamp", &CallbackParent::stamp);
    builder.Field("child", &CallbackParent::child);
    builder.Field("children", &CallbackParent::children);
    builder.Method<&CallbackParent::OnBeforeSerialize>("OnBeforeSerialize");
    builder.Method<&CallbackParent::OnAfterDeserialize>("OnAfterDeserialize");
}
void jsontests::CallbackParent::OnBeforeSerialize()
{
    ScriptJSONCallbackLog().push_back("parent before " + std::to_string(value));
    stamp = value + 1000;
}
void jsontests::CallbackParent::OnAfterDeserialize()
{
    ScriptJSONCallbackLog().push_back("parent after " + std::to_string(value));
}

void jsontests::InstallScriptJSONTestTables()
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
    rows[kRowVector3Int] = Vector3Int::StaticClass();
    rows[kRowVector2] = Vector2::StaticClass();
    rows[kRowVector2Int] = Vector2Int::StaticClass();
    rows[kRowQuaternion] = Quaternion::StaticClass();
    rows[kRowColor] = Color::StaticClass();
    rows[kRowBounds] = Bounds::StaticClass();
    rows[kRowBoundsInt] = BoundsInt::StaticClass();
    rows[kRowByte] = common.byte;
    rows[kRowInt16] = common.int16;
    rows[kRowInt64] = common.int64;
    rows[kRowChar] = common.character;
    rows[kRowVector4] = Vector4::StaticClass();
    rows[kRowRect] = Rect::StaticClass();
    rows[kRowRectInt] = RectInt::StaticClass();
    rows[kRowMatrix4x4] = Matrix4x4::StaticClass();
    rows[kRowColor32] = Color32::StaticClass();
    rows[kRowLayerMask] = LayerMask::StaticClass();
    rows[kRowPropertyName] = PropertyName::StaticClass();
    rows[kRowSByte] = common.sByte;
    rows[kRowUInt16] = common.uInt16;
    rows[kRowUInt32] = common.uInt32;
    rows[kRowUInt64] = common.uInt64;
    rows[kRowDouble] = common.floatDouble;
    rows[kRowAnimationCurve] = CurveWrapper::StaticClass();
    rows[kRowGradient] = GradientWrapper::StaticClass();
    rows[kRowRectOffset] = RectOffsetWrapper::StaticClass();
    rows[kRowGUIStyle] = StyleWrapper::StaticClass();
    classes.callbackReceiver = ISerializationCallbackReceiver::StaticClass();
    classes.onBeforeSerialize = ScriptingFindMethodByName(classes.callbackReceiver, "OnBeforeSerialize");
    classes.onAfterDeserialize = ScriptingFindMethodByName(classes.callbackReceiver, "OnAfterDeserialize");
    classes.engineObject = EngineObject::StaticClass();
    classes.scriptBehaviour = scriptingtests::EngineScriptBehaviour::StaticClass();
    classes.scriptableObject = scriptingtests::EngineScriptableObject::StaticClass();
    classes.multicastDelegate = common.multicastDelegate;
    classes.fixedBufferAttribute = common.fixedBufferAttribute;
    classes.corlib = ScriptingGetCorlib();
    classes.isScriptAssembly = [](ScriptingImagePtr image)
    { return image == ScriptingClassGetImage(Item::StaticClass()); };
    SetScriptFieldClasses(classes);
    CreateConverterStore();
    RegisterJSONConverterTables();
}
