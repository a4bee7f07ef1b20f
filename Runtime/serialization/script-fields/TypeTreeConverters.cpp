// The converter table of the type-tree pass: describes script fields as type-tree nodes, in the
// node order and alignment the stream passes read and write their bytes. No converter reads a
// field's value; the only change to script objects is the creation of missing nested instances.
#include <cstdio>
#include <cstring>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/script-fields/Internal/ScriptFieldConverters.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

namespace
{
constexpr UInt32 kTypeTreeFlowMapping = 0x200000;

// A node and its children as data: leaves carry a byte size, composites their members.
struct TypeTreeShape;
struct TypeTreeMember
{
    const char* name;
    const TypeTreeShape* shape;
    UInt32 offset; // inside the value
    UInt32 metaFlags;
};
struct TypeTreeShape
{
    const char* typeName;
    SInt32 byteSize; // leaves; 0 for composites
    SInt16 version;  // 0: left alone
    bool flow;
    const TypeTreeMember* members;
    UInt32 memberCount;
};

template <size_t N>
constexpr TypeTreeShape TypeTree_Composite(const char* typeName, const TypeTreeMember (&members)[N], SInt16 version = 0,
                                           bool flow = false)
{
    return TypeTreeShape{typeName, 0, version, flow, members, UInt32(N)};
}

constexpr TypeTreeShape kShapeInt = {"int", 4, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeUInt8 = {"UInt8", 1, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeFloat = {"float", 4, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeSInt16 = {"SInt16", 2, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeSInt64 = {"SInt64", 8, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeUInt16 = {"UInt16", 2, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeSInt8 = {"SInt8", 1, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeUInt32 = {"unsigned int", 4, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeUInt64 = {"UInt64", 8, 0, false, nullptr, 0};
constexpr TypeTreeShape kShapeDouble = {"double", 8, 0, false, nullptr, 0};

constexpr TypeTreeMember kXYZFloat[] = {{"x", &kShapeFloat, 0, 0}, {"y", &kShapeFloat, 4, 0}, {"z", &kShapeFloat, 8, 0}};
constexpr TypeTreeMember kXYZInt[] = {{"x", &kShapeInt, 0, 0}, {"y", &kShapeInt, 4, 0}, {"z", &kShapeInt, 8, 0}};
constexpr TypeTreeMember kXYFloat[] = {{"x", &kShapeFloat, 0, 0}, {"y", &kShapeFloat, 4, 0}};
constexpr TypeTreeMember kXYInt[] = {{"x", &kShapeInt, 0, 0}, {"y", &kShapeInt, 4, 0}};
constexpr TypeTreeMember kXYZWFloat[] = {
    {"x", &kShapeFloat, 0, 0}, {"y", &kShapeFloat, 4, 0}, {"z", &kShapeFloat, 8, 0}, {"w", &kShapeFloat, 12, 0}};
constexpr TypeTreeMember kRGBAFloat[] = {
    {"r", &kShapeFloat, 0, 1}, {"g", &kShapeFloat, 4, 1}, {"b", &kShapeFloat, 8, 1}, {"a", &kShapeFloat, 12, 1}};
constexpr TypeTreeMember kRectFloat[] = {{"x", &kShapeFloat, 0, 0},
                                         {"y", &kShapeFloat, 4, 0},
                                         {"width", &kShapeFloat, 8, 0},
                                         {"height", &kShapeFloat, 12, 0}};
constexpr TypeTreeMember kRectInt[] = {
    {"x", &kShapeInt, 0, 0}, {"y", &kShapeInt, 4, 0}, {"width", &kShapeInt, 8, 0}, {"height", &kShapeInt, 12, 0}};
constexpr TypeTreeMember kColor32Members[] = {{"rgba", &kShapeUInt32, 0, 1}};
constexpr TypeTreeMember kLayerMaskMembers[] = {{"m_Bits", &kShapeUInt32, 0, 0x400001}};

constexpr TypeTreeShape kShapeVector3 = TypeTree_Composite("Vector3f", kXYZFloat, 0, true);
constexpr TypeTreeShape kShapeVector3Int = TypeTree_Composite("int3_storage", kXYZInt, 0, true);
constexpr TypeTreeShape kShapeVector2 = TypeTree_Composite("Vector2f", kXYFloat, 0, true);
constexpr TypeTreeShape kShapeVector2Int = TypeTree_Composite("int2_storage", kXYInt, 0, true);
constexpr TypeTreeShape kShapeQuaternion = TypeTree_Composite("Quaternionf", kXYZWFloat, 0, true);
constexpr TypeTreeShape kShapeColor = TypeTree_Composite("ColorRGBA", kRGBAFloat, 0, true);
constexpr TypeTreeShape kShapeVector4 = TypeTree_Composite("Vector4f", kXYZWFloat, 0, true);
constexpr TypeTreeShape kShapeRect = TypeTree_Composite("Rectf", kRectFloat, 2);
constexpr TypeTreeShape kShapeRectInt = TypeTree_Composite("RectInt", kRectInt);
constexpr TypeTreeShape kShapeColor32 = TypeTree_Composite("ColorRGBA", kColor32Members, 2);
constexpr TypeTreeShape kShapeLayerMask = TypeTree_Composite("BitField", kLayerMaskMembers, 2);

constexpr TypeTreeMember kBoundsMembers[] = {{"m_Center", &kShapeVector3, 0, 0}, {"m_Extent", &kShapeVector3, 12, 0}};
constexpr TypeTreeMember kBoundsIntMembers[] = {{"m_Position", &kShapeVector3Int, 0, 0},
                                                {"m_Size", &kShapeVector3Int, 12, 0}};
constexpr TypeTreeShape kShapeBounds = TypeTree_Composite("AABB", kBoundsMembers);
constexpr TypeTreeShape kShapeBoundsInt = TypeTree_Composite("BoundsInt", kBoundsIntMembers);

// Nodes "e00" ... "e33" row by row; the value keeps its floats column by column.
struct TypeTreeMatrixMembers
{
    char names[16][4];
    TypeTreeMember members[16];
    constexpr TypeTreeMatrixMembers() : names(), members()
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                const int i = 4 * r + c;
                names[i][0] = 'e';
                names[i][1] = char('0' + r);
                names[i][2] = char('0' + c);
                names[i][3] = 0;
                members[i] = {names[i], &kShapeFloat, UInt32(4 * (4 * c + r)), 0};
            }
    }
};
constexpr TypeTreeMatrixMembers kMatrixMembers;
constexpr TypeTreeShape kShapeMatrix4x4 = {"Matrix4x4f", 0, 0, false, kMatrixMembers.members, 16};

const UInt8* TypeTree_Offset(const void* data, UInt32 offset)
{
    return data != nullptr ? static_cast<const UInt8*>(data) + offset : nullptr;
}

void TypeTree_EmitShape(TypeTreeTransfer& transfer, const TypeTreeShape& shape, const char* name, const void* data,
                        UInt32 metaFlags)
{
    transfer.BeginTransfer(name, shape.typeName, data, metaFlags);
    if (shape.byteSize != 0)
        transfer.CurrentNode().m_ByteSize = shape.byteSize;
    if (shape.flow)
        transfer.AddMetaFlag(kTypeTreeFlowMapping);
    if (shape.version != 0)
        transfer.SetVersion(shape.version);
    for (UInt32 i = 0; i < shape.memberCount; ++i)
    {
        const TypeTreeMember& member = shape.members[i];
        TypeTree_EmitShape(transfer, *member.shape, member.name, TypeTree_Offset(data, member.offset), member.metaFlags);
    }
    transfer.EndTransfer();
}

// Strings: the text as an array of chars (flags 1), aligned inside the node.
void TypeTree_EmitString(TypeTreeTransfer& transfer, const char* name, UInt32 metaFlags)
{
    SInt32 size = 0;
    transfer.BeginTransfer(name, "string", nullptr, metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &size, 1);
    TypeTreeEmitLeaf(transfer, "data", "char", nullptr, 0, 1);
    transfer.EndArrayTransfer();
    transfer.Align();
    transfer.EndTransfer();
}

// A property name is its id written as a string: "string" > id "string" > chars, then align.
void TypeTree_EmitPropertyName(TypeTreeTransfer& transfer, const char* name, UInt32 metaFlags)
{
    transfer.BeginTransfer(name, "string", nullptr, metaFlags);
    TypeTree_EmitString(transfer, "id", 0);
    transfer.Align();
    transfer.EndTransfer();
}

TypeTreeTransfer& TypeTree_Of(const CommandExecutionState& state)
{
    return state.GetTransfer<TypeTreeTransfer>();
}

const void* TypeTree_FieldAddress(const SerializationCommand& command, const CommandExecutionState& state)
{
    return state.base != nullptr ? state.FieldAddress(command) : nullptr;
}

template <const TypeTreeShape* Shape, bool Pad>
void TypeTree_Value(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTreeTransfer& transfer = TypeTree_Of(state);
    TypeTree_EmitShape(transfer, *Shape, command.name, TypeTree_FieldAddress(command, state), command.metaFlags);
    if constexpr (Pad)
        transfer.Align();
}

template <const TypeTreeShape* Shape>
void TypeTree_ShapeElement(TypeTreeTransfer& transfer, const void*)
{
    TypeTree_EmitShape(transfer, *Shape, "data", nullptr, 0);
}

template <const TypeTreeShape* Shape, bool Pad>
void TypeTree_Array(const SerializationCommand& command, ListState& state)
{
    TypeTreeEmitVector(TypeTree_Of(state), command.name, command.metaFlags, &TypeTree_ShapeElement<Shape>, nullptr,
                       Pad);
}

template <const TypeTreeShape* Shape, bool Pad>
void TypeTree_FixedBuffer(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTreeEmitVector(TypeTree_Of(state), command.name, command.metaFlags, &TypeTree_ShapeElement<Shape>, nullptr,
                       Pad);
}

void TypeTree_String(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTree_EmitString(TypeTree_Of(state), command.name, command.metaFlags);
}

void TypeTree_StringElement(TypeTreeTransfer& transfer, const void*)
{
    TypeTree_EmitString(transfer, "data", 0);
}

void TypeTree_StringArray(const SerializationCommand& command, ListState& state)
{
    TypeTreeEmitVector(TypeTree_Of(state), command.name, command.metaFlags, &TypeTree_StringElement, nullptr, false);
}

void TypeTree_PropertyName(const SerializationCommand& command, CommandExecutionState& state)
{
    TypeTree_EmitPropertyName(TypeTree_Of(state), command.name, command.metaFlags);
}

void TypeTree_PropertyNameElement(TypeTreeTransfer& transfer, const void*)
{
    TypeTree_EmitPropertyName(transfer, "data", 0);
}

void TypeTree_PropertyNameArray(const SerializationCommand& command, ListState& state)
{
    TypeTreeEmitVector(TypeTree_Of(state), command.name, command.metaFlags, &TypeTree_PropertyNameElement, nullptr,
                       false);
}

// --- engine-object references ----------------------------------------------------------------------------

constexpr size_t kReferenceTypeNameCapacity = 128;

// "PPtr<$" + class name + ">" in a 128-byte buffer. A longer class name is cut at a character
// boundary of the buffer and the closing bracket is kept, so the name stays well formed and the
// buffer is never overrun.
const char* TypeTree_ReferenceTypeName(char (&buffer)[kReferenceTypeNameCapacity], ScriptingClassPtr klass)
{
    static const char kPrefix[] = "PPtr<$";
    const char* className = klass != nullptr ? ScriptingClassGetName(klass) : "";
    if (className == nullptr)
        className = "";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    const size_t room = kReferenceTypeNameCapacity - prefixLength - 2; // '>' and the terminator
    size_t length = std::strlen(className);
    if (length > room)
        length = room;
    std::memcpy(buffer, kPrefix, prefixLength);
    std::memcpy(buffer + prefixLength, className, length);
    buffer[prefixLength + length] = '>';
    buffer[prefixLength + length + 1] = 0;
    return buffer;
}

void TypeTree_EmitReference(TypeTreeTransfer& transfer, const char* name, const char* typeName, UInt32 metaFlags)
{
    SInt32 fileID = 0;
    SInt64 pathID = 0;
    transfer.BeginTransfer(name, typeName, nullptr, metaFlags);
    transfer.Transfer(fileID, "m_FileID", kTransferPPtrMetaFlags);
    transfer.Transfer(pathID, "m_PathID", kTransferPPtrMetaFlags);
    transfer.EndTransfer();
}

void TypeTree_EngineObject(const SerializationCommand& command, CommandExecutionState& state)
{
    char typeName[kReferenceTypeNameCapacity];
    TypeTree_EmitReference(TypeTree_Of(state), command.name, TypeTree_ReferenceTypeName(typeName, command.valueClass),
                           command.metaFlags);
}

void TypeTree_EngineObjectElement(TypeTreeTransfer& transfer, const void* context)
{
    char typeName[kReferenceTypeNameCapacity];
    TypeTree_EmitReference(transfer, "data",
                           TypeTree_ReferenceTypeName(typeName, static_cast<ScriptingClassPtr>(const_cast<void*>(context))),
                           0);
}

void TypeTree_EngineObjectArray(const SerializationCommand& command, ListState& state)
{
    TypeTreeTransfer& transfer = TypeTree_Of(state);
    SInt32 size = 0;
    transfer.BeginTransfer(command.name, "vector", nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &size, 0);
    TypeTree_EngineObjectElement(transfer, command.valueClass);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// --- nested serializable classes -------------------------------------------------------------------------

void TypeTree_NestedValue(const SerializationCommand& command, CommandExecutionState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    CommandExecutionState nested = GetNestedExecutionState(command, state);
    TypeTreeTransfer& transfer = TypeTree_Of(state);
    transfer.BeginTransfer(command.name, command.typeName != nullptr ? command.typeName : "", nullptr,
                           command.metaFlags);
    RunScriptCommands(first, end, nested);
    transfer.EndTransfer();
}

void TypeTree_NestedArray(const SerializationCommand& command, ListState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    TypeTreeTransfer& transfer = TypeTree_Of(state);
    const char* elementName = command.valueClass != nullptr ? ScriptingClassGetName(command.valueClass) : nullptr;
    if (elementName == nullptr)
        elementName = "Generic Script";
    SInt32 size = 0;
    transfer.BeginTransfer(command.name, command.elementClassName != nullptr ? command.elementClassName : elementName,
                           nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &size, 0);
    transfer.BeginTransfer("data", elementName, nullptr, 0);
    CommandExecutionState element = state;
    element.baseIsObject = 1;
    element.base = nullptr;
    element.klass = command.valueClass;
    element.dataOffset = -1;
    RunScriptCommands(first, end, element);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// --- list driver and callbacks ----------------------------------------------------------------------------

void TypeTree_List(const SerializationCommand& command, CommandExecutionState& state)
{
    ListSlot slot = {nullptr, -1};
    if (state.base != nullptr)
    {
        ArrayFieldAccessor accessor(command, state);
        slot.array = accessor.Get(&slot.count);
    }
    ListState list;
    static_cast<CommandExecutionState&>(list) = state;
    list.slot = &slot;
    command.elementFunction(command, list);
}

// The tree never runs serialization callbacks.
void TypeTree_Callback(const SerializationCommand&, CommandExecutionState&)
{
}

#define KOVRA_TYPE_TREE_ROW(Shape, Pad)                                                                      \
    ConverterRowFunctions                                                                                    \
    {                                                                                                        \
        &TypeTree_Value<&Shape, Pad>, &TypeTree_Array<&Shape, Pad>, &TypeTree_FixedBuffer<&Shape, Pad>      \
    }
} // namespace

void TypeTreeEmitLeaf(TypeTreeTransfer& transfer, const char* name, const char* typeName, const void* data,
                      UInt32 metaFlags, SInt32 byteSize)
{
    transfer.BeginTransfer(name, typeName, data, metaFlags);
    transfer.CurrentNode().m_ByteSize = byteSize;
    transfer.EndTransfer();
}

void TypeTreeEmitVector(TypeTreeTransfer& transfer, const char* name, UInt32 metaFlags,
                        void (*element)(TypeTreeTransfer& transfer, const void* context), const void* context,
                        bool smallElement)
{
    SInt32 size = 0;
    transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &size, 0);
    element(transfer, context);
    transfer.EndArrayTransfer();
    transfer.Align();
    transfer.EndTransfer();
    if (smallElement)
        transfer.Align();
}

void BuildTypeTreeConverterTable(ConverterTable& table)
{
    const ConverterTableFunctions functions = {
        {
            KOVRA_TYPE_TREE_ROW(kShapeInt, false),    // Int32
            KOVRA_TYPE_TREE_ROW(kShapeUInt8, true),   // Boolean (and Byte)
            KOVRA_TYPE_TREE_ROW(kShapeFloat, false),  // Single
            ConverterRowFunctions{&TypeTree_String, &TypeTree_StringArray, nullptr},
            KOVRA_TYPE_TREE_ROW(kShapeVector3, false),
            KOVRA_TYPE_TREE_ROW(kShapeVector3Int, false),
            KOVRA_TYPE_TREE_ROW(kShapeVector2, false),
            KOVRA_TYPE_TREE_ROW(kShapeVector2Int, false),
            KOVRA_TYPE_TREE_ROW(kShapeQuaternion, false),
            KOVRA_TYPE_TREE_ROW(kShapeColor, false),
            KOVRA_TYPE_TREE_ROW(kShapeBounds, false),
            KOVRA_TYPE_TREE_ROW(kShapeBoundsInt, false),
            ConverterRowFunctions{},                  // Byte: shares Boolean
            KOVRA_TYPE_TREE_ROW(kShapeSInt16, true),  // Int16
            KOVRA_TYPE_TREE_ROW(kShapeSInt64, false), // Int64
            KOVRA_TYPE_TREE_ROW(kShapeUInt16, true),  // Char (and UInt16)
            KOVRA_TYPE_TREE_ROW(kShapeVector4, false),
            KOVRA_TYPE_TREE_ROW(kShapeRect, false),
            KOVRA_TYPE_TREE_ROW(kShapeRectInt, false),
            KOVRA_TYPE_TREE_ROW(kShapeMatrix4x4, false),
            KOVRA_TYPE_TREE_ROW(kShapeColor32, false),
            KOVRA_TYPE_TREE_ROW(kShapeLayerMask, false),
            ConverterRowFunctions{&TypeTree_PropertyName, &TypeTree_PropertyNameArray, nullptr},
            TypeTree_WrapperRow(kRowAnimationCurve),
            TypeTree_WrapperRow(kRowGradient),
            TypeTree_WrapperRow(kRowRectOffset),
            KOVRA_TYPE_TREE_ROW(kShapeSInt8, true),   // SByte
            ConverterRowFunctions{},                  // UInt16: shares Char
            KOVRA_TYPE_TREE_ROW(kShapeUInt32, false), // UInt32
            KOVRA_TYPE_TREE_ROW(kShapeUInt64, false), // UInt64
            KOVRA_TYPE_TREE_ROW(kShapeDouble, false), // Double
            TypeTree_WrapperRow(kRowGUIStyle),
        },
        &TypeTree_Callback,
        &TypeTree_List,
        {&TypeTree_NestedValue, &TypeTree_NestedArray, nullptr},
        {&TypeTree_EngineObject, &TypeTree_EngineObjectArray, nullptr},
    };
    BuildConverterTable(table, functions);
}
