// Script classes of the JSON script-object tests: value-type stand-ins of the engine's script
// structs in "KovraEngine.CoreModule.dll" and fixture classes in "JSONTestScripts.dll", plus the
// class set the converter tables are built from.
#pragma once
#include <string>
#include <vector>

#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Curves/Gradient.h"
#include "Runtime/IMGUI/GUIStyleTypes.h"
#include "Runtime/Scripting/Tests/EngineStandIns.h"
#include "Runtime/Scripting/Tests/EngineValueWrapperStandIns.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace jsontests
{
using aotrun::Array;
using aotrun::List;
using aotrun::String;
using EngineObject = scriptingtests::EngineObject;

#define KOVRA_JSON_TEST_STRUCT(Name, Type, Count)                                                            \
    struct Name                                                                                              \
    {                                                                                                        \
        AOTRUN_CLASS(Name, void)                                                                             \
        Type v[Count];                                                                                       \
    };
KOVRA_JSON_TEST_STRUCT(Vector2, float, 2)
KOVRA_JSON_TEST_STRUCT(Vector2Int, int32_t, 2)
KOVRA_JSON_TEST_STRUCT(Vector3, float, 3)
KOVRA_JSON_TEST_STRUCT(Vector3Int, int32_t, 3)
KOVRA_JSON_TEST_STRUCT(Vector4, float, 4)
KOVRA_JSON_TEST_STRUCT(Quaternion, float, 4)
KOVRA_JSON_TEST_STRUCT(Color, float, 4)
KOVRA_JSON_TEST_STRUCT(Color32, uint8_t, 4)
KOVRA_JSON_TEST_STRUCT(Rect, float, 4)
KOVRA_JSON_TEST_STRUCT(RectInt, int32_t, 4)
KOVRA_JSON_TEST_STRUCT(Bounds, float, 6)
KOVRA_JSON_TEST_STRUCT(BoundsInt, int32_t, 6)
KOVRA_JSON_TEST_STRUCT(Matrix4x4, float, 16)
KOVRA_JSON_TEST_STRUCT(LayerMask, uint32_t, 1)
KOVRA_JSON_TEST_STRUCT(PropertyName, int32_t, 1)
#undef KOVRA_JSON_TEST_STRUCT
// The generated struct of a fixed buffer of four ints.
struct IntBuffer4
{
    AOTRUN_CLASS(IntBuffer4, void)
    int32_t FixedElementField;
    int32_t rest[3];
};

// [Serializable] struct with a fixed buffer, and class.
struct Holder
{
    AOTRUN_CLASS(Holder, void)
    int32_t a;
    IntBuffer4 buffer;
};
class Item : public aotrun::Object
{
    AOTRUN_CLASS(Item, aotrun::Object)
    int32_t value = 0;
    String* label = nullptr;
};

class Simple : public aotrun::Object
{
    AOTRUN_CLASS(Simple, aotrun::Object)
    int32_t a = 0;
    float f = 0;
    bool b = false;
    String* s = nullptr;
};

class Every : public aotrun::Object
{
    AOTRUN_CLASS(Every, aotrun::Object)
    bool m_Bool = false;
    uint8_t m_Byte = 0;
    int8_t m_SByte = 0;
    int16_t m_Short = 0;
    uint16_t m_UShort = 0;
    char16_t m_Char = 0;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    int64_t m_Long = 0;
    uint64_t m_ULong = 0;
    float m_Float = 0;
    double m_Double = 0;
    String* m_String = nullptr;
    Vector2 m_V2 = {};
    Vector2Int m_V2i = {};
    Vector3 m_V3 = {};
    Vector3Int m_V3i = {};
    Vector4 m_V4 = {};
    Quaternion m_Q = {};
    Color m_Color = {};
    Color32 m_Color32 = {};
    Rect m_Rect = {};
    RectInt m_RectInt = {};
    Bounds m_Bounds = {};
    BoundsInt m_BoundsInt = {};
    Matrix4x4 m_Matrix = {};
    LayerMask m_Mask = {};
    PropertyName m_Property = {};
    Array<int32_t>* m_Ints = nullptr;
    Array<bool>* m_Bools = nullptr;
    Array<int64_t>* m_Longs = nullptr;
    Array<double>* m_Doubles = nullptr;
    Array<Vector3>* m_Vectors = nullptr;
    Array<Matrix4x4>* m_Matrices = nullptr;
    Array<String*>* m_Strings = nullptr;
    List<int32_t>* m_IntList = nullptr;
    Holder m_Holder = {};
    Item* m_Item = nullptr;
    Array<Item*>* m_Items = nullptr;
    Array<Holder>* m_Holders = nullptr;
    EngineObject* m_Ref = nullptr;
    Array<EngineObject*>* m_Refs = nullptr;
    scriptingtests::EngineComponent* m_Component = nullptr; // a narrower reference type
};

// Wrappers of native values: the curve and gradient stand-ins are the scripting tests' own; the rect
// offset and style follow their pattern (the pointer right after the object header, the value made
// by the script constructor and freed by the finalizer).
using scriptingtests::CurveWrapper;
using scriptingtests::GradientWrapper;
using scriptingtests::NativeValueWrapper;
class RectOffsetWrapper : public NativeValueWrapper<::RectOffset>
{
    AOTRUN_CLASS(RectOffsetWrapper, aotrun::Object)
};
// The style's after-read method records the order of its calls over every style.
class StyleWrapper : public NativeValueWrapper<::GUIStyle>
{
    AOTRUN_CLASS(StyleWrapper, aotrun::Object)
public:
    int32_t m_AfterDeserializeCalls = 0;
    int32_t m_LastCallOrder = 0;
    static int32_t s_CallCounter;
    void InternalOnAfterDeserialize()
    {
        ++m_AfterDeserializeCalls;
        m_LastCallOrder = ++s_CallCounter;
    }
};

// The four wrapped types, plain and as arrays or lists.
class Wrapped : public aotrun::Object
{
    AOTRUN_CLASS(Wrapped, aotrun::Object)
    CurveWrapper* m_Curve = nullptr;
    GradientWrapper* m_Gradient = nullptr;
    RectOffsetWrapper* m_Offset = nullptr;
    StyleWrapper* m_Style = nullptr;
    Array<CurveWrapper*>* m_Curves = nullptr;
    Array<GradientWrapper*>* m_Gradients = nullptr;
    Array<RectOffsetWrapper*>* m_Offsets = nullptr;
    List<StyleWrapper*>* m_Styles = nullptr;
};

// The serialization-callback interface the frame recognises, and receivers that log each call
// with the value their field holds at that moment ("<who> <callback> <value>").
class ISerializationCallbackReceiver
{
    AOTRUN_CLASS(ISerializationCallbackReceiver, void)
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

protected:
    ~ISerializationCallbackReceiver() = default;
};
std::vector<std::string>& ScriptJSONCallbackLog();
class CallbackChild : public aotrun::Object, public ISerializationCallbackReceiver
{
    AOTRUN_CLASS(CallbackChild, aotrun::Object)
    int32_t value = 0;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
};
// Its before-serialize call also sets stamp, which the text must carry.
class CallbackParent : public aotrun::Object, public ISerializationCallbackReceiver
{
    AOTRUN_CLASS(CallbackParent, aotrun::Object)
    int32_t value = 0;
    int32_t stamp = 0;
    CallbackChild* child = nullptr;
    Array<CallbackChild*>* children = nullptr;
    void OnBeforeSerialize() override;
    void OnAfterDeserialize() override;
};

// Installs the class set (corlib rows, the stand-ins above), builds and registers the JSON
// tables through the module's registration; idempotent.
void InstallScriptJSONTestTables();
} // namespace jsontests
