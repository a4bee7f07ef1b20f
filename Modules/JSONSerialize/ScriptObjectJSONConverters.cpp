// The converter tables of the JSON passes. Script values of the number and small value-type rows
// have the native layout, so each row reads or writes its engine type straight over script memory
// (loaded and stored by copy: script fields need not be aligned for the engine type). Arrays of
// those rows are written from the script array's storage without a copy and read through a
// temporary native array that is then copied into the script array in one piece.
#include <cstring>

#include "Modules/JSONSerialize/EngineValueTypes.h"
#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"
#include "Runtime/serialization/script-fields/ScriptWrapperValues.h"

namespace
{
static_assert(sizeof(Vector3f) == 12 && sizeof(int3_storage) == 12 && sizeof(Vector2f) == 8 &&
              sizeof(int2_storage) == 8 && sizeof(Quaternionf) == 16 && sizeof(ColorRGBAf) == 16 &&
              sizeof(AABB) == 24 && sizeof(BoundsInt) == 24 && sizeof(Vector4f) == 16 && sizeof(Rectf) == 16 &&
              sizeof(RectInt) == 16 && sizeof(Matrix4x4f) == 64 && sizeof(ColorRGBA32) == 4 &&
              sizeof(BitField) == 4 && sizeof(PropertyName) == 4,
              "script values of the JSON rows are copied byte for byte");

template <class T>
T ScriptJSON_Load(const void* at)
{
    T value;
    std::memcpy(static_cast<void*>(&value), at, sizeof(T));
    return value;
}
template <class T>
void ScriptJSON_Store(void* at, const T& value)
{
    std::memcpy(at, static_cast<const void*>(&value), sizeof(T));
}

// The slot's array when it already has count elements, else a new array of count elements.
ScriptingArrayPtr ScriptJSON_SlotArray(const SerializationCommand& command, ListSlot& slot, size_t count)
{
    if (slot.array != nullptr && slot.count == static_cast<SInt32>(count))
        return slot.array;
    slot.array = ScriptingArrayNew(command.valueClass, ScriptingClassGetArrayElementSize(command.valueClass), count);
    slot.count = slot.array != nullptr ? static_cast<SInt32>(count) : 0;
    return slot.array;
}

// --- writing ---------------------------------------------------------------------------------------

JSONWrite& ScriptJSONWrite_Of(const CommandExecutionState& state)
{
    return state.GetTransfer<JSONWrite>();
}

template <class T>
void ScriptJSONWrite_Value(const SerializationCommand& command, CommandExecutionState& state)
{
    ScriptJSONWrite_Of(state).Transfer(ScriptJSON_Load<T>(state.FieldAddress(command)), command.name,
                                       command.metaFlags);
}

template <class T>
void ScriptJSONWrite_Array(const SerializationCommand& command, ListState& state)
{
    const ListSlot& slot = *state.slot;
    const size_t count = slot.array != nullptr && slot.count > 0 ? size_t(slot.count) : 0;
    const T* elements = count != 0 ? ScriptingArrayElementAddress<T>(slot.array, 0) : nullptr;
    ScriptJSONWrite_Of(state).TransferArray(elements, count, command.name, command.metaFlags);
}

template <class T>
void ScriptJSONWrite_FixedBuffer(const SerializationCommand& command, CommandExecutionState& state)
{
    const size_t count = ScriptingClassGetArrayElementSize(command.valueClass) / sizeof(T);
    ScriptJSONWrite_Of(state).TransferArray(reinterpret_cast<const T*>(state.FieldAddress(command)), count,
                                            command.name, command.metaFlags);
}

void ScriptJSONWrite_String(const SerializationCommand& command, CommandExecutionState& state)
{
    const core::string text =
        ScriptingStringToCoreString(ScriptJSON_Load<ScriptingStringPtr>(state.FieldAddress(command)));
    ScriptJSONWrite_Of(state).Transfer(text, command.name, command.metaFlags);
}

void ScriptJSONWrite_StringArray(const SerializationCommand& command, ListState& state)
{
    const ListSlot& slot = *state.slot;
    const SInt32 count = slot.array != nullptr ? slot.count : 0;
    dynamic_array<core::string> texts(kMemTempAlloc);
    texts.reserve(count > 0 ? size_t(count) : 0);
    for (SInt32 i = 0; i < count; ++i)
        texts.push_back(
            ScriptingStringToCoreString(*ScriptingArrayElementAddress<ScriptingStringPtr>(slot.array, size_t(i))));
    ScriptJSONWrite_Of(state).Transfer(texts, command.name, command.metaFlags);
}

void ScriptJSONWrite_EngineObject(const SerializationCommand& command, CommandExecutionState& state)
{
    ScriptJSONWrite_Of(state).TransferPPtr(
        GetInstanceIDFromScriptingWrapper(ScriptJSON_Load<ScriptingObjectPtr>(state.FieldAddress(command))),
        command.name, command.metaFlags);
}

void ScriptJSONWrite_EngineObjectArray(const SerializationCommand& command, ListState& state)
{
    JSONWrite& writer = ScriptJSONWrite_Of(state);
    if (!writer.BeginValue(command.name, command.metaFlags))
        return;
    writer.SetNodeArray();
    const ListSlot& slot = *state.slot;
    const SInt32 count = slot.array != nullptr ? slot.count : 0;
    for (SInt32 i = 0; i < count; ++i)
        writer.TransferPPtr(GetInstanceIDFromScriptingWrapper(
                                *ScriptingArrayElementAddress<ScriptingObjectPtr>(slot.array, size_t(i))),
                            "data");
    writer.EndValue();
}

void ScriptJSONWrite_Nested(const SerializationCommand& command, CommandExecutionState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    JSONWrite& writer = ScriptJSONWrite_Of(state);
    CommandExecutionState nested = GetNestedExecutionState(command, state);
    if (!writer.BeginValue(command.name, command.metaFlags))
        return;
    RunScriptCommands(first, end, nested);
    writer.EndValue();
}

void ScriptJSONWrite_NestedArray(const SerializationCommand& command, ListState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    JSONWrite& writer = ScriptJSONWrite_Of(state);
    if (!writer.BeginValue(command.name, command.metaFlags))
        return;
    writer.SetNodeArray();
    const ListSlot& slot = *state.slot;
    const SInt32 count = slot.array != nullptr ? slot.count : 0;
    for (SInt32 i = 0; i < count; ++i)
    {
        CommandExecutionState element = GetArrayElementExecutionState(command, state, slot.array, i);
        if (!writer.BeginValue("data", 0))
            continue;
        RunScriptCommands(first, end, element);
        writer.EndValue();
    }
    writer.EndValue();
}

// Wrapped native values (curve, gradient, rect offset, style) are written from a copy of the value
// behind the wrapper; a null field or element is written as a new wrapper's value and stays null.
template <class Native>
void ScriptJSONWrite_WrapperValue(const SerializationCommand& command, CommandExecutionState& state)
{
    const ScriptingObjectPtr wrapper =
        state.base != nullptr ? ScriptJSON_Load<ScriptingObjectPtr>(state.FieldAddress(command)) : nullptr;
    const Native value = CopyFromScriptWrapper<Native>(command.valueClass, wrapper);
    ScriptJSONWrite_Of(state).Transfer(value, command.name, command.metaFlags);
}

template <class Native>
void ScriptJSONWrite_WrapperArray(const SerializationCommand& command, ListState& state)
{
    dynamic_array<Native> values(kMemTempAlloc);
    ScriptArrayToNativeArray(state.slot, values);
    ScriptJSONWrite_Of(state).Transfer(values, command.name, command.metaFlags);
}

void ScriptJSONWrite_Callback(const SerializationCommand& command, CommandExecutionState& state)
{
    if (command.beforeSerialize && !(ScriptJSONWrite_Of(state).GetFlags() & kDontCallSerializationCallbacks))
        InvokeScriptFieldCallback(command, state);
}

// --- reading ---------------------------------------------------------------------------------------

JSONRead& ScriptJSONRead_Of(const CommandExecutionState& state)
{
    return state.GetTransfer<JSONRead>();
}

template <class T>
void ScriptJSONRead_Value(const SerializationCommand& command, CommandExecutionState& state)
{
    JSONRead& reader = ScriptJSONRead_Of(state);
    if (state.base == nullptr)
    {
        T ignored{};
        reader.Transfer(ignored, command.name, command.metaFlags);
        return;
    }
    UInt8* at = state.FieldAddress(command);
    T value = ScriptJSON_Load<T>(at);
    reader.Transfer(value, command.name, command.metaFlags);
    if (reader.DidReadLastField())
        ScriptJSON_Store(at, value);
}

// Reads the array field into values; true when the field was there and the slot can take it.
template <class T>
bool ScriptJSONRead_ArrayValues(const SerializationCommand& command, ListState& state, dynamic_array<T>& values)
{
    JSONRead& reader = ScriptJSONRead_Of(state);
    reader.Transfer(values, command.name, command.metaFlags);
    return reader.DidReadLastField() && state.slot != nullptr;
}

template <class T>
void ScriptJSONRead_Array(const SerializationCommand& command, ListState& state)
{
    dynamic_array<T> values(kMemTempAlloc);
    if (!ScriptJSONRead_ArrayValues(command, state, values))
        return;
    ScriptingArrayPtr array = ScriptJSON_SlotArray(command, *state.slot, values.size());
    if (array != nullptr && !values.empty())
        std::memcpy(ScriptingArrayElementAddress(array, sizeof(T), 0), values.data(), values.size() * sizeof(T));
}

template <class T>
void ScriptJSONRead_FixedBuffer(const SerializationCommand& command, CommandExecutionState& state)
{
    dynamic_array<T> values(kMemTempAlloc);
    ScriptJSONRead_Of(state).Transfer(values, command.name, command.metaFlags);
    if (state.base == nullptr)
        return;
    const size_t capacity = ScriptingClassGetArrayElementSize(command.valueClass) / sizeof(T);
    const size_t copied = values.size() < capacity ? values.size() : capacity;
    if (copied != 0)
        std::memcpy(state.FieldAddress(command), values.data(), copied * sizeof(T));
}

void ScriptJSONRead_String(const SerializationCommand& command, CommandExecutionState& state)
{
    JSONRead& reader = ScriptJSONRead_Of(state);
    core::string text;
    reader.Transfer(text, command.name, command.metaFlags);
    if (reader.DidReadLastField() && state.base != nullptr)
        ScriptJSON_Store(state.FieldAddress(command), ScriptingStringNewLen(text.c_str(), text.size()));
}

void ScriptJSONRead_StringArray(const SerializationCommand& command, ListState& state)
{
    dynamic_array<core::string> texts(kMemTempAlloc);
    if (!ScriptJSONRead_ArrayValues(command, state, texts))
        return;
    ScriptingArrayPtr array = ScriptJSON_SlotArray(command, *state.slot, texts.size());
    for (size_t i = 0; array != nullptr && i < texts.size(); ++i)
        ScriptingArraySetRef(array, UInt32(i), reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLen(
                                                   texts[i].c_str(), texts[i].size())));
}

