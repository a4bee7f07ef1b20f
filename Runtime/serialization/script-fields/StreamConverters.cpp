// The converter tables of the stream passes: stream read (pass 1) and stream write (pass 3). Both
// sides share one byte layout per row: values in memory order; 1- and 2-byte values, strings and
// arrays padded to 4; arrays as a 32-bit count then the elements.
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/script-fields/Internal/ScriptFieldConverters.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

namespace
{
// --- shared helpers ------------------------------------------------------------------------------------

template <class T>
T StreamConv_Load(const void* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
template <class T>
void StreamConv_Store(void* at, const T& value)
{
    std::memcpy(at, &value, sizeof(T));
}

void StreamConv_SwapUnits(UInt8* data, size_t size, size_t unit)
{
    for (size_t at = 0; at + unit <= size; at += unit)
        for (size_t i = 0; i < unit / 2; ++i)
        {
            UInt8 t = data[at + i];
            data[at + i] = data[at + unit - 1 - i];
            data[at + unit - 1 - i] = t;
        }
}

// Matrix4x4 lives column by column in script memory and is streamed row by row.
void StreamConv_Transpose(float* m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            float t = m[4 * c + r];
            m[4 * c + r] = m[4 * r + c];
            m[4 * r + c] = t;
        }
}

ScriptingObjectPtr StreamConv_CheckedWrapper(SInt32 instanceID, const SerializationCommand& command,
                                             UInt32 options)
{
    return ScriptFieldWrapperForInstanceID(instanceID, command, options);
}

ScriptingArrayPtr StreamConv_SlotArray(const SerializationCommand& command, ListSlot& slot, SInt32 count)
{
    if (slot.array != nullptr && slot.count == count &&
        static_cast<SInt32>(ScriptingArrayGetLength(slot.array)) >= count)
        return slot.array;
    slot.array = ScriptingArrayNew(command.valueClass, ScriptingClassGetArrayElementSize(command.valueClass),
                                   static_cast<size_t>(count));
    slot.count = slot.array != nullptr ? count : 0;
    return slot.array;
}

// --- stream read -----------------------------------------------------------------------------------

StreamReadTransfer& StreamRead_Of(const CommandExecutionState& state)
{
    return state.GetTransfer<StreamReadTransfer>();
}

template <size_t Size, size_t Unit, bool Pad, bool Transposed = false>
void StreamRead_Value(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamReadTransfer& transfer = StreamRead_Of(state);
    UInt8 bytes[Size];
    transfer.ReadDirect(bytes, Size);
    if (transfer.ConvertEndianess())
        StreamConv_SwapUnits(bytes, Size, Unit);
    if constexpr (Pad)
        transfer.Align();
    if constexpr (Transposed)
    {
        float m[16];
        std::memcpy(m, bytes, sizeof(m));
        StreamConv_Transpose(m);
        std::memcpy(bytes, m, sizeof(m));
    }
    if (state.base != nullptr)
        std::memcpy(state.FieldAddress(command), bytes, Size);
}

// Reads count and the elements into a temporary, aligning after them; false for a corrupt count.
template <size_t Size, size_t Unit>
bool StreamRead_Elements(StreamReadTransfer& transfer, dynamic_array<UInt8>& bytes, SInt32* outCount)
{
    SInt32 count = 0;
    transfer.Transfer(count, "size");
    if (!transfer.CheckCount(count, Size))
        return false;
    bytes.resize_uninitialized(size_t(count) * Size);
    if (count > 0)
        transfer.ReadDirect(bytes.data(), bytes.size());
    if (transfer.ConvertEndianess())
        StreamConv_SwapUnits(bytes.data(), bytes.size(), Unit);
    transfer.Align();
    *outCount = count;
    return true;
}

template <size_t Size, size_t Unit, bool Pad, bool Transposed = false>
void StreamRead_Array(const SerializationCommand& command, ListState& state)
{
    StreamReadTransfer& transfer = StreamRead_Of(state);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    SInt32 count = 0;
    if (!StreamRead_Elements<Size, Unit>(transfer, bytes, &count))
        count = 0;
    if constexpr (Transposed)
        for (SInt32 i = 0; i < count; ++i)
            StreamConv_Transpose(reinterpret_cast<float*>(bytes.data() + size_t(i) * Size));
    if (state.slot == nullptr || state.slot->count == -1)
        return;
    ScriptingArrayPtr array = StreamConv_SlotArray(command, *state.slot, count);
    if (array != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementAddress(array, Size, 0), bytes.data(), bytes.size());
}

template <size_t Size, size_t Unit, bool Pad>
void StreamRead_FixedBuffer(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamReadTransfer& transfer = StreamRead_Of(state);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    SInt32 count = 0;
    if (!StreamRead_Elements<Size, Unit>(transfer, bytes, &count))
        return;
    if constexpr (Pad)
        transfer.Align();
    if (state.base == nullptr)
        return;
    size_t capacity = ScriptingClassGetArrayElementSize(command.valueClass) / Size;
    size_t copied = size_t(count) < capacity ? size_t(count) : capacity;
    std::memcpy(state.FieldAddress(command), bytes.data(), copied * Size);
}

void StreamRead_StringText(StreamReadTransfer& transfer, core::string& text)
{
    transfer.Transfer(text, "data");
    transfer.Align();
}

void StreamRead_String(const SerializationCommand& command, CommandExecutionState& state)
{
    core::string text;
    StreamRead_StringText(StreamRead_Of(state), text);
    if (state.base != nullptr)
        StreamConv_Store(state.FieldAddress(command), ScriptingStringNewLen(text.c_str(), text.size()));
}

// Reads a stored count (checked against the bytes left) and that many texts, handing each to
// convert; answers the count.
template <class Convert>
SInt32 StreamRead_CountedTexts(StreamReadTransfer& transfer, Convert&& convert)
{
    SInt32 count = 0;
    transfer.Transfer(count, "size");
    if (!transfer.CheckCount(count, 4))
        count = 0;
    for (SInt32 i = 0; i < count; ++i)
    {
        core::string text;
        StreamRead_StringText(transfer, text);
        convert(text);
    }
    return count;
}

void StreamRead_StringArray(const SerializationCommand& command, ListState& state)
{
    dynamic_array<ScriptingStringPtr> strings(kMemTempAlloc);
    const SInt32 count =
        StreamRead_CountedTexts(StreamRead_Of(state), [&strings](const core::string& text)
                                { strings.push_back(ScriptingStringNewLen(text.c_str(), text.size())); });
    if (state.slot == nullptr || state.slot->count == -1)
        return;
    ScriptingArrayPtr array = StreamConv_SlotArray(command, *state.slot, count);
    for (SInt32 i = 0; array != nullptr && i < count; ++i)
        ScriptingArraySetRef(array, UInt32(i), reinterpret_cast<ScriptingObjectPtr>(strings[i]));
}

SInt32 StreamConv_ParseInt(const core::string& text)
{
    const char* at = text.c_str();
    while (*at == ' ' || *at == '\t')
        ++at;
    bool negative = false;
    if (*at == '-' || *at == '+')
        negative = *at++ == '-';
    UInt32 value = 0;
    while (*at >= '0' && *at <= '9')
        value = value * 10u + UInt32(*at++ - '0');
    return static_cast<SInt32>(negative ? 0u - value : value);
}

void StreamRead_PropertyName(const SerializationCommand& command, CommandExecutionState& state)
{
    core::string text;
    StreamRead_StringText(StreamRead_Of(state), text);
    if (state.base != nullptr)
        StreamConv_Store(state.FieldAddress(command), StreamConv_ParseInt(text));
}

void StreamRead_PropertyNameArray(const SerializationCommand& command, ListState& state)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    const SInt32 count = StreamRead_CountedTexts(StreamRead_Of(state), [&ids](const core::string& text)
                                                 { ids.push_back(StreamConv_ParseInt(text)); });
    if (state.slot == nullptr || state.slot->count == -1)
        return;
    ScriptingArrayPtr array = StreamConv_SlotArray(command, *state.slot, count);
    if (array != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 4, 0), ids.data(), ids.size() * 4);
}

