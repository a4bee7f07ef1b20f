// Converter tables: what a compiled command does for a script field depends on the pass that runs
// (stream read and write, type tree, reference remap, safe read, JSON write and read) and on the
// script class of the field's type. Each pass owns one ConverterTable mapping script classes to its
// converter functions; the store holds one table per pass number. This header also defines the
// records every converter function receives: the compiled command, the execution state of the list
// being run and, for arrays and lists, the slot with the current array.
// Tables are built on the main thread at start-up and only read afterwards (also from the loading
// thread, without locks).
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The key of a pass: the low byte is the pass number (the store index), the high byte flags.
typedef UInt16 ScriptTransferKind;
enum : ScriptTransferKind
{
    kTransferStreamRead = 1,
    kTransferStreamWrite = 3,
    kTransferSafeRead = 5,
    kTransferTypeTree = 6,
    kTransferRemapPPtr = 7,
    kTransferJSONWrite = 8,
    kTransferJSONRead = 9,
    kTransferReferencesOnly = 0x100, // flag: only fields that can hold engine-object references
    kTransferRemapReferencesOnly = kTransferRemapPPtr | kTransferReferencesOnly,
};
inline constexpr UInt32 ScriptTransferPassOf(ScriptTransferKind key)
{
    return key & 0xFFu;
}

// Runtime type codes of a field's type (the runtime's element-type byte).
enum ScriptFieldTypeCode : SInt32
{
    kScriptTypeInt64 = 10,
    kScriptTypeUInt64 = 11,
    kScriptTypeValueType = 17,
    kScriptTypeClass = 18,
    kScriptTypeGenericInstance = 21,
    kScriptTypeArray = 29,
};

struct SerializationCommand;
struct CommandExecutionState;
struct ListState;

typedef void (*ScriptValueConverter)(const SerializationCommand& command, CommandExecutionState& state);
typedef void (*ScriptArrayConverter)(const SerializationCommand& command, ListState& state);

struct ConverterRow
{
    ScriptingClassPtr scriptClass;           // null: the row never matches a field
    ScriptValueConverter transferValue;      // one field at the field's address
    ScriptArrayConverter transferArray;      // a whole array or list of the class
    ScriptValueConverter transferFixedBuffer; // primitive rows only
    UInt32 metaFlags;                        // ORed into every command the row serves
    UInt8 holdsReferences;                   // read by the references-only pass
};

struct ConverterTable
{
    ConverterTable();
    dynamic_array<ConverterRow> rows; // registration order (ConverterRowIndex)
    ScriptValueConverter invokeCallback = nullptr;
    ScriptValueConverter transferList = nullptr;
    ConverterRow nestedClassRow = {};
    ConverterRow engineObjectRow = {};
};

// One compiled step of a class's field walk.
struct SerializationCommand
{
    ScriptValueConverter function; // a row function, invokeCallback or transferList
    ScriptingFieldPtr field;
    const char* name;     // owned by the runtime
    const char* typeName; // name of the declared type's class
    ScriptingClassPtr fieldClass;
    SInt32 declaredTypeKind;
    SInt32 fieldOffset; // counts the 16-byte object header, also for value-type fields
    UInt32 metaFlags;
    ScriptingClassPtr valueClass; // field class, element class, or a fixed buffer's struct class
    SInt32 valueTypeKind;
    const char* elementClassName;         // arrays and lists of nested classes
    ScriptArrayConverter elementFunction; // arrays and lists: what transferList calls
    SInt32 nestedCount;                   // commands that follow and belong to this one
    UInt8 isValueType;
    ScriptingMethodPtr callbackMethod;
    UInt8 beforeSerialize;
    UInt8 afterDeserialize;
};

struct CommandCursor
{
    const SerializationCommand* first;
    const SerializationCommand* next;
    const SerializationCommand* end;
    UInt32 remaining; // commands left after the current one
};

struct CommandExecutionState
{
    UInt8 baseIsObject = 1;         // 0: base is the inline data of a value type
    void* base = nullptr;           // null: no object (a nested reference field left null)
    ScriptingClassPtr klass = nullptr;
    SInt32 dataOffset = -1;         // position of the inline value inside base; -1 at the top
    CommandCursor* cursor = nullptr;
    void* transfer = nullptr;       // the pass's transfer object

    template <class T>
    T& GetTransfer() const
    {
        return *static_cast<T*>(transfer);
    }
    // Where the command's field lives (base must be set).
    UInt8* FieldAddress(const SerializationCommand& command) const
    {
        UInt8* at = static_cast<UInt8*>(base) + command.fieldOffset;
        return baseIsObject ? at : at + dataOffset - 16;
    }
};

struct ListSlot
{
    ScriptingArrayPtr array; // null when none
    SInt32 count;            // -1: the driver fetched no array (no base object)
};

struct ListState : CommandExecutionState
{
    ListSlot* slot = nullptr;
};