// The instance ID of the reference object that is the current node. Data of a serialized file
// names objects by (file ID, path ID); otherwise "m_FileID" holds the instance ID itself.
SInt32 ScriptJSONRead_ReferenceBody(JSONRead& reader)
{
    SInt32 fileID = 0;
    SInt64 pathID = 0;
    reader.Transfer(fileID, "m_FileID");
    reader.Transfer(pathID, "m_PathID");
    if ((reader.GetFlags() & kReadWriteFromSerializedFile) == 0)
        return fileID;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->LocalSerializedObjectIdentifierToInstanceID(-1, fileID, pathID) : 0;
}

void ScriptJSONRead_EngineObject(const SerializationCommand& command, CommandExecutionState& state)
{
    JSONRead& reader = ScriptJSONRead_Of(state);
    if (!reader.BeginField(command.name, "PPtr<$>", command.metaFlags))
        return;
    const SInt32 instanceID = ScriptJSONRead_ReferenceBody(reader);
    reader.EndField();
    if (state.base != nullptr)
        ScriptJSON_Store(state.FieldAddress(command),
                         ScriptFieldWrapperForInstanceID(instanceID, command, reader.GetFlags()));
}

void ScriptJSONRead_EngineObjectArray(const SerializationCommand& command, ListState& state)
{
    JSONRead& reader = ScriptJSONRead_Of(state);
    if (!reader.BeginField(command.name, "vector", command.metaFlags))
        return;
    dynamic_array<SInt32> ids(kMemTempAlloc);
    size_t count = 0;
    if (reader.ClassifyArrayNode(count) == JSONRead::ArrayNode::Array)
    {
        const JSONValue* array = reader.GetCurrentNode();
        const char* arrayTypeName = reader.GetCurrentTypeName();
        ids.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i)
        {
            reader.EnterElement(array, i, "PPtr<$>");
            ids[i] = ScriptJSONRead_ReferenceBody(reader);
        }
        reader.LeaveElements(array, arrayTypeName);
    }
    reader.EndField();
    if (state.slot == nullptr)
        return;
    ScriptingArrayPtr scriptArray = ScriptJSON_SlotArray(command, *state.slot, ids.size());
    for (size_t i = 0; scriptArray != nullptr && i < ids.size(); ++i)
        ScriptingArraySetRef(scriptArray, UInt32(i), ScriptFieldWrapperForInstanceID(ids[i], command, reader.GetFlags()));
}