SInt32 StreamRead_Reference(StreamReadTransfer& transfer)
{
    PPtr<Object> reference;
    reference.Transfer(transfer);
    return reference.GetInstanceID();
}

void StreamRead_EngineObject(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamReadTransfer& transfer = StreamRead_Of(state);
    SInt32 instanceID = StreamRead_Reference(transfer);
    if (state.base != nullptr)
        StreamConv_Store(state.FieldAddress(command),
                         StreamConv_CheckedWrapper(instanceID, command, transfer.GetFlags()));
}

void StreamRead_EngineObjectArray(const SerializationCommand& command, ListState& state)
{
    StreamReadTransfer& transfer = StreamRead_Of(state);
    SInt32 count = 0;
    transfer.Transfer(count, "size");
    if (!transfer.CheckCount(count, 12))
        count = 0;
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (SInt32 i = 0; i < count; ++i)
        ids.push_back(StreamRead_Reference(transfer));
    transfer.Align();
    if (state.slot == nullptr || state.slot->count == -1)
        return;
    ScriptingArrayPtr array = StreamConv_SlotArray(command, *state.slot, count);
    for (SInt32 i = 0; array != nullptr && i < count; ++i)
        ScriptingArraySetRef(array, UInt32(i),
                             StreamConv_CheckedWrapper(ids[i], command, transfer.GetFlags()));
}

