// Script fields of the classes that wrap a native value (AnimationCurve, Gradient, RectOffset,
// GUIStyle): the wrapper's first field after the object header points to the native value, and
// every pass carries that native value in its own engine form. A wrapper without a native value
// reads as the type's default and takes nothing on a read (there is nowhere to put it).
#include <cstring>

#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Curves/Gradient.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/IMGUI/GUIStyleTypes.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/serialization/NamedReference.h"
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/script-fields/Internal/ScriptFieldConverters.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"
#include "Runtime/serialization/script-fields/ScriptWrapperValues.h"

namespace
{
constexpr size_t kWrapperNativeOffset = 16; // right after the object header

struct WrapperTextureNames
{
    static constexpr const char* kTypeName = "PPtr<Texture2D>";
};
struct WrapperFontNames
{
    static constexpr const char* kTypeName = "PPtr<Font>";
};

// The binary form of a style state: the background as an object reference, then the text colour.
struct GUIStyleStateBinaryForm
{
    GUIStyleState* state;
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedReference<WrapperTextureNames> background;
        background.instanceID = state->m_Background;
        transfer.Transfer(background, "m_Background");
        state->m_Background = background.instanceID;
        transfer.Transfer(state->m_TextColor, "m_TextColor");
    }
};

// The binary form of a style: the JSON body's member order, with object references instead of
// bare instance IDs and the two aligns after each pair of flags.
struct GUIStyleBinaryForm
{
    GUIStyle* style;
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GUIStyle& s = *style;
        transfer.Transfer(s.m_Name, "m_Name");
        transfer.Align();
        GUIStyleState* const states[8] = {&s.m_Normal,   &s.m_Hover,   &s.m_Active,   &s.m_Focused,
                                          &s.m_OnNormal, &s.m_OnHover, &s.m_OnActive, &s.m_OnFocused};
        static const char* const kStateNames[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                   "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < 8; ++i)
        {
            GUIStyleStateBinaryForm state{states[i]};
            transfer.Transfer(state, kStateNames[i]);
        }
        transfer.Transfer(s.m_Border, "m_Border");
        transfer.Transfer(s.m_Margin, "m_Margin");
        transfer.Transfer(s.m_Padding, "m_Padding");
        transfer.Transfer(s.m_Overflow, "m_Overflow");
        NamedReference<WrapperFontNames> font;
        font.instanceID = s.m_Font;
        transfer.Transfer(font, "m_Font");
        s.m_Font = font.instanceID;
        transfer.Transfer(s.m_FontSize, "m_FontSize");
        transfer.Transfer(s.m_FontStyle, "m_FontStyle");
        transfer.Transfer(s.m_Alignment, "m_Alignment");
        transfer.Transfer(s.m_WordWrap, "m_WordWrap");
        transfer.Transfer(s.m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(s.m_TextClipping, "m_TextClipping");
        transfer.Transfer(s.m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(s.m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(s.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(s.m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(s.m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(s.m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};

// Every native type is transferred in its own form; the style goes through its binary form.
template <class Native, class TransferFunction>
void Wrapper_TransferNative(TransferFunction& transfer, Native& value, const char* name, UInt32 metaFlags)
{
    if constexpr (std::is_same_v<Native, GUIStyle>)
    {
        GUIStyleBinaryForm form{&value};
        transfer.Transfer(form, name, metaFlags);
    }
    else
        transfer.Transfer(value, name, metaFlags);
}

// The smallest stored size of one value (its default's: no keys, an empty name), against which a
// stored count is checked before anything is allocated: a curve is its key count and three
// integers; a gradient 8 colours, 16 times, the mode, two counts and pad; a style its empty name,
// eight 28-byte states, four offsets, the font, 3 integers, 2 flags and pad, 2 integers, the
// content offset, 2 floats, 2 flags and pad.
template <class Native>
constexpr size_t kWrapperMinimumBytes = 0;
template <>
constexpr size_t kWrapperMinimumBytes<AnimationCurve> = 16;
template <>
constexpr size_t kWrapperMinimumBytes<Gradient> = 8 * 16 + 16 * 2 + 4 + 4;
template <>
constexpr size_t kWrapperMinimumBytes<RectOffset> = 16;
template <>
constexpr size_t kWrapperMinimumBytes<GUIStyle> = 4 + 8 * 28 + 4 * 16 + 12 + 12 + 4 + 8 + 8 + 8 + 4;

template <class Native>
Native* Wrapper_NativeOf(ScriptingObjectPtr wrapper)
{
    Native* native = nullptr;
    if (wrapper != nullptr)
        std::memcpy(&native, reinterpret_cast<const UInt8*>(wrapper) + kWrapperNativeOffset, sizeof(native));
    return native;
}

template <class Native>
void Wrapper_AfterRead(ScriptingObjectPtr wrapper)
{
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeInternalOnAfterDeserialize(wrapper);
}

ScriptingObjectPtr Wrapper_LoadField(const SerializationCommand& command, const CommandExecutionState& state)
{
    ScriptingObjectPtr object = nullptr;
    std::memcpy(&object, state.FieldAddress(command), sizeof(object));
    return object;
}

// Fills the wrappers of slot's array with values (a new array when the count differs; null elements
// get new wrappers), then lets each style finish its read.
template <class Native>
void Wrapper_StoreArray(const SerializationCommand& command, ListSlot& slot,
                        const dynamic_array<Native>& values)
{
    NativeArrayToScriptArray(values.data(), values.size(), slot, command.valueClass, command.name);
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeInternalOnAfterDeserialize(slot);
}

// Copies value into the field's wrapper (a new one when the field is null), then lets a style finish
// its read.
template <class Native>
void Wrapper_StoreValue(const SerializationCommand& command, const CommandExecutionState& state,
                        const Native& value)
{
    ScriptingObjectPtr wrapper =
        AssignToScriptWrapper(command.valueClass, value, Wrapper_LoadField(command, state), command.name);
    std::memcpy(state.FieldAddress(command), &wrapper, sizeof(wrapper));
    Wrapper_AfterRead<Native>(wrapper);
}

// --- stream read -----------------------------------------------------------------------------------------

template <class Native>
void Wrapper_ReadValue(const SerializationCommand& command, CommandExecutionState& state)
{
    StreamReadTransfer& transfer = state.GetTransfer<StreamReadTransfer>();
    Native value;
    Wrapper_TransferNative(transfer, value, command.name, 0);
    if (state.base == nullptr)
        return;
    Wrapper_StoreValue(command, state, value);
}

template <class Native>
void Wrapper_ReadArray(const SerializationCommand& command, ListState& state)
{
    StreamReadTransfer& transfer = state.GetTransfer<StreamReadTransfer>();
    SInt32 count = 0;
    transfer.Transfer(count, "size");
    if (!transfer.CheckCount(count, kWrapperMinimumBytes<Native>))
        count = 0;
    dynamic_array<Native> values(kMemTempAlloc);
    values.resize(size_t(count));
    for (SInt32 i = 0; i < count; ++i)
        Wrapper_TransferNative(transfer, values[i], "data", 0);
    transfer.Align();
    if (state.slot == nullptr || state.slot->count == -1)
        return;
    Wrapper_StoreArray(command, *state.slot, values);
}

// --- stream write ----------------------------------------------------------------------------------------

template <class Native>
void Wrapper_WriteValue(const SerializationCommand& command, CommandExecutionState& state)
{
    // A null field is written as a new object's value; the object serves this write only.
    Native value = CopyFromScriptWrapper<Native>(command.valueClass,
                                                 state.base != nullptr ? Wrapper_LoadField(command, state) : nullptr);
    Wrapper_TransferNative(state.GetTransfer<StreamWriteTransfer>(), value, command.name, 0);
}

template <class Native>
void Wrapper_WriteArray(const SerializationCommand&, ListState& state)
{
    StreamWriteTransfer& transfer = state.GetTransfer<StreamWriteTransfer>();
    dynamic_array<Native> values(kMemTempAlloc);
    ScriptArrayToNativeArray(state.slot, values);
    SInt32 count = SInt32(values.size());
    transfer.Transfer(count, "size");
    for (Native& value : values)
        Wrapper_TransferNative(transfer, value, "data", 0);
    transfer.Align();
}

// --- type tree -------------------------------------------------------------------------------------------

// The trees are declared over a temporary default value, never over the script object.
template <class Native>
void Wrapper_TypeTreeValue(const SerializationCommand& command, CommandExecutionState& state)
{
    Native value;
    Wrapper_TransferNative(state.GetTransfer<TypeTreeTransfer>(), value, command.name, command.metaFlags);
}

template <class Native>
void Wrapper_TypeTreeElement(TypeTreeTransfer& transfer, const void*)
{
    Native value;
    Wrapper_TransferNative(transfer, value, "data", 0);
}

template <class Native>
void Wrapper_TypeTreeArray(const SerializationCommand& command, ListState& state)
{
    TypeTreeEmitVector(state.GetTransfer<TypeTreeTransfer>(), command.name, command.metaFlags,
                       &Wrapper_TypeTreeElement<Native>, nullptr, false);
}

// --- safe read --------------------------------------------------------------------------------------------

// Reads into a default value, so whatever the stored value lacks is the default of a new value,
// not what the wrapper held before.
template <class Native>
void Wrapper_SafeReadValue(const SerializationCommand& command, CommandExecutionState& state)
{
    SafeReadTransfer& transfer = state.GetTransfer<SafeReadTransfer>();
    Native value;
    Wrapper_TransferNative(transfer, value, command.name, 0);
    if (!transfer.DidReadLastField() || state.base == nullptr)
        return;
    Wrapper_StoreValue(command, state, value);
}

template <class Native>
void Wrapper_SafeReadArray(const SerializationCommand& command, ListState& state)
{
    SafeReadTransfer& transfer = state.GetTransfer<SafeReadTransfer>();
    if (transfer.BeginTransfer(command.name, "vector", nullptr, true) == StoredFieldMatch::NotStored)
        return;
    dynamic_array<Native> values(kMemTempAlloc);
    SInt32 count = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        if (!transfer.CheckStoredCount(count,
                                       kWrapperMinimumBytes < Native >> 0 ? kWrapperMinimumBytes<Native> : 1))
            count = 0;
        values.resize(size_t(count));
        // Elements are found by index (by position or by walking); a missing one stays default.
        for (SInt32 i = 0; i < count; ++i)
            Wrapper_TransferNative(transfer, values[i], "data", 0);
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
    if (state.slot != nullptr)
        Wrapper_StoreArray(command, *state.slot, values);
}

// --- reference remap -------------------------------------------------------------------------------------

// The style's nine references in order: the eight states' backgrounds, then the font.
void Wrapper_RemapStyle(PPtrRemapTransfer& transfer, GUIStyle& style)
{
    GUIStyleState* const states[8] = {&style.m_Normal,   &style.m_Hover,    &style.m_Active,
                                      &style.m_Focused,  &style.m_OnNormal, &style.m_OnHover,
                                      &style.m_OnActive, &style.m_OnFocused};
    for (GUIStyleState* styleState : states)
        styleState->m_Background = transfer.RemapInstanceID(styleState->m_Background);
    style.m_Font = transfer.RemapInstanceID(style.m_Font);
}

void Wrapper_RemapStyleValue(const SerializationCommand& command, CommandExecutionState& state)
{
    if (state.base == nullptr)
        return;
    PPtrRemapTransfer& transfer = state.GetTransfer<PPtrRemapTransfer>();
    GUIStyle style = CopyFromScriptWrapper<GUIStyle>(command.valueClass, Wrapper_LoadField(command, state));
    if (command.metaFlags != 0)
        transfer.PushMetaFlag(command.metaFlags);
    Wrapper_RemapStyle(transfer, style);
    if (command.metaFlags != 0)
        transfer.PopMetaFlag();
    ScriptingObjectPtr wrapper =
        AssignToScriptWrapper(command.valueClass, style, Wrapper_LoadField(command, state), command.name);
    std::memcpy(state.FieldAddress(command), &wrapper, sizeof(wrapper));
}

void Wrapper_RemapStyleArray(const SerializationCommand& command, ListState& state)
{
    PPtrRemapTransfer& transfer = state.GetTransfer<PPtrRemapTransfer>();
    ListSlot& slot = *state.slot;
    if (slot.array == nullptr || slot.count <= 0)
        return;
    dynamic_array<GUIStyle> styles(kMemTempAlloc);
    styles.resize(size_t(slot.count));
    for (SInt32 i = 0; i < slot.count; ++i)
        styles[i] = CopyFromScriptWrapper<GUIStyle>(
            command.valueClass, *ScriptingArrayElementAddress<ScriptingObjectPtr>(slot.array, size_t(i)));
    if (command.metaFlags != 0)
        transfer.PushMetaFlag(command.metaFlags);
    for (GUIStyle& style : styles)
        Wrapper_RemapStyle(transfer, style);
    if (command.metaFlags != 0)
        transfer.PopMetaFlag();
    NativeArrayToScriptArray(styles.data(), styles.size(), slot, command.valueClass, command.name);
}

// The functions of one pass for each wrapped type.
#define KOVRA_WRAPPER_PASS(PassName, ValueFunction, ArrayFunction)                                           \
    struct PassName                                                                                          \
    {                                                                                                        \
        template <class Native>                                                                              \
        static constexpr ConverterRowFunctions kRow = {&ValueFunction<Native>, &ArrayFunction<Native>, nullptr}; \
    };
KOVRA_WRAPPER_PASS(WrapperReadPass, Wrapper_ReadValue, Wrapper_ReadArray)
KOVRA_WRAPPER_PASS(WrapperWritePass, Wrapper_WriteValue, Wrapper_WriteArray)
KOVRA_WRAPPER_PASS(WrapperTypeTreePass, Wrapper_TypeTreeValue, Wrapper_TypeTreeArray)
KOVRA_WRAPPER_PASS(WrapperSafeReadPass, Wrapper_SafeReadValue, Wrapper_SafeReadArray)
#undef KOVRA_WRAPPER_PASS

template <class Pass>
ConverterRowFunctions Wrapper_Row(ConverterRowIndex row)
{
    switch (row)
    {
    case kRowAnimationCurve:
        return Pass::template kRow<AnimationCurve>;
    case kRowGradient:
        return Pass::template kRow<Gradient>;
    case kRowRectOffset:
        return Pass::template kRow<RectOffset>;
    case kRowGUIStyle:
        return Pass::template kRow<GUIStyle>;
    default:
        return {};
    }
}
} // namespace

// --- copies between wrappers and native values ------------------------------------------------------

ScriptingObjectPtr NewScriptWrapper(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNewWithCtor(klass, &exception) : nullptr;
    if (exception != nullptr)
        LogManagedException(exception);
    return object;
}

template <class Native>
ScriptingObjectPtr AssignToScriptWrapper(ScriptingClassPtr klass, const Native& value, ScriptingObjectPtr wrapper,
                                         const char* fieldName)
{
    if (wrapper == nullptr)
        wrapper = NewScriptWrapper(klass);
    if (Native* native = Wrapper_NativeOf<Native>(wrapper))
        *native = value;
    else if (wrapper != nullptr)
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, 0,
                         "Field '%s' holds a wrapper without a native value; the stored value is dropped",
                         fieldName != nullptr ? fieldName : "");
    return wrapper;
}

template <class Native>
Native CopyFromScriptWrapper(ScriptingClassPtr klass, ScriptingObjectPtr wrapper)
{
    // A null field is taken as a new object's value; the object serves this copy only.
    if (wrapper == nullptr)
        wrapper = NewScriptWrapper(klass);
    const Native* native = Wrapper_NativeOf<Native>(wrapper);
    return native != nullptr ? *native : Native();
}

template <class Native>
void NativeArrayToScriptArray(const Native* values, size_t count, ListSlot& slot, ScriptingClassPtr klass,
                              const char* fieldName)
{
    const SInt32 length = SInt32(count);
    if (slot.array == nullptr || slot.count != length || SInt32(ScriptingArrayGetLength(slot.array)) < length)
    {
        slot.array = ScriptingArrayNew(klass, sizeof(ScriptingObjectPtr), count);
        slot.count = slot.array != nullptr ? length : 0;
    }
    if (slot.array == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = *ScriptingArrayElementAddress<ScriptingObjectPtr>(slot.array, i);
        ScriptingObjectPtr wrapper = AssignToScriptWrapper(klass, values[i], element, fieldName);
        if (wrapper != element)
            ScriptingArraySetRef(slot.array, UInt32(i), wrapper);
    }
}

template <class Native>
void ScriptArrayToNativeArray(const ListSlot* slot, dynamic_array<Native>& out)
{
    const SInt32 count = slot != nullptr && slot->array != nullptr && slot->count > 0 ? slot->count : 0;
    out.clear();
    out.resize(size_t(count));
    for (SInt32 i = 0; i < count; ++i)
        if (const Native* native =
                Wrapper_NativeOf<Native>(*ScriptingArrayElementAddress<ScriptingObjectPtr>(slot->array, size_t(i))))
            out[size_t(i)] = *native;
}

void InvokeInternalOnAfterDeserialize(ScriptingObjectPtr styleWrapper)
{
    if (styleWrapper == nullptr)
        return;
    // Instance methods of any parameter count, the class's own first, then its bases'; a style class
    // without the method is simply not called.
    ScriptingMethodPtr method = ScriptingFindMethod(ScriptingObjectGetClass(styleWrapper), "InternalOnAfterDeserialize",
                                                    -1, kScriptingMethodInstanceOnly);
    if (method == nullptr)
        return;
    ManagedInvocation invocation(styleWrapper, method);
    invocation.Invoke();
}

void InvokeInternalOnAfterDeserialize(const ListSlot& slot)
{
    for (SInt32 i = 0; slot.array != nullptr && i < slot.count; ++i)
        InvokeInternalOnAfterDeserialize(*ScriptingArrayElementAddress<ScriptingObjectPtr>(slot.array, size_t(i)));
}

#define KOVRA_WRAPPER_COPIES(Native)                                                                         \
    template ScriptingObjectPtr AssignToScriptWrapper<Native>(ScriptingClassPtr, const Native&, ScriptingObjectPtr, \
                                                              const char*);                                  \
    template Native CopyFromScriptWrapper<Native>(ScriptingClassPtr, ScriptingObjectPtr);                    \
    template void NativeArrayToScriptArray<Native>(const Native*, size_t, ListSlot&, ScriptingClassPtr,      \
                                                   const char*);                                             \
    template void ScriptArrayToNativeArray<Native>(const ListSlot*, dynamic_array<Native>&);
KOVRA_WRAPPER_COPIES(AnimationCurve)
KOVRA_WRAPPER_COPIES(Gradient)
KOVRA_WRAPPER_COPIES(RectOffset)
KOVRA_WRAPPER_COPIES(GUIStyle)
#undef KOVRA_WRAPPER_COPIES

ConverterRowFunctions StreamRead_WrapperRow(ConverterRowIndex row)
{
    return Wrapper_Row<WrapperReadPass>(row);
}

ConverterRowFunctions StreamWrite_WrapperRow(ConverterRowIndex row)
{
    return Wrapper_Row<WrapperWritePass>(row);
}

ConverterRowFunctions TypeTree_WrapperRow(ConverterRowIndex row)
{
    return Wrapper_Row<WrapperTypeTreePass>(row);
}

ConverterRowFunctions SafeRead_WrapperRow(ConverterRowIndex row)
{
    return Wrapper_Row<WrapperSafeReadPass>(row);
}

ConverterRowFunctions Remap_GUIStyleRow()
{
    return {&Wrapper_RemapStyleValue, &Wrapper_RemapStyleArray, nullptr};
}