const char* ScriptJSONRead_ClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : "Generic Script";
}

void ScriptJSONRead_Nested(const SerializationCommand& command, CommandExecutionState& state)
{
    // The nested object is found or created before the text is consulted: a null field of a
    // class type holds a new object afterwards even when the text lacks its key.
    CommandExecutionState nested = GetNestedExecutionState(command, state);
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    JSONRead& reader = ScriptJSONRead_Of(state);
    if (!reader.BeginField(command.name, ScriptJSONRead_ClassName(nested.klass), command.metaFlags))
        return;
    RunScriptCommands(first, end, nested);
    reader.EndField();
}

void ScriptJSONRead_NestedArray(const SerializationCommand& command, ListState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    JSONRead& reader = ScriptJSONRead_Of(state);
    if (!reader.BeginField(command.name, "Array", command.metaFlags))
        return;
    ListSlot ownSlot = {nullptr, -1};
    ListSlot& slot = state.slot != nullptr ? *state.slot : ownSlot;
    size_t count = 0;
    const JSONRead::ArrayNode kind = reader.ClassifyArrayNode(count);
    if (kind == JSONRead::ArrayNode::Null)
        ScriptJSON_SlotArray(command, slot, 0);
    else if (kind == JSONRead::ArrayNode::Array)
    {
        ScriptingArrayPtr array = ScriptJSON_SlotArray(command, slot, count);
        const JSONValue* node = reader.GetCurrentNode();
        const char* arrayTypeName = reader.GetCurrentTypeName();
        const char* elementTypeName = ScriptJSONRead_ClassName(command.valueClass);
        for (size_t i = 0; array != nullptr && i < count; ++i)
        {
            reader.EnterElement(node, i, elementTypeName);
            CommandExecutionState element = GetArrayElementExecutionState(command, state, array, SInt32(i));
            RunScriptCommands(first, end, element);
        }
        reader.LeaveElements(node, arrayTypeName);
    }
    reader.EndField();
}