// Where a nested value or object lives, for the nested commands (both stream passes create a
// missing nested object, constructed, and store it).
CommandExecutionState StreamConv_NestedState(const SerializationCommand& command,
                                             const CommandExecutionState& state)
{
    return GetNestedExecutionState(command, state);
}

void StreamConv_NestedValue(const SerializationCommand& command, CommandExecutionState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    CommandExecutionState nested = StreamConv_NestedState(command, state);
    RunScriptCommands(first, end, nested);
}

// Runs the nested commands over every element of the array (missing class elements are created).
void StreamConv_RunElements(const SerializationCommand& command, ListState& state, ScriptingArrayPtr array,
                            SInt32 count, const SerializationCommand* first, const SerializationCommand* end)
{
    for (SInt32 i = 0; i < count; ++i)
    {
        CommandExecutionState element = GetArrayElementExecutionState(command, state, array, i);
        RunScriptCommands(first, end, element);
    }
}

void StreamRead_NestedArray(const SerializationCommand& command, ListState& state)
{
    StreamReadTransfer& transfer = StreamRead_Of(state);
    SInt32 count = 0;
    transfer.Transfer(count, "size");
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    // Every element takes at least one byte in the stream unless the class has no fields.
    if (!transfer.CheckCount(count, first == end ? 0 : 1))
        count = 0;
    ScriptingArrayPtr array = nullptr;
    if (state.slot != nullptr && state.slot->count != -1)
        array = StreamConv_SlotArray(command, *state.slot, count);
    else
        array = ScriptingArrayNew(command.valueClass, ScriptingClassGetArrayElementSize(command.valueClass),
                                  size_t(count));
    StreamConv_RunElements(command, state, array, count, first, end);
}

void StreamRead_List(const SerializationCommand& command, CommandExecutionState& state)
{
    ArrayFieldAccessor accessor(command, state);
    ListSlot slot = {nullptr, -1};
    if (state.base != nullptr)
    {
        slot.array = accessor.Get(&slot.count);
        if (slot.count < 0)
        {
            slot.array = nullptr;
            slot.count = 0;
        }
    }
    RunListElementFunction(command, state, slot);
    if (state.base != nullptr && slot.count != -1)
        accessor.Set(slot.array, slot.count);
}

