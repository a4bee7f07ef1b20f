// Script classes of the script-field tests: engine stand-ins in "KovraEngine.CoreModule.dll" and
// fixture classes in "TestScripts.dll", plus the class set the converter tables are built from.
#pragma once
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"
#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace sftests
{
using aotrun::Array;
using aotrun::List;
using aotrun::String;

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

// Installs the class set (corlib rows, the stand-ins above), builds and registers the stream
// tables; idempotent.
void InstallScriptFieldTestTables();
// The bytes the script stream writer gives for the object's fields.
dynamic_array<UInt8> StreamWriteScriptFieldBytes(ScriptingObjectPtr object, ScriptingClassPtr klass);
} // namespace sftests