// Wrapped native values are read into a default-constructed temporary that then replaces the value
// behind the wrapper (made first when the field or element is null): members the text lacks take
// the defaults, not the previous values. A style read is followed by its after-read method.
template <class Native>
void ScriptJSONRead_WrapperValue(const SerializationCommand& command, CommandExecutionState& state)
{
    JSONRead& reader = ScriptJSONRead_Of(state);
    Native value;
    reader.Transfer(value, command.name, command.metaFlags);
    if (!reader.DidReadLastField() || state.base == nullptr)
        return;
    UInt8* at = state.FieldAddress(command);
    const ScriptingObjectPtr wrapper =
        AssignToScriptWrapper(command.valueClass, value, ScriptJSON_Load<ScriptingObjectPtr>(at), command.name);
    ScriptJSON_Store(at, wrapper);
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeInternalOnAfterDeserialize(wrapper);
}

template <class Native>
void ScriptJSONRead_WrapperArray(const SerializationCommand& command, ListState& state)
{
    dynamic_array<Native> values(kMemTempAlloc);
    if (!ScriptJSONRead_ArrayValues(command, state, values))
        return;
    NativeArrayToScriptArray(values.data(), values.size(), *state.slot, command.valueClass, command.name);
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeInternalOnAfterDeserialize(*state.slot);
}