void StreamRead_Callback(const SerializationCommand& command, CommandExecutionState& state)
{
    InvokeReadingPassCallback(command, state, StreamRead_Of(state).GetFlags());
}

// --- stream write ----------------------------------------------------------------------------------

StreamWriteTransfer& StreamWrite_Of(const CommandExecutionState& state)
{
    return state.GetTransfer<StreamWriteTransfer>();
}

template <size_t Size, bool Transposed>
void StreamWrite_Bytes(StreamWriteTransfer& transfer, const UInt8* at)
{
    if constexpr (Transposed)
    {
        float m[16];
        std::memcpy(m, at, sizeof(m));
        StreamConv_Transpose(m);
        transfer.GetCachedWriter().Write(m, sizeof(m));
    }
    else
        transfer.GetCachedWriter().Write(at, Size);
}

template <size_t Size, size_t Unit, bool Pad, bool Transposed = false>
void StreamWrite_Value(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamWriteTransfer& transfer = StreamWrite_Of(state);
    StreamWrite_Bytes<Size, Transposed>(transfer, state.FieldAddress(command));
    if constexpr (Pad)
        transfer.Align();
}

template <size_t Size, size_t Unit, bool Pad, bool Transposed = false>
void StreamWrite_Array(const SerializationCommand&, ListState& state)
{
    StreamWriteTransfer& transfer = StreamWrite_Of(state);
    SInt32 count = state.slot->array != nullptr ? state.slot->count : 0;
    transfer.Transfer(count, "size");
    for (SInt32 i = 0; i < count; ++i)
        StreamWrite_Bytes<Size, Transposed>(transfer, static_cast<const UInt8*>(ScriptingArrayElementAddress(
                                                          state.slot->array, Size, size_t(i))));
    transfer.Align();
}

template <size_t Size, size_t Unit, bool Pad>
void StreamWrite_FixedBuffer(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamWriteTransfer& transfer = StreamWrite_Of(state);
    SInt32 count = static_cast<SInt32>(ScriptingClassGetArrayElementSize(command.valueClass) / Size);
    transfer.Transfer(count, "size");
    transfer.GetCachedWriter().Write(state.FieldAddress(command), size_t(count) * Size);
    transfer.Align();
}

void StreamWrite_Text(StreamWriteTransfer& transfer, const core::string& text)
{
    SInt32 length = static_cast<SInt32>(text.size());
    transfer.Transfer(length, "size");
    if (length > 0)
        transfer.GetCachedWriter().Write(text.c_str(), text.size());
    transfer.Align();
}

void StreamWrite_String(const SerializationCommand& command, CommandExecutionState& state)
{
    ScriptingStringPtr string = StreamConv_Load<ScriptingStringPtr>(state.FieldAddress(command));
    StreamWrite_Text(StreamWrite_Of(state), ScriptingStringToCoreString(string));
}

void StreamWrite_StringArray(const SerializationCommand&, ListState& state)
{
    StreamWriteTransfer& transfer = StreamWrite_Of(state);
    SInt32 count = state.slot->array != nullptr ? state.slot->count : 0;
    dynamic_array<core::string> texts(kMemTempAlloc);
    for (SInt32 i = 0; i < count; ++i)
        texts.push_back(ScriptingStringToCoreString(
            *ScriptingArrayElementAddress<ScriptingStringPtr>(state.slot->array, size_t(i))));
    transfer.Transfer(count, "size");
    for (const core::string& text : texts)
        StreamWrite_Text(transfer, text);
}

core::string StreamConv_FormatInt(SInt32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    return core::string(text);
}

void StreamWrite_PropertyName(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamWrite_Text(StreamWrite_Of(state),
                     StreamConv_FormatInt(StreamConv_Load<SInt32>(state.FieldAddress(command))));
}

