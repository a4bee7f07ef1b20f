// The converter table of the safe-read pass (pass 5): script fields read from stored data whose
// layout may differ from the running class. Every field is looked up by name (or a former name) in
// the stored type tree; numbers stored under another numeric type go through the registered
// conversions; a field that is not stored keeps its value. Values are read into native
// temporaries of the same memory layout as the script structs and copied into place, arrays as one
// block per array.
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/PropertyName.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/script-fields/Internal/ScriptFieldConverters.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

namespace
{
// --- values without a native type of their own: integer vectors, read component by component ------------

struct SafeReadInt2
{
    SInt32 x = 0, y = 0;
    static const char* GetTypeString() { return "int2_storage"; }
    static constexpr bool kSafeReadIgnoresTypeName = true;
    void Transfer(SafeReadTransfer& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
struct SafeReadInt3
{
    SInt32 x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "int3_storage"; }
    static constexpr bool kSafeReadIgnoresTypeName = true;
    void Transfer(SafeReadTransfer& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
struct SafeReadBoundsInt
{
    SafeReadInt3 position, size;
    static const char* GetTypeString() { return "BoundsInt"; }
    static constexpr bool kSafeReadIgnoresTypeName = true;
    void Transfer(SafeReadTransfer& transfer)
    {
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(size, "m_Size");
    }
};
struct SafeReadRectInt
{
    SInt32 x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "RectInt"; }
    static constexpr bool kSafeReadIgnoresTypeName = true;
    void Transfer(SafeReadTransfer& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// The script structs these temporaries stand for have exactly their sizes.
static_assert(sizeof(Vector3f) == 12 && sizeof(Vector2f) == 8 && sizeof(Vector4f) == 16);
static_assert(sizeof(Quaternionf) == 16 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4);
static_assert(sizeof(AABB) == 24 && sizeof(SafeReadBoundsInt) == 24 && sizeof(Rectf) == 16);
static_assert(sizeof(SafeReadRectInt) == 16 && sizeof(Matrix4x4f) == 64 && sizeof(BitField) == 4);
static_assert(sizeof(PropertyName) == 4 && sizeof(SafeReadInt3) == 12 && sizeof(SafeReadInt2) == 8);

SafeReadTransfer& SafeRead_Of(const CommandExecutionState& state)
{
    return state.GetTransfer<SafeReadTransfer>();
}

// A structured value is requested by its type name but found by field name whatever type it was
// stored under; its components are then read by name, a missing one keeping its value. False when
// the field is not stored.
template <class T>
bool SafeRead_Struct(SafeReadTransfer& transfer, T& value, const char* name)
{
    if (transfer.BeginTransfer(name, SerializeTypeName<T>::Get(), nullptr, true) ==
        StoredFieldMatch::NotStored)
        return false;
    value.Transfer(transfer);
    transfer.EndTransfer();
    return true;
}

// Reads the field into a temporary that starts as the field's value, so anything not stored stays.
template <class T>
void SafeRead_Value(const SerializationCommand& command, CommandExecutionState& state)
{
    if (state.base == nullptr)
        return;
    SafeReadTransfer& transfer = SafeRead_Of(state);
    UInt8* at = state.FieldAddress(command);
    T value;
    if constexpr (std::is_same_v<T, PropertyName>)
    {
        // The text of a stored name without its "id" is empty, which names nothing (id 0).
        if (!SafeRead_Struct(transfer, value, command.name))
            return;
    }
    else
    {
        std::memcpy(static_cast<void*>(&value), at, sizeof(T));
        if constexpr (kIsSerializePlainType<T>)
            transfer.Transfer(value, command.name); // numbers: conversion allowed
        else
            SafeRead_Struct(transfer, value, command.name);
    }
    std::memcpy(at, &value, sizeof(T));
}

// The managed array for n elements: the slot's own when its count is n already, else a new one.
ScriptingArrayPtr SafeRead_SlotArray(const SerializationCommand& command, ListSlot& slot, SInt32 n)
{
    if (slot.array != nullptr && slot.count == n && SInt32(ScriptingArrayGetLength(slot.array)) >= n)
        return slot.array;
    slot.array = ScriptingArrayNew(command.valueClass, ScriptingClassGetArrayElementSize(command.valueClass),
                                   size_t(n));
    slot.count = slot.array != nullptr ? n : -1;
    return slot.array;
}

template <class T>
void SafeRead_Array(const SerializationCommand& command, ListState& state)
{
    SafeReadTransfer& transfer = SafeRead_Of(state);
    dynamic_array<T> values(kMemTempAlloc);
    transfer.Transfer(values, command.name);
    if (!transfer.DidReadLastField() || state.slot == nullptr)
        return;
    const SInt32 n = static_cast<SInt32>(values.size());
    ScriptingArrayPtr array = SafeRead_SlotArray(command, *state.slot, n);
    // An element class of another size (a misregistered row) must not be filled past its end.
    if (array == nullptr || n == 0 || ScriptingClassGetArrayElementSize(command.valueClass) != sizeof(T))
        return;
    std::memcpy(ScriptingArrayElementAddress(array, sizeof(T), 0), values.data(), size_t(n) * sizeof(T));
}

template <class T>
void SafeRead_FixedBuffer(const SerializationCommand& command, CommandExecutionState& state)
{
    SafeReadTransfer& transfer = SafeRead_Of(state);
    dynamic_array<T> values(kMemTempAlloc);
    transfer.Transfer(values, command.name);
    if (state.base == nullptr)
        return;
    const size_t capacity = ScriptingClassGetArrayElementSize(command.valueClass) / sizeof(T);
    const size_t copied = values.size() < capacity ? values.size() : capacity;
    if (copied != 0)
        std::memcpy(state.FieldAddress(command), values.data(), copied * sizeof(T));
}

void SafeRead_String(const SerializationCommand& command, CommandExecutionState& state)
{
    SafeReadTransfer& transfer = SafeRead_Of(state);
    core::string text(kMemTempAlloc);
    transfer.Transfer(text, command.name);
    // Found under a type no conversion serves, the text stays empty and so does the field.
    if (!transfer.DidReadLastField() || state.base == nullptr)
        return;
    ScriptingStringPtr string = ScriptingStringNewLen(text.c_str(), text.size());
    std::memcpy(state.FieldAddress(command), &string, sizeof(string));
}

void SafeRead_StringArray(const SerializationCommand& command, ListState& state)
{
    SafeReadTransfer& transfer = SafeRead_Of(state);
    dynamic_array<core::string> texts(kMemTempAlloc);
    transfer.Transfer(texts, command.name);
    if (!transfer.DidReadLastField() || state.slot == nullptr)
        return;
    const SInt32 n = static_cast<SInt32>(texts.size());
    ScriptingArrayPtr array = SafeRead_SlotArray(command, *state.slot, n);
    for (SInt32 i = 0; array != nullptr && i < n; ++i)
        ScriptingArraySetRef(
            array, UInt32(i),
            reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLen(texts[i].c_str(), texts[i].size())));
}

// --- references ----------------------------------------------------------------------------------------

void SafeRead_EngineObject(const SerializationCommand& command, CommandExecutionState& state)
{
    SafeReadTransfer& transfer = SafeRead_Of(state);
    if (transfer.BeginTransfer(command.name, "PPtr<$>", nullptr, true) == StoredFieldMatch::NotStored)
        return;
    PPtr<Object> reference;
    reference.Transfer(transfer);
    transfer.EndTransfer();
    if (state.base == nullptr)
        return;
    ScriptingObjectPtr wrapper = ScriptFieldWrapperForInstanceID(reference.GetInstanceID(), command, transfer.GetFlags());
    std::memcpy(state.FieldAddress(command), &wrapper, sizeof(wrapper));
}

void SafeRead_EngineObjectArray(const SerializationCommand& command, ListState& state)
{
    SafeReadTransfer& transfer = SafeRead_Of(state);
    dynamic_array<PPtr<Object>> references(kMemTempAlloc);
    transfer.Transfer(references, command.name);
    if (!transfer.DidReadLastField() || state.slot == nullptr)
        return;
    const SInt32 n = static_cast<SInt32>(references.size());
    ScriptingArrayPtr array = SafeRead_SlotArray(command, *state.slot, n);
    for (SInt32 i = 0; array != nullptr && i < n; ++i)
        ScriptingArraySetRef(array, UInt32(i),
                             ScriptFieldWrapperForInstanceID(references[i].GetInstanceID(), command, transfer.GetFlags()));
}

// --- nested classes ------------------------------------------------------------------------------------

void SafeRead_NestedValue(const SerializationCommand& command, CommandExecutionState& state)
{
    // A null reference-type field receives its new object also when nothing is stored for it.
    CommandExecutionState nested = GetNestedExecutionState(command, state);
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    SafeReadTransfer& transfer = SafeRead_Of(state);
    if (transfer.BeginTransfer(command.name, command.typeName, nullptr, true) == StoredFieldMatch::NotStored)
        return;
    RunScriptCommands(first, end, nested);
    transfer.EndTransfer();
}

void SafeRead_NestedArray(const SerializationCommand& command, ListState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    SafeReadTransfer& transfer = SafeRead_Of(state);
    const char* elementName = command.elementClassName ? command.elementClassName : "Generic Script";
    if (transfer.BeginTransfer(command.name, elementName, nullptr, true) == StoredFieldMatch::NotStored)
        return;
    ListSlot& slot = *state.slot;
    SInt32 n = slot.count;
    if (transfer.BeginArrayTransfer("Array", "Array", n))
    {
        // Each stored element takes at least a byte: a larger count is corrupt, not an allocation.
        if (!transfer.CheckStoredCount(n, 1))
            n = 0;
        ScriptingArrayPtr array = n == slot.count ? slot.array : nullptr;
        if (n != slot.count)
        {
            // The old elements are not reused: the stored elements replace them.
            array = ScriptingArrayNew(command.valueClass,
                                      ScriptingClassGetArrayElementSize(command.valueClass), size_t(n));
            slot.array = array;
            slot.count = array != nullptr ? n : -1;
        }
        // Elements are found by index: by position when they have a fixed stored size, else by walking.
        for (SInt32 i = 0; array != nullptr && i < n; ++i)
        {
            CommandExecutionState element = GetArrayElementExecutionState(command, state, array, i);
            if (transfer.BeginTransfer("data", elementName, nullptr, true) == StoredFieldMatch::NotStored)
                continue;
            RunScriptCommands(first, end, element);
            transfer.EndTransfer();
        }
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
}

void SafeRead_List(const SerializationCommand& command, CommandExecutionState& state)
{
    ArrayFieldAccessor accessor(command, state);
    ListSlot slot = {nullptr, -1};
    if (state.base != nullptr)
    {
        ScriptingObjectPtr held;
        std::memcpy(&held, state.FieldAddress(command), sizeof(held));
        slot.array = accessor.Get(&slot.count);
        // A null field holds no array, also when the accessor made a list for it: a field whose name
        // is not stored then stays null instead of receiving an empty list.
        if (slot.array == nullptr || held == nullptr)
        {
            slot.array = nullptr;
            slot.count = -1;
        }
        // A list size beyond its items array (a tampered size) would address memory past the array.
        else if (slot.count > SInt32(ScriptingArrayGetLength(slot.array)))
            slot.count = SInt32(ScriptingArrayGetLength(slot.array));
    }
    RunListElementFunction(command, state, slot);
    if (state.base != nullptr && slot.count != -1)
        accessor.Set(slot.array, slot.count);
}

void SafeRead_Callback(const SerializationCommand& command, CommandExecutionState& state)
{
    InvokeReadingPassCallback(command, state, SafeRead_Of(state).GetFlags());
}

template <class T>
constexpr ConverterRowFunctions SafeRead_Row()
{
    if constexpr (kIsSerializePlainType<T>)
        return {&SafeRead_Value<T>, &SafeRead_Array<T>, &SafeRead_FixedBuffer<T>};
    else
        return {&SafeRead_Value<T>, &SafeRead_Array<T>, nullptr};
}
} // namespace

void BuildSafeReadConverterTable(ConverterTable& table)
{
    const ConverterTableFunctions functions = {
        {
            SafeRead_Row<SInt32>(), // Int32
            SafeRead_Row<UInt8>(),  // Boolean (and Byte): both requested as "UInt8"
            SafeRead_Row<float>(),  // Single
            {&SafeRead_String, &SafeRead_StringArray, nullptr},
            SafeRead_Row<Vector3f>(),          // Vector3
            SafeRead_Row<SafeReadInt3>(),      // Vector3Int
            SafeRead_Row<Vector2f>(),          // Vector2
            SafeRead_Row<SafeReadInt2>(),      // Vector2Int
            SafeRead_Row<Quaternionf>(),       // Quaternion
            SafeRead_Row<ColorRGBAf>(),        // Color
            SafeRead_Row<AABB>(),              // Bounds
            SafeRead_Row<SafeReadBoundsInt>(), // BoundsInt
            {},                                // Byte: shares Boolean
            SafeRead_Row<SInt16>(),            // Int16
            SafeRead_Row<SInt64>(),            // Int64
            SafeRead_Row<UInt16>(),            // Char (and UInt16)
            SafeRead_Row<Vector4f>(),          // Vector4
            SafeRead_Row<Rectf>(),             // Rect
            SafeRead_Row<SafeReadRectInt>(),   // RectInt
            SafeRead_Row<Matrix4x4f>(),        // Matrix4x4: both sides column by column
            SafeRead_Row<ColorRGBA32>(),       // Color32
            SafeRead_Row<BitField>(),          // LayerMask
            SafeRead_Row<PropertyName>(),      // PropertyName: "id" as decimal text
            SafeRead_WrapperRow(kRowAnimationCurve),
            SafeRead_WrapperRow(kRowGradient),
            SafeRead_WrapperRow(kRowRectOffset),
            SafeRead_Row<SInt8>(),  // SByte
            {},                     // UInt16: shares Char
            SafeRead_Row<UInt32>(), // UInt32
            SafeRead_Row<UInt64>(), // UInt64
            SafeRead_Row<double>(), // Double
            SafeRead_WrapperRow(kRowGUIStyle),
        },
        &SafeRead_Callback,
        &SafeRead_List,
        {&SafeRead_NestedValue, &SafeRead_NestedArray, nullptr},
        {&SafeRead_EngineObject, &SafeRead_EngineObjectArray, nullptr},
    };
    BuildConverterTable(table, functions);
}