void ScriptJSONRead_Callback(const SerializationCommand& command, CommandExecutionState& state)
{
    if (command.afterDeserialize && !(ScriptJSONRead_Of(state).GetFlags() & kDontCallSerializationCallbacks))
        InvokeScriptFieldCallback(command, state);
}

// --- tables ----------------------------------------------------------------------------------------

#define KOVRA_JSON_ROW(Prefix, T) ConverterRowFunctions{&Prefix##_Value<T>, &Prefix##_Array<T>, nullptr}
#define KOVRA_JSON_WRAPPER_ROW(Prefix, T)                                                                    \
    ConverterRowFunctions                                                                                    \
    {                                                                                                        \
        &Prefix##_WrapperValue<T>, &Prefix##_WrapperArray<T>, nullptr                                        \
    }
#define KOVRA_JSON_NUMBER_ROW(Prefix, T)                                                                     \
    ConverterRowFunctions                                                                                    \
    {                                                                                                        \
        &Prefix##_Value<T>, &Prefix##_Array<T>, &Prefix##_FixedBuffer<T>                                     \
    }

// The rows in table order.
#define KOVRA_JSON_ROWS(Prefix)                                                                              \
    {                                                                                                        \
        KOVRA_JSON_NUMBER_ROW(Prefix, SInt32),                                /* Int32 */                    \
            KOVRA_JSON_NUMBER_ROW(Prefix, UInt8),                             /* Boolean (and Byte) */       \
            KOVRA_JSON_NUMBER_ROW(Prefix, float),                             /* Single */                   \
            (ConverterRowFunctions{&Prefix##_String, &Prefix##_StringArray, nullptr}), /* String */          \
            KOVRA_JSON_ROW(Prefix, Vector3f),                                 /* Vector3 */                  \
            KOVRA_JSON_ROW(Prefix, int3_storage),                             /* Vector3Int */               \
            KOVRA_JSON_ROW(Prefix, Vector2f),                                 /* Vector2 */                  \
            KOVRA_JSON_ROW(Prefix, int2_storage),                             /* Vector2Int */               \
            KOVRA_JSON_ROW(Prefix, Quaternionf),                              /* Quaternion */               \
            KOVRA_JSON_ROW(Prefix, ColorRGBAf),                               /* Color */                    \
            KOVRA_JSON_ROW(Prefix, AABB),                                     /* Bounds */                   \
            KOVRA_JSON_ROW(Prefix, BoundsInt),                                /* BoundsInt */                \
            ConverterRowFunctions{},                                          /* Byte: shares Boolean */     \
            KOVRA_JSON_NUMBER_ROW(Prefix, SInt16),                            /* Int16 */                    \
            KOVRA_JSON_NUMBER_ROW(Prefix, SInt64),                            /* Int64 */                    \
            KOVRA_JSON_NUMBER_ROW(Prefix, UInt16),                            /* Char (and UInt16) */        \
            KOVRA_JSON_ROW(Prefix, Vector4f),                                 /* Vector4 */                  \
            KOVRA_JSON_ROW(Prefix, Rectf),                                    /* Rect */                     \
            KOVRA_JSON_ROW(Prefix, RectInt),                                  /* RectInt */                  \
            KOVRA_JSON_ROW(Prefix, Matrix4x4f),                               /* Matrix4x4 */                \
            KOVRA_JSON_ROW(Prefix, ColorRGBA32),                              /* Color32 */                  \
            KOVRA_JSON_ROW(Prefix, BitField),                                 /* LayerMask */                \
            KOVRA_JSON_ROW(Prefix, PropertyName),                             /* PropertyName */             \
            KOVRA_JSON_WRAPPER_ROW(Prefix, AnimationCurve),                   /* AnimationCurve */           \
            KOVRA_JSON_WRAPPER_ROW(Prefix, Gradient),                         /* Gradient */                 \
            KOVRA_JSON_WRAPPER_ROW(Prefix, RectOffset),                       /* RectOffset */               \
            KOVRA_JSON_NUMBER_ROW(Prefix, SInt8),                             /* SByte */                    \
            ConverterRowFunctions{},                                          /* UInt16: shares Char */      \
            KOVRA_JSON_NUMBER_ROW(Prefix, UInt32),                            /* UInt32 */                   \
            KOVRA_JSON_NUMBER_ROW(Prefix, UInt64),                            /* UInt64 */                   \
            KOVRA_JSON_NUMBER_ROW(Prefix, double),                            /* Double */                   \
            KOVRA_JSON_WRAPPER_ROW(Prefix, GUIStyle),                         /* GUIStyle */                 \
    }

bool s_JSONScriptModuleInitialized = false;
} // namespace

void BuildJSONWriteConverterTable(ConverterTable& table)
{
    const ConverterTableFunctions functions = {
        KOVRA_JSON_ROWS(ScriptJSONWrite),
        &ScriptJSONWrite_Callback,
        &TransferScriptListForWriting,
        {&ScriptJSONWrite_Nested, &ScriptJSONWrite_NestedArray, nullptr},
        {&ScriptJSONWrite_EngineObject, &ScriptJSONWrite_EngineObjectArray, nullptr},
    };
    BuildConverterTable(table, functions);
}

void BuildJSONReadConverterTable(ConverterTable& table)
{
    const ConverterTableFunctions functions = {
        KOVRA_JSON_ROWS(ScriptJSONRead),
        &ScriptJSONRead_Callback,
        &TransferScriptListForReading,
        {&ScriptJSONRead_Nested, &ScriptJSONRead_NestedArray, nullptr},
        {&ScriptJSONRead_EngineObject, &ScriptJSONRead_EngineObjectArray, nullptr},
    };
    BuildConverterTable(table, functions);
}

void RegisterJSONConverterTables()
{
    ConverterTable* read = new ConverterTable();
    BuildJSONReadConverterTable(*read);
    RegisterConverterTable(ScriptTransferPassOf(kTransferJSONRead), read);
    ConverterTable* write = new ConverterTable();
    BuildJSONWriteConverterTable(*write);
    RegisterConverterTable(ScriptTransferPassOf(kTransferJSONWrite), write);
}

void AddJSONCommandLists(ScriptingClassPtr klass, ScriptCommandCache& cache, UInt8* depthWarning)
{
    CompileCommandListForKey(klass, kTransferJSONRead, cache, depthWarning);
    CompileCommandListForKey(klass, kTransferJSONWrite, cache, depthWarning);
}

void InitializeJSONScriptModule()
{
    if (s_JSONScriptModuleInitialized)
        return;
    s_JSONScriptModuleInitialized = true;
    RegisterCommandCacheExtender(&AddJSONCommandLists);
}

void CleanupJSONScriptModule()
{
    if (!s_JSONScriptModuleInitialized)
        return;
    s_JSONScriptModuleInitialized = false;
    UnregisterCommandCacheExtender(&AddJSONCommandLists);
}

void TransferScriptFields(JSONWrite& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache)
{
    TransferScriptFields(kTransferJSONWrite, &transfer, instance, klass, scriptCache);
}

void TransferScriptFields(JSONRead& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache)
{
    TransferScriptFields(kTransferJSONRead, &transfer, instance, klass, scriptCache);
}