void StreamWrite_PropertyNameArray(const SerializationCommand&, ListState& state)
{
    StreamWriteTransfer& transfer = StreamWrite_Of(state);
    SInt32 count = state.slot->array != nullptr ? state.slot->count : 0;
    transfer.Transfer(count, "size");
    for (SInt32 i = 0; i < count; ++i)
        StreamWrite_Text(transfer, StreamConv_FormatInt(
                                       *ScriptingArrayElementAddress<SInt32>(state.slot->array, size_t(i))));
}

void StreamWrite_Reference(StreamWriteTransfer& transfer, ScriptingObjectPtr object)
{
    PPtr<Object> reference(GetInstanceIDFromScriptingWrapper(object));
    reference.Transfer(transfer);
}

void StreamWrite_EngineObject(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamWrite_Reference(StreamWrite_Of(state),
                          StreamConv_Load<ScriptingObjectPtr>(state.FieldAddress(command)));
}

void StreamWrite_EngineObjectArray(const SerializationCommand&, ListState& state)
{
    StreamWriteTransfer& transfer = StreamWrite_Of(state);
    SInt32 count = state.slot->array != nullptr ? state.slot->count : 0;
    transfer.Transfer(count, "size");
    for (SInt32 i = 0; i < count; ++i)
        StreamWrite_Reference(
            transfer, *ScriptingArrayElementAddress<ScriptingObjectPtr>(state.slot->array, size_t(i)));
    transfer.Align();
}

void StreamWrite_NestedArray(const SerializationCommand& command, ListState& state)
{
    StreamWriteTransfer& transfer = StreamWrite_Of(state);
    SInt32 count = state.slot->array != nullptr ? state.slot->count : 0;
    transfer.Transfer(count, "size");
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    StreamConv_RunElements(command, state, state.slot->array, count, first, end);
}

void StreamWrite_List(const SerializationCommand& command, CommandExecutionState& state)
{
    ArrayFieldAccessor accessor(command, state);
    ListSlot slot = {nullptr, 0};
    if (state.base != nullptr)
        slot.array = accessor.Get(&slot.count);
    if (slot.array == nullptr || slot.count < 0)
    {
        slot.array = nullptr;
        slot.count = 0;
    }
    RunListElementFunction(command, state, slot);
}

void StreamWrite_Callback(const SerializationCommand& command, CommandExecutionState& state)
{
    if (command.beforeSerialize && !(StreamWrite_Of(state).GetFlags() & kDontCallSerializationCallbacks))
        InvokeScriptFieldCallback(command, state);
}

// --- tables ----------------------------------------------------------------------------------------

#define KOVRA_STREAM_ROW(Prefix, Size, Unit, Pad)                                                            \
    ConverterRowFunctions                                                                                    \
    {                                                                                                        \
        &Prefix##_Value<Size, Unit, Pad>, &Prefix##_Array<Size, Unit, Pad>,                                  \
            &Prefix##_FixedBuffer<Size, Unit, Pad>                                                           \
    }

