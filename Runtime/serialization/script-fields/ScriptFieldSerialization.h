// The script-field frame: the fields of a script class are compiled once per pass into a flat list
// of SerializationCommand records (base class first, fields in declaration order, the commands of a
// nested serializable class right after its owner's command) and run against an instance by
// calling each command's converter in turn. The lists of a class are cached in a ScriptCommandCache
// that its script cache owns; without a script cache a temporary list serves one call.
// Compiling may happen on the main and the loading thread at once: a cache is published by an
// atomic compare-and-swap and the loser frees its copy. Running a list takes no lock.
#pragma once
#include "Runtime/serialization/script-fields/ConverterTables.h"

class ScriptAssetCache;
class StreamReadTransfer;
class StreamWriteTransfer;

struct SerializationCommandList
{
    SerializationCommandList();
    dynamic_array<SerializationCommand> commands;
    UInt8 depthWarningLogged = 0;
};

struct ScriptCommandCache
{
    static constexpr UInt32 kSlotCount = 9;
    struct Slot
    {
        ScriptTransferKind key;
        SerializationCommandList list;
    };
    UInt32 count = 0;
    Slot slots[kSlotCount];
};

struct ScriptFieldCompileContext
{
    ScriptingClassPtr klass;
    SInt32 depth;
    ScriptTransferKind key;
    const ConverterTable* table;
    // The class a reader names while it reads these fields (the base walk keeps the derived one);
    // null: klass.
    ScriptingClassPtr readAsClass = nullptr;
};

// The field whose class is being expanded (the depth warning walks these outward).
struct ScriptFieldInfo
{
    ScriptingFieldPtr field;
    ScriptingClassPtr fieldClass;
    ScriptingTypePtr type;
    SInt32 typeKind;
    UInt32 attributes;
    const char* name;
    ScriptTransferKind key;
    UInt32 metaFlags;
    SInt32 depth;
    const ScriptFieldInfo* enclosing;
};

// Appends the class's commands (callbacks included unless isBaseClass) to list.
void CompileScriptClassCommands(const ScriptFieldCompileContext& context, SerializationCommandList& list,
                                bool isBaseClass, const ScriptFieldInfo* enclosing);
// Compiles the class for the key into the cache's next slot; ORs the list's warning flag into
// *depthWarning (and starts from it, so a class warns once).
void CompileCommandListForKey(ScriptingClassPtr klass, ScriptTransferKind key, ScriptCommandCache& cache,
                              UInt8* depthWarning);

// Called with every new ScriptCommandCache, to compile further keys into it (the JSON module).
typedef void (*CommandCacheExtender)(ScriptingClassPtr klass, ScriptCommandCache& cache, UInt8* depthWarning);
void RegisterCommandCacheExtender(CommandCacheExtender extender);
void UnregisterCommandCacheExtender(CommandCacheExtender extender);

// The cached list of the key, building the class's command cache on first use; null without a
// script cache or when no slot has the key.
const SerializationCommandList* GetScriptCommandList(ScriptAssetCache* scriptCache, ScriptTransferKind key);
// Frees a command cache (the script cache's release hook calls it).
void DestroyScriptCommandCache(ScriptCommandCache* cache);

// Runs commands [first, end) with the state (its cursor is set here).
void RunScriptCommands(const SerializationCommand* first, const SerializationCommand* end,
                       CommandExecutionState& state);
// The commands owned by the current command (its nested count), taken from the cursor: *outFirst
// and *outEnd delimit them and the cursor moves past them.
void TakeNestedScriptCommands(const SerializationCommand& command, CommandExecutionState& state,
                              const SerializationCommand** outFirst, const SerializationCommand** outEnd);

// Where the commands of a nested class run (every pass alike): for a reference-type field the object
// in it, created with its constructor and stored at once when the field is null; for a value-type
// field the inline value in the current base; without a base a new boxed value (no constructor) or
// no base at all.
CommandExecutionState GetNestedExecutionState(const SerializationCommand& command,
                                              const CommandExecutionState& state);
// Where the nested commands run for element index of an array of command's value class: the inline
// element for value types; else the element object, created with its constructor and stored into the
// array when null. The array must hold more than index elements.
CommandExecutionState GetArrayElementExecutionState(const SerializationCommand& command,
                                                    const CommandExecutionState& state,
                                                    ScriptingArrayPtr array, SInt32 index);
// The wrapper a reference field of command receives for instanceID: null for 0 or a missing
// object, and null (logged once per message) for an object that is not of the field's class. The
// transfer's options say how an object of a file being read is found (one not read yet is produced
// unread, never loaded from inside the read).
ScriptingObjectPtr ScriptFieldWrapperForInstanceID(SInt32 instanceID, const SerializationCommand& command,
                                                   UInt32 transferOptions);

// The entry of every pass: runs the class's list (cached, or compiled for this call) on instance.
void TransferScriptFields(ScriptTransferKind key, void* transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, ScriptAssetCache* scriptCache);
void TransferScriptFields(StreamReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache);
void TransferScriptFields(StreamWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache);

// Arrays and generic lists behind a command's field. For a list the accessor works on the list
// object in the field, or (with a base and a null field) on a new list that Set stores.
struct ArrayFieldAccessor
{
    ArrayFieldAccessor(const SerializationCommand& command, const CommandExecutionState& state);
    // The array and its count (a list's element count); null and -1 when there is none.
    ScriptingArrayPtr Get(SInt32* outCount) const;
    void Set(ScriptingArrayPtr array, SInt32 count) const;
    bool IsList() const { return m_List != nullptr; }

private:
    UInt8* m_FieldAddress = nullptr; // the owner's field (array or list reference)
    ScriptingObjectPtr m_List = nullptr;
    bool m_ListIsNew = false;
};

// Managed invocation of a serialization callback on the object being walked.
void InvokeScriptFieldCallback(const SerializationCommand& command, const CommandExecutionState& state);

// The list drivers of the reading and of the writing side (the stream passes' own, shared with the
// JSON passes): they hand the array behind an array or list field to the command's element
// function (the reading one stores the result back).
void TransferScriptListForReading(const SerializationCommand& command, CommandExecutionState& state);
void TransferScriptListForWriting(const SerializationCommand& command, CommandExecutionState& state);
// The callback rule of the reading passes: an after-deserialize command calls its method unless the
// transfer's options suppress callbacks; a before-serialize command does nothing.
void InvokeReadingPassCallback(const SerializationCommand& command, const CommandExecutionState& state,
                               UInt32 transferOptions);
// Calls the command's element function with the slot (a list driver's middle step).
void RunListElementFunction(const SerializationCommand& command, const CommandExecutionState& state,
                            ListSlot& slot);
