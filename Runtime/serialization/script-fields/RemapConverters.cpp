// The converter table of the reference remap pass (pass 7, always compiled references-only): every
// engine-object reference a script object holds goes through the pass's ID functor together with
// the meta flags of the fields around it. Numbers, strings and value structs hold no reference, so
// their functions do nothing (only fixed-size buffers are ever compiled for them in this pass); of the
// wrapped engine values only the GUI style holds references.
#include <cstring>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/script-fields/Internal/ScriptFieldConverters.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

namespace
{
PPtrRemapTransfer& Remap_Of(const CommandExecutionState& state)
{
    return state.GetTransfer<PPtrRemapTransfer>();
}

// Pushes a command's meta flags for the lifetime of the scope, once per command (not per element);
// flags of 0 push nothing.
class Remap_ScopedFlags
{
public:
    Remap_ScopedFlags(PPtrRemapTransfer& transfer, UInt32 flags) : m_Transfer(transfer), m_Pushed(flags != 0)
    {
        if (m_Pushed)
            m_Transfer.PushMetaFlag(flags);
    }
    ~Remap_ScopedFlags()
    {
        if (m_Pushed)
            m_Transfer.PopMetaFlag();
    }
    Remap_ScopedFlags(const Remap_ScopedFlags&) = delete;
    Remap_ScopedFlags& operator=(const Remap_ScopedFlags&) = delete;

private:
    PPtrRemapTransfer& m_Transfer;
    bool m_Pushed;
};

void Remap_None(const SerializationCommand&, CommandExecutionState&) {}

void Remap_NoneArray(const SerializationCommand&, ListState&) {}

void Remap_EngineObject(const SerializationCommand& command, CommandExecutionState& state)
{
    if (state.base == nullptr)
        return;
    PPtrRemapTransfer& transfer = Remap_Of(state);
    UInt8* at = state.FieldAddress(command);
    ScriptingObjectPtr reference;
    std::memcpy(&reference, at, sizeof(reference));
    // A wrapper whose engine object is gone gives 0 and is stored back as null.
    SInt32 instanceID = GetInstanceIDFromScriptingWrapper(reference);
    {
        Remap_ScopedFlags flags(transfer, command.metaFlags);
        instanceID = transfer.RemapInstanceID(instanceID);
    }
    // Rewritten also without write-back: the field then receives the wrapper of its own ID.
    reference = ScriptFieldWrapperForInstanceID(instanceID, command, transfer.GetFlags());
    std::memcpy(at, &reference, sizeof(reference));
}

void Remap_EngineObjectArray(const SerializationCommand& command, ListState& state)
{
    ListSlot& slot = *state.slot;
    if (slot.array == nullptr || slot.count <= 0)
        return;
    PPtrRemapTransfer& transfer = Remap_Of(state);
    dynamic_array<SInt32> ids(kMemTempAlloc);
    ids.resize_uninitialized(size_t(slot.count));
    for (SInt32 i = 0; i < slot.count; ++i)
        ids[i] = GetInstanceIDFromScriptingWrapper(
            *ScriptingArrayElementAddress<ScriptingObjectPtr>(slot.array, size_t(i)));
    {
        Remap_ScopedFlags flags(transfer, command.metaFlags);
        for (SInt32& id : ids)
            id = transfer.RemapInstanceID(id);
    }
    for (SInt32 i = 0; i < slot.count; ++i)
        ScriptingArraySetRef(slot.array, UInt32(i), ScriptFieldWrapperForInstanceID(ids[i], command, transfer.GetFlags()));
}

void Remap_NestedValue(const SerializationCommand& command, CommandExecutionState& state)
{
    CommandExecutionState nested = GetNestedExecutionState(command, state);
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    Remap_ScopedFlags flags(Remap_Of(state), command.metaFlags);
    RunScriptCommands(first, end, nested);
}

void Remap_NestedArray(const SerializationCommand& command, ListState& state)
{
    const SerializationCommand* first;
    const SerializationCommand* end;
    TakeNestedScriptCommands(command, state, &first, &end);
    ListSlot& slot = *state.slot;
    if (slot.array == nullptr)
        return;
    Remap_ScopedFlags flags(Remap_Of(state), command.metaFlags);
    for (SInt32 i = 0; i < slot.count; ++i)
    {
        CommandExecutionState element = GetArrayElementExecutionState(command, state, slot.array, i);
        RunScriptCommands(first, end, element);
    }
}

void Remap_List(const SerializationCommand& command, CommandExecutionState& state)
{
    ArrayFieldAccessor accessor(command, state);
    ListSlot slot = {nullptr, -1};
    if (state.base != nullptr)
        slot.array = accessor.Get(&slot.count);
    if (slot.array == nullptr || slot.count < 0)
    {
        // An empty array stands in, so a pass with write-back leaves the field holding one.
        slot.array =
            ScriptingArrayNew(command.valueClass, ScriptingClassGetArrayElementSize(command.valueClass), 0);
        slot.count = 0;
    }
    // A count beyond the array's length (a list whose size field was tampered with) would address
    // memory past the array.
    const SInt32 length = static_cast<SInt32>(ScriptingArrayGetLength(slot.array));
    if (slot.count > length)
        slot.count = length;
    RunListElementFunction(command, state, slot);
    if (state.base != nullptr && Remap_Of(state).IsWritingBack() && slot.array != nullptr)
        accessor.Set(slot.array, slot.count);
}

void Remap_Callback(const SerializationCommand& command, CommandExecutionState& state)
{
    PPtrRemapTransfer& transfer = Remap_Of(state);
    if (command.beforeSerialize && !(transfer.GetFlags() & kDontCallSerializationCallbacks))
        InvokeScriptFieldCallback(command, state);
    else if (command.afterDeserialize && transfer.IsWritingBack())
        InvokeScriptFieldCallback(command, state);
}
} // namespace

void BuildRemapConverterTable(ConverterTable& table)
{
    const ConverterRowFunctions none = {&Remap_None, &Remap_NoneArray, &Remap_None};
    ConverterTableFunctions functions = {};
    for (ConverterRowFunctions& row : functions.rows)
        row = none;
    functions.rows[kRowGUIStyle] = Remap_GUIStyleRow();
    functions.invokeCallback = &Remap_Callback;
    functions.transferList = &Remap_List;
    functions.nestedClass = {&Remap_NestedValue, &Remap_NestedArray, nullptr};
    functions.engineObject = {&Remap_EngineObject, &Remap_EngineObjectArray, nullptr};
    BuildConverterTable(table, functions);
}