#define KOVRA_STREAM_ROWS(Prefix, StringRow, PropertyNameRow)                                                \
    {                                                                                                        \
        KOVRA_STREAM_ROW(Prefix, 4, 4, false),      /* Int32 */                                              \
            KOVRA_STREAM_ROW(Prefix, 1, 1, true),   /* Boolean (and Byte) */                                 \
            KOVRA_STREAM_ROW(Prefix, 4, 4, false),  /* Single */                                             \
            StringRow,                              /* String */                                             \
            KOVRA_STREAM_ROW(Prefix, 12, 4, false), /* Vector3 */                                            \
            KOVRA_STREAM_ROW(Prefix, 12, 4, false), /* Vector3Int */                                         \
            KOVRA_STREAM_ROW(Prefix, 8, 4, false),  /* Vector2 */                                            \
            KOVRA_STREAM_ROW(Prefix, 8, 4, false),  /* Vector2Int */                                         \
            KOVRA_STREAM_ROW(Prefix, 16, 4, false), /* Quaternion */                                         \
            KOVRA_STREAM_ROW(Prefix, 16, 4, false), /* Color */                                              \
            KOVRA_STREAM_ROW(Prefix, 24, 4, false), /* Bounds */                                             \
            KOVRA_STREAM_ROW(Prefix, 24, 4, false), /* BoundsInt */                                          \
            ConverterRowFunctions{},                /* Byte: shares Boolean */                               \
            KOVRA_STREAM_ROW(Prefix, 2, 2, true),   /* Int16 */                                              \
            KOVRA_STREAM_ROW(Prefix, 8, 8, false),  /* Int64 */                                              \
            KOVRA_STREAM_ROW(Prefix, 2, 2, true),   /* Char (and UInt16) */                                  \
            KOVRA_STREAM_ROW(Prefix, 16, 4, false), /* Vector4 */                                            \
            KOVRA_STREAM_ROW(Prefix, 16, 4, false), /* Rect */                                               \
            KOVRA_STREAM_ROW(Prefix, 16, 4, false), /* RectInt */                                            \
            ConverterRowFunctions{&Prefix##_Value<64, 4, false, true>, &Prefix##_Array<64, 4, false, true>,  \
                                  nullptr},        /* Matrix4x4 */                                           \
            KOVRA_STREAM_ROW(Prefix, 4, 1, false), /* Color32 */                                             \
            KOVRA_STREAM_ROW(Prefix, 4, 4, false), /* LayerMask */                                           \
            PropertyNameRow,                       /* PropertyName */                                        \
            Prefix##_WrapperRow(kRowAnimationCurve), /* AnimationCurve */                                    \
            Prefix##_WrapperRow(kRowGradient),       /* Gradient */                                          \
            Prefix##_WrapperRow(kRowRectOffset),     /* RectOffset */                                        \
            KOVRA_STREAM_ROW(Prefix, 1, 1, true),  /* SByte */                                               \
            ConverterRowFunctions{},               /* UInt16: shares Char */                                 \
            KOVRA_STREAM_ROW(Prefix, 4, 4, false), /* UInt32 */                                              \
            KOVRA_STREAM_ROW(Prefix, 8, 8, false), /* UInt64 */                                              \
            KOVRA_STREAM_ROW(Prefix, 8, 8, false), /* Double */                                              \
            Prefix##_WrapperRow(kRowGUIStyle),     /* GUIStyle */                                            \
    }
} // namespace

void BuildStreamReadConverterTable(ConverterTable& table)
{
    const ConverterTableFunctions functions = {
        KOVRA_STREAM_ROWS(
            StreamRead, (ConverterRowFunctions{&StreamRead_String, &StreamRead_StringArray, nullptr}),
            (ConverterRowFunctions{&StreamRead_PropertyName, &StreamRead_PropertyNameArray, nullptr})),
        &StreamRead_Callback,
        &StreamRead_List,
        {&StreamConv_NestedValue, &StreamRead_NestedArray, nullptr},
        {&StreamRead_EngineObject, &StreamRead_EngineObjectArray, nullptr},
    };
    BuildConverterTable(table, functions);
}

void BuildStreamWriteConverterTable(ConverterTable& table)
{
    const ConverterTableFunctions functions = {
        KOVRA_STREAM_ROWS(
            StreamWrite, (ConverterRowFunctions{&StreamWrite_String, &StreamWrite_StringArray, nullptr}),
            (ConverterRowFunctions{&StreamWrite_PropertyName, &StreamWrite_PropertyNameArray, nullptr})),
        &StreamWrite_Callback,
        &StreamWrite_List,
        {&StreamConv_NestedValue, &StreamWrite_NestedArray, nullptr},
        {&StreamWrite_EngineObject, &StreamWrite_EngineObjectArray, nullptr},
    };
    BuildConverterTable(table, functions);
}

void TransferScriptListForReading(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamRead_List(command, state);
}

void TransferScriptListForWriting(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamWrite_List(command, state);
}

