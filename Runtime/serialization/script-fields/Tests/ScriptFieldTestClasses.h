// Script classes of the script-field tests: engine stand-ins in "KovraEngine.CoreModule.dll" and
// fixture classes in "TestScripts.dll", plus the class set the converter tables are built from.
#pragma once
#include "Runtime/IMGUI/GUIStyleTypes.h"
#include "Runtime/Scripting/Tests/EngineValueWrapperStandIns.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"
#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace sftests
{
using aotrun::Array;
using aotrun::List;
using aotrun::String;
using scriptingtests::CurveWrapper;
using scriptingtests::GradientWrapper;
using scriptingtests::NativeValueWrapper;

class EngineObject : public aotrun::Object
{
    AOTRUN_CLASS(EngineObject, aotrun::Object)
    void* m_CachedPtr = nullptr;
};
class ScriptBehaviour : public EngineObject
{
    AOTRUN_CLASS(ScriptBehaviour, EngineObject)
};
class SerializeField : public aotrun::Attribute
{
    AOTRUN_CLASS(SerializeField, aotrun::Attribute)
};
struct Vector3
{
    AOTRUN_CLASS(Vector3, void)
    float x, y, z;
};

// [Serializable] struct and class nested in the fixtures.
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
    Node* self = nullptr; // own type, not an engine object: never serialized
};
// Not serializable: a field of it is skipped.
class Loose : public aotrun::Object
{
    AOTRUN_CLASS(Loose, aotrun::Object)
    int32_t value = 0;
};

class Base : public ScriptBehaviour
{
    AOTRUN_CLASS(Base, ScriptBehaviour)
    int32_t m_BaseValue = 0;
};
class Mixed : public Base
{
    AOTRUN_CLASS(Mixed, Base)
    bool m_Flag = false;
    int32_t m_Count = 0;
    int16_t m_Short = 0;
    float m_Speed = 0;
    String* m_Name = nullptr;
    Vector3 m_Pos = {};
    Array<int32_t>* m_Ints = nullptr;
    List<int32_t>* m_List = nullptr;
    Inner m_Inner = {};
    Node* m_Node = nullptr;
    Array<Node*>* m_Nodes = nullptr;
    EngineObject* m_Ref = nullptr;
    int32_t m_Hidden = 0; // private
    int32_t m_Kept = 0;   // private with SerializeField
    int32_t m_ReadOnly = 0;
    Loose* m_Loose = nullptr;
    int64_t m_Wide = 0;
    static int32_t s_Static;
};

// Engine value types the rows know by identity (their fields do not matter to the rows).
struct Color
{
    AOTRUN_CLASS(Color, void)
    float r, g, b, a;
};
struct Color32
{
    AOTRUN_CLASS(Color32, void)
    uint8_t r, g, b, a;
};
struct LayerMask
{
    AOTRUN_CLASS(LayerMask, void)
    uint32_t m_Mask;
};
struct Matrix4x4
{
    AOTRUN_CLASS(Matrix4x4, void)
    float values[16];
};
struct Bounds
{
    AOTRUN_CLASS(Bounds, void)
    Vector3 m_Center, m_Extent;
};
class Texture2D : public EngineObject
{
    AOTRUN_CLASS(Texture2D, EngineObject)
};

// Wrappers of the other native values, on the same pattern as the curve and gradient stand-ins.
class RectOffsetWrapper : public NativeValueWrapper<::RectOffset>
{
    AOTRUN_CLASS(RectOffsetWrapper, aotrun::Object)
};
class StyleWrapper : public NativeValueWrapper<::GUIStyle>
{
    AOTRUN_CLASS(StyleWrapper, aotrun::Object)
public:
    int32_t m_AfterDeserializeCalls = 0;
    void InternalOnAfterDeserialize() { ++m_AfterDeserializeCalls; }
};

// Holds the four wrapped types, plain and as arrays.
class Wrapped : public ScriptBehaviour
{
    AOTRUN_CLASS(Wrapped, ScriptBehaviour)
    CurveWrapper* m_Curve = nullptr;
    GradientWrapper* m_Gradient = nullptr;
    RectOffsetWrapper* m_Offset = nullptr;
    StyleWrapper* m_Style = nullptr;
    Array<CurveWrapper*>* m_Curves = nullptr;
    List<StyleWrapper*>* m_Styles = nullptr;
};

// A referenced class whose name does not fit a reference type name's 128-byte buffer.
class VeryLongNamedObject : public EngineObject
{
    AOTRUN_CLASS(VeryLongNamedObject, EngineObject)
};
extern const char* const kVeryLongClassName;

// A fixed-size buffer of five 16-bit integers inside a serializable struct: the generated buffer
// struct is as large as the buffer and names its first element "FixedElementField".
struct ShortBuffer
{
    AOTRUN_CLASS(ShortBuffer, void)
    int16_t FixedElementField;
    int16_t rest[4];
};
struct Buffered
{
    AOTRUN_CLASS(Buffered, void)
    ShortBuffer m_Values;
    int32_t m_After;
};
class HoldsBuffer : public ScriptBehaviour
{
    AOTRUN_CLASS(HoldsBuffer, ScriptBehaviour)
    Buffered m_Buffered = {};
};

// One field of every kind the type tree describes.
class AllKinds : public ScriptBehaviour
{
    AOTRUN_CLASS(AllKinds, ScriptBehaviour)
    int32_t m_Int = 0;
    bool m_Bool = false;
    uint8_t m_Byte = 0;
    int8_t m_SByte = 0;
    int16_t m_Short = 0;
    uint16_t m_UShort = 0;
    char16_t m_Char = 0;
    uint32_t m_UInt = 0;
    int64_t m_Long = 0;
    uint64_t m_ULong = 0;
    float m_Float = 0;
    double m_Double = 0;
    String* m_Text = nullptr;
    Vector3 m_Position = {};
    Color m_Tint = {};
    Color32 m_Packed = {};
    LayerMask m_Layers = {};
    Matrix4x4 m_Matrix = {};
    Bounds m_Box = {};
    Array<int16_t>* m_Shorts = nullptr;
    Array<float>* m_Floats = nullptr;
    List<String*>* m_Texts = nullptr;
    Texture2D* m_Texture = nullptr;
    Array<EngineObject*>* m_Objects = nullptr;
    VeryLongNamedObject* m_LongNamed = nullptr;
    Node* m_Item = nullptr;
    List<Node*>* m_Items = nullptr;
    Inner m_Inline = {};
    RectOffsetWrapper* m_Offset = nullptr;
};

// The stream bytes of an object's script fields, and a read of such bytes (answers the bytes the
// read consumed).
dynamic_array<UInt8> StreamWriteScriptFieldsOf(aotrun::Object* object, ScriptingClassPtr klass);
size_t StreamReadScriptFieldsOf(aotrun::Object* object, ScriptingClassPtr klass, const dynamic_array<UInt8>& bytes);

// Installs the class set (corlib rows, the stand-ins above), builds and registers the stream and
// type-tree tables; idempotent.
void InstallScriptFieldTestTables();
} // namespace sftests
