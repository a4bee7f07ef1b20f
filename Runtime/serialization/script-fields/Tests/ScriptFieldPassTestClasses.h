// Script classes and native objects of the remap and safe-read pass tests: engine objects whose
// wrappers script fields refer to (two unrelated classes, so a reference of the wrong class can be
// stored), a behaviour holding references in every shape, and the tables of both passes.
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

namespace sftests
{
// Wrapper classes of the two native test types.
class ThingRef : public EngineObject
{
    AOTRUN_CLASS(ThingRef, EngineObject)
};
class OtherRef : public EngineObject
{
    AOTRUN_CLASS(OtherRef, EngineObject)
};

// [Serializable] class holding a reference.
class RefHolder : public aotrun::Object
{
    AOTRUN_CLASS(RefHolder, aotrun::Object)
    ThingRef* ref = nullptr;
    int32_t n = 0;
};
// [Serializable] struct holding a struct.
struct Outer
{
    AOTRUN_CLASS(Outer, void)
    Inner inner;
    int32_t c;
};

class Referrer : public ScriptBehaviour
{
    AOTRUN_CLASS(Referrer, ScriptBehaviour)
    int32_t m_Count = 0;
    ThingRef* m_Thing = nullptr;
    Array<ThingRef*>* m_Things = nullptr;
    List<ThingRef*>* m_ThingList = nullptr;
    RefHolder* m_Holder = nullptr;
    Array<RefHolder*>* m_Holders = nullptr;
    Array<Inner>* m_Inners = nullptr;
    Outer m_Outer = {};
    String* m_Text = nullptr;
    Array<String*>* m_Texts = nullptr;
    Array<float>* m_Floats = nullptr;
    List<float>* m_FloatList = nullptr;
};

// Stand-ins of engine value structs, in the script memory layout the converters rely on.
struct Vec3Int
{
    AOTRUN_CLASS(Vec3Int, void)
    int32_t x, y, z;
};
struct PropName
{
    AOTRUN_CLASS(PropName, void)
    int32_t id;
};
// A fixed-size buffer of four ints (the generated struct of "fixed int buf[4]").
struct IntBuffer4
{
    AOTRUN_CLASS(IntBuffer4, void)
    int32_t FixedElementField;
    int32_t rest[3];
};
struct FixedHolder
{
    AOTRUN_CLASS(FixedHolder, void)
    IntBuffer4 buf;
};

class Values : public ScriptBehaviour
{
    AOTRUN_CLASS(Values, ScriptBehaviour)
    Vec3Int m_Cell = {};
    Matrix4x4 m_Matrix = {}; // column by column
    PropName m_Prop = {};
    Color32 m_Tint = {};
    LayerMask m_Layers = {};
    FixedHolder m_Fixed = {};
    Array<Vec3Int>* m_Cells = nullptr;
    Array<PropName>* m_Props = nullptr;
};

// The serialization-callback interface and a behaviour that counts its calls (the counters are
// private, so not serialized).
class IReceiver
{
    AOTRUN_CLASS(IReceiver, void)
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

protected:
    ~IReceiver() = default;
};
class Counted : public ScriptBehaviour, public IReceiver
{
    AOTRUN_CLASS(Counted, ScriptBehaviour)
    int32_t m_Value = 0;
    ThingRef* m_Thing = nullptr;
    int32_t before = 0;
    int32_t after = 0;
    void OnBeforeSerialize() override { ++before; }
    void OnAfterDeserialize() override { ++after; }
};

// Installs the stream tables (InstallScriptFieldTestTables), adds the value stand-ins above to the
// rows, builds and registers the safe-read and remap tables, the primitive conversions, and the native-type
// lookup that gives SFPassThing objects ThingRef wrappers and SFPassOther objects OtherRef wrappers;
// idempotent.
void InstallScriptFieldPassTables();
} // namespace sftests

class SFPassThing : public Object
{
    KOVRA_DECLARE_OBJECT(SFPassThing, Object)
public:
    SFPassThing(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};
class SFPassOther : public Object
{
    KOVRA_DECLARE_OBJECT(SFPassOther, Object)
public:
    SFPassOther(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};