// The rows, in table order. Boolean/Byte and Char/UInt16 share their functions.
enum ConverterRowIndex
{
    kRowInt32,
    kRowBoolean,
    kRowSingle,
    kRowString,
    kRowVector3,
    kRowVector3Int,
    kRowVector2,
    kRowVector2Int,
    kRowQuaternion,
    kRowColor,
    kRowBounds,
    kRowBoundsInt,
    kRowByte,
    kRowInt16,
    kRowInt64,
    kRowChar,
    kRowVector4,
    kRowRect,
    kRowRectInt,
    kRowMatrix4x4,
    kRowColor32,
    kRowLayerMask,
    kRowPropertyName,
    kRowAnimationCurve,
    kRowGradient,
    kRowRectOffset,
    kRowSByte,
    kRowUInt16,
    kRowUInt32,
    kRowUInt64,
    kRowDouble,
    kRowGUIStyle, // only with the immediate-mode GUI module
    kConverterRowCount
};

struct ConverterRowFunctions
{
    ScriptValueConverter transferValue;
    ScriptArrayConverter transferArray;
    ScriptValueConverter transferFixedBuffer;
};

// What a pass supplies to build its table. Rows that must share functions (Boolean and Byte, Char
// and UInt16) are filled from the first of each pair (kRowBoolean, kRowChar).
struct ConverterTableFunctions
{
    ConverterRowFunctions rows[kConverterRowCount];
    ScriptValueConverter invokeCallback;
    ScriptValueConverter transferList;
    ConverterRowFunctions nestedClass;
    ConverterRowFunctions engineObject;
};

// The script classes the tables and the compiler know by identity: filled from the scripting
// backend's class tables when the script runtime manager starts (LookUpScriptFieldClasses), or
// set directly. A class the backend lacks stays null and matches nothing.
struct ScriptFieldClasses
{
    ScriptingClassPtr rowClasses[kConverterRowCount];
    ScriptingClassPtr engineObject;       // KovraEngine.Object
    ScriptingClassPtr scriptBehaviour;    // KovraEngine.ScriptBehaviour
    ScriptingClassPtr scriptableObject;   // KovraEngine.ScriptableObject
    ScriptingClassPtr callbackReceiver;   // KovraEngine.ISerializationCallbackReceiver
    ScriptingMethodPtr onBeforeSerialize; // its methods
    ScriptingMethodPtr onAfterDeserialize;
    ScriptingClassPtr serializeField;            // KovraEngine.SerializeField
    ScriptingClassPtr serializePrivateVariables; // KovraEngine.SerializePrivateVariables
    ScriptingClassPtr multicastDelegate;         // System.MulticastDelegate
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr formerlySerializedAs;      // KovraEngine.Serialization.FormerlySerializedAsAttribute
    ScriptingImagePtr corlib;
    // Script assemblies the script runtime manager loaded (nested classes come only from those).
    bool (*isScriptAssembly)(ScriptingImagePtr image);
    // The instance ID of the script asset of a class (the depth warning's context); may be null.
    SInt32 (*scriptAssetInstanceIDForClass)(ScriptingClassPtr klass);
};

void SetScriptFieldClasses(const ScriptFieldClasses& classes);
const ScriptFieldClasses& GetScriptFieldClasses();
// From the script runtime manager's common classes and the module class tables.
void LookUpScriptFieldClasses(ScriptFieldClasses& classes);

// The store: created empty by the static start-up registrations and freed at shutdown.
void CreateConverterStore();
void DestroyConverterStore();
// Grows the store to the pass as needed; a table already in the slot is released first.
void RegisterConverterTable(UInt32 pass, ConverterTable* table);
ConverterTable* GetConverterTable(ScriptTransferKind key); // null for an unregistered pass

// Empties the table and fills it with the rows of the current ScriptFieldClasses.
void BuildConverterTable(ConverterTable& table, const ConverterTableFunctions& functions);
// The row that serves klass (enums through their underlying type; engine-object classes through
// engineObjectRow); null when none. A 64-bit enum logs "Unsupported enum type '%s' used for field
// '%s' in class '%s'" and has no row.
const ConverterRow* FindConverterRow(const ConverterTable& table, ScriptingClassPtr klass, ScriptingFieldPtr field);

// The pass builders of this library.
void BuildStreamReadConverterTable(ConverterTable& table);
void BuildStreamWriteConverterTable(ConverterTable& table);
void BuildTypeTreeConverterTable(ConverterTable& table);
void BuildSafeReadConverterTable(ConverterTable& table);
void BuildRemapConverterTable(ConverterTable& table);
// Lets the script reference of script-backed objects walk their fields in every pass.
void InstallScriptFieldsTransferFunctions();
// Looks the classes up, then builds and registers the tables of the engine's passes
// (GetEngineConverterTableBuilders), in that order, and installs the field walk.
void RegisterScriptConverterTables();
