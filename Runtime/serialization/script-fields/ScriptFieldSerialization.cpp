// The frame: compiling script classes into command lists, the per-class command cache, running a
// list, list and array access, and serialization callbacks.
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/script-fields/Internal/FormerFieldNames.h"

namespace
{
constexpr SInt32 kScriptFieldDepthLimit = 7;
constexpr SInt32 kScriptListItemsOffset = 16;
constexpr SInt32 kScriptListCountOffset = 24;

// Extenders, ordered by address so the order is fixed whatever the registration order.
dynamic_array<CommandCacheExtender>* s_CommandCacheExtenders = nullptr;

bool Frame_IsCorlibClassNamed(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr && ScriptingClassGetImage(klass) == GetScriptFieldClasses().corlib &&
           std::strcmp(ScriptingClassGetName(klass), name) == 0;
}
bool Frame_IsGenericList(ScriptingClassPtr klass)
{
    return Frame_IsCorlibClassNamed(klass, "List`1");
}
bool Frame_IsDictionary(ScriptingClassPtr klass)
{
    return Frame_IsCorlibClassNamed(klass, "Dictionary`2");
}

bool Frame_IsSerializableNestedClass(ScriptingClassPtr klass)
{
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & 0x2000u) == 0)
        return false;
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == classes.corlib)
        return false;
    return classes.isScriptAssembly != nullptr && classes.isScriptAssembly(image);
}

core::string Frame_FieldFullName(ScriptingFieldPtr field)
{
    ScriptingClassPtr owner = ScriptingFieldGetParent(field);
    const char* nameSpace = ScriptingClassGetNamespace(owner);
    char buffer[512];
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        std::snprintf(buffer, sizeof(buffer), "%s::%s.%s", nameSpace, ScriptingClassGetName(owner),
                      ScriptingFieldGetName(field));
    else
        std::snprintf(buffer, sizeof(buffer), "%s.%s", ScriptingClassGetName(owner), ScriptingFieldGetName(field));
    return core::string(buffer);
}

void Frame_WarnDepthLimit(const ScriptFieldInfo& info, SerializationCommandList& list)
{
    if (list.depthWarningLogged)
        return;
    core::string hierarchy;
    int counter = kScriptFieldDepthLimit + 1;
    for (const ScriptFieldInfo* at = &info; at != nullptr; at = at->enclosing, --counter)
    {
        char line[600];
        std::snprintf(line, sizeof(line), "%i: %s\n", counter, Frame_FieldFullName(at->field).c_str());
        hierarchy += line;
    }
    SInt32 context = 0;
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    if (IsMainThread() && classes.scriptAssetInstanceIDForClass != nullptr)
        context = classes.scriptAssetInstanceIDForClass(ScriptingFieldGetParent(info.field));
    LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, context,
                     "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle "
                     "in one or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
                     kScriptFieldDepthLimit, Frame_FieldFullName(info.field).c_str(), hierarchy.c_str());
    list.depthWarningLogged = 1;
}

bool Frame_FieldQualifies(const ScriptFieldInfo& info, SerializationCommandList& list)
{
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    if (info.attributes & (0x10u | 0x20u | 0x80u))
        return false;
    if (Frame_IsDictionary(info.fieldClass))
        return false;
    if (info.typeKind == kScriptTypeClass)
    {
        if (classes.multicastDelegate != nullptr && ScriptingClassHasParent(info.fieldClass, classes.multicastDelegate))
            return false;
        if (info.fieldClass == ScriptingFieldGetParent(info.field) &&
            !(classes.engineObject != nullptr && ScriptingClassHasParent(info.fieldClass, classes.engineObject)))
            return false;
    }
    if (info.depth >= kScriptFieldDepthLimit + 1 &&
        (info.typeKind == kScriptTypeClass || info.typeKind == kScriptTypeArray || Frame_IsGenericList(info.fieldClass)))
    {
        Frame_WarnDepthLimit(info, list);
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.attributes & 0x7u) == 6u)
        return true;
    ScriptingClassPtr owner = ScriptingFieldGetParent(info.field);
    if (classes.serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(owner, classes.serializePrivateVariables))
        return true;
    return classes.serializeField != nullptr && ScriptingFieldHasAttribute(info.field, classes.serializeField);
}

SerializationCommand Frame_CommandForField(const ScriptFieldInfo& info, ScriptValueConverter function,
                                           UInt32 rowFlags, ScriptingClassPtr valueClass)
{
    SerializationCommand command = {};
    command.function = function;
    command.field = info.field;
    command.name = info.name;
    command.typeName = info.fieldClass ? ScriptingClassGetName(info.fieldClass) : "";
    command.fieldClass = info.fieldClass;
    command.declaredTypeKind = info.typeKind;
    command.fieldOffset = static_cast<SInt32>(ScriptingFieldGetOffset(info.field));
    command.metaFlags = info.metaFlags | rowFlags;
    command.valueClass = valueClass;
    command.valueTypeKind = valueClass ? ScriptingTypeGetKind(ScriptingClassGetType(valueClass)) : 0;
    command.isValueType = info.fieldClass && ScriptingClassIsValueType(info.fieldClass) ? 1 : 0;
    return command;
}

bool Frame_IsReferencesOnly(const ScriptFieldCompileContext& context)
{
    return (context.key & kTransferReferencesOnly) != 0;
}

// Compiles the nested class into a sub-list; false when it gives no commands in the
// references-only pass (the owner then gets no command).
bool Frame_CompileNested(const ScriptFieldCompileContext& context, ScriptingClassPtr nestedClass,
                         const ScriptFieldInfo& info, SerializationCommandList& nested)
{
    ScriptFieldCompileContext inner = {nestedClass, context.depth + 1, context.key, context.table};
    CompileScriptClassCommands(inner, nested, false, &info);
    return !(Frame_IsReferencesOnly(context) && nested.commands.empty());
}

void Frame_AppendWithNested(SerializationCommandList& list, SerializationCommand& command,
                            SerializationCommandList& nested)
{
    command.nestedCount = static_cast<SInt32>(nested.commands.size());
    list.commands.push_back(command);
    for (const SerializationCommand& inner : nested.commands)
        list.commands.push_back(inner);
    list.depthWarningLogged |= nested.depthWarningLogged;
}

void Frame_CompileField(const ScriptFieldCompileContext& context, const ScriptFieldInfo& info,
                        SerializationCommandList& list)
{
    const ConverterTable& table = *context.table;
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    const bool referencesOnly = Frame_IsReferencesOnly(context);

    // Arrays and generic lists.
    if (info.typeKind == kScriptTypeArray || Frame_IsGenericList(info.fieldClass))
    {
        ScriptingClassPtr element = nullptr;
        if (info.typeKind == kScriptTypeArray)
            element = ScriptingTypeGetClass(info.type);
        else
        {
            dynamic_array<ScriptingFieldPtr> listFields(kMemTempAlloc);
            ScriptingClassGetFields(info.fieldClass, listFields);
            for (ScriptingFieldPtr listField : listFields)
                if (ScriptingFieldGetOffset(listField) == kScriptListItemsOffset && !(ScriptingFieldGetFlags(listField) & 0x10u))
                    element = ScriptingTypeGetClass(ScriptingFieldGetType(listField));
        }
        if (element == nullptr)
            return;
        SInt32 elementKind = ScriptingTypeGetKind(ScriptingClassGetType(element));
        if (const ConverterRow* row = FindConverterRow(table, element, info.field))
        {
            if (row->transferArray == nullptr || (referencesOnly && !row->holdsReferences))
                return;
            SerializationCommand command = Frame_CommandForField(info, table.transferList, row->metaFlags, element);
            command.elementFunction = row->transferArray;
            list.commands.push_back(command);
            return;
        }
        if ((elementKind == kScriptTypeValueType || elementKind == kScriptTypeClass) &&
            Frame_IsSerializableNestedClass(element))
        {
            SerializationCommandList nested;
            if (!Frame_CompileNested(context, element, info, nested))
                return;
            SerializationCommand command = Frame_CommandForField(info, table.transferList, 0, element);
            command.elementFunction = table.nestedClassRow.transferArray;
            command.elementClassName = ScriptingClassGetName(element);
            Frame_AppendWithNested(list, command, nested);
        }
        return;
    }

    // Fixed-size buffers inside nested value types.
    if (info.typeKind == kScriptTypeValueType && info.enclosing != nullptr && classes.fixedBufferAttribute != nullptr &&
        ScriptingFieldHasAttribute(info.field, classes.fixedBufferAttribute))
    {
        ScriptingFieldPtr elementField = ScriptingClassGetField(info.fieldClass, "FixedElementField");
        ScriptingClassPtr element = elementField ? ScriptingTypeGetClass(ScriptingFieldGetType(elementField)) : nullptr;
        for (const ConverterRow& row : table.rows)
        {
            if (row.scriptClass == nullptr || row.scriptClass != element)
                continue;
            if (row.transferFixedBuffer == nullptr)
                return;
            list.commands.push_back(
                Frame_CommandForField(info, row.transferFixedBuffer, row.metaFlags | kFixedBufferFlag, info.fieldClass));
            return;
        }
        return;
    }

    const ConverterRow* row = FindConverterRow(table, info.fieldClass, info.field);
    if (row != nullptr && row->transferValue != nullptr)
    {
        if (referencesOnly && !row->holdsReferences)
            return;
        list.commands.push_back(Frame_CommandForField(info, row->transferValue, row->metaFlags, info.fieldClass));
        return;
    }

    // Nested serializable classes (and exposed references).
    bool nestedKind = info.typeKind == kScriptTypeValueType || info.typeKind == kScriptTypeClass ||
                      (info.typeKind == kScriptTypeGenericInstance && info.fieldClass != nullptr &&
                       std::strcmp(ScriptingClassGetName(info.fieldClass), "ExposedReference`1") == 0);
    if (!nestedKind || !Frame_IsSerializableNestedClass(info.fieldClass))
        return;
    SerializationCommandList nested;
    if (!Frame_CompileNested(context, info.fieldClass, info, nested))
        return;
    SerializationCommand command =
        Frame_CommandForField(info, table.nestedClassRow.transferValue, 0, info.fieldClass);
    Frame_AppendWithNested(list, command, nested);
}

void Frame_AddCallback(const ScriptFieldCompileContext& context, SerializationCommandList& list, bool before)
{
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    if (classes.callbackReceiver == nullptr || !ScriptingClassIsSubclassOf(context.klass, classes.callbackReceiver))
        return;
    ScriptingMethodPtr method = before ? classes.onBeforeSerialize : classes.onAfterDeserialize;
    if (method == nullptr)
        return;
    // The override is resolved through an instance (its constructor not run).
    ScriptingObjectPtr probe = ScriptingObjectNew(context.klass);
    ScriptingMethodPtr implementation = probe ? ScriptingObjectGetVirtualMethod(probe, method) : nullptr;
    if (implementation == nullptr)
        return;
    SerializationCommand command = {};
    command.function = context.table->invokeCallback;
    command.name = ScriptingMethodGetName(implementation);
    command.typeName = ScriptingClassGetName(context.klass);
    command.fieldClass = context.klass;
    command.valueClass = context.klass;
    command.isValueType = ScriptingClassIsValueType(context.klass) ? 1 : 0;
    command.callbackMethod = implementation;
    command.beforeSerialize = before ? 1 : 0;
    command.afterDeserialize = before ? 0 : 1;
    list.commands.push_back(command);
}

bool Frame_IsWalkStop(ScriptingClassPtr parent)
{
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    return parent == classes.scriptBehaviour || parent == classes.scriptableObject || parent == classes.engineObject ||
           Frame_IsDictionary(parent);
}

void Frame_FreeCache(ScriptCommandCache* cache)
{
    delete cache;
}

ScriptCommandCache* Frame_BuildCache(ScriptingClassPtr klass)
{
    ScriptCommandCache* cache = new ScriptCommandCache();
    UInt8 depthWarning = 0;
    static const ScriptTransferKind kEngineKeys[] = {kTransferStreamRead, kTransferStreamWrite, kTransferTypeTree,
                                                     kTransferRemapReferencesOnly, kTransferSafeRead};
    for (ScriptTransferKind key : kEngineKeys)
        if (GetConverterTable(key) != nullptr)
            CompileCommandListForKey(klass, key, *cache, &depthWarning);
    if (s_CommandCacheExtenders != nullptr)
        for (CommandCacheExtender extender : *s_CommandCacheExtenders)
            extender(klass, *cache, &depthWarning);
    return cache;
}

const SerializationCommandList* Frame_FindSlot(const ScriptCommandCache& cache, ScriptTransferKind key)
{
    for (UInt32 i = 0; i < cache.count; ++i)
        if (cache.slots[i].key == key)
            return &cache.slots[i].list;
    return nullptr;
}
} // namespace

SerializationCommandList::SerializationCommandList() : commands(kMemDynamicArray)
{
}

void CompileScriptClassCommands(const ScriptFieldCompileContext& context, SerializationCommandList& list,
                                bool isBaseClass, const ScriptFieldInfo* enclosing)
{
    if (!isBaseClass)
        Frame_AddCallback(context, list, true);
    ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
    if (parent != nullptr && !Frame_IsWalkStop(parent) && parent != GetScriptFieldClasses().engineObject)
    {
        ScriptFieldCompileContext base = context;
        base.klass = parent;
        base.readAsClass = context.readAsClass != nullptr ? context.readAsClass : context.klass;
        CompileScriptClassCommands(base, list, true, enclosing);
    }
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldInfo info = {};
        info.field = field;
        info.type = ScriptingFieldGetType(field);
        info.fieldClass = ScriptingTypeGetClass(info.type);
        info.typeKind = ScriptingTypeGetKind(info.type);
        info.attributes = ScriptingFieldGetFlags(field);
        info.name = ScriptingFieldGetName(field);
        info.key = context.key;
        info.depth = context.depth;
        info.enclosing = enclosing;
        if (Frame_FieldQualifies(info, list))
        {
            RegisterScriptFieldFormerName(context, info);
            Frame_CompileField(context, info, list);
        }
    }
    if (!isBaseClass)
        Frame_AddCallback(context, list, false);
}

void CompileCommandListForKey(ScriptingClassPtr klass, ScriptTransferKind key, ScriptCommandCache& cache,
                              UInt8* depthWarning)
{
    if (cache.count >= ScriptCommandCache::kSlotCount)
    {
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, 0, "Script command cache is full; key %u not compiled",
                         unsigned(key));
        return;
    }
    ScriptCommandCache::Slot& slot = cache.slots[cache.count++];
    slot.key = key;
    slot.list.depthWarningLogged = *depthWarning;
    ScriptFieldCompileContext context = {klass, 0, key, GetConverterTable(key)};
    if (context.table != nullptr)
        CompileScriptClassCommands(context, slot.list, false, nullptr);
    *depthWarning |= slot.list.depthWarningLogged;
}

void RegisterCommandCacheExtender(CommandCacheExtender extender)
{
    if (s_CommandCacheExtenders == nullptr)
        s_CommandCacheExtenders = new dynamic_array<CommandCacheExtender>(kMemSerialization);
    dynamic_array<CommandCacheExtender>& set = *s_CommandCacheExtenders;
    size_t at = 0;
    while (at < set.size() && reinterpret_cast<uintptr_t>(set[at]) < reinterpret_cast<uintptr_t>(extender))
        ++at;
    if (at < set.size() && set[at] == extender)
        return;
    set.push_back(extender);
    for (size_t i = set.size() - 1; i > at; --i)
        set[i] = set[i - 1];
    set[at] = extender;
}

void UnregisterCommandCacheExtender(CommandCacheExtender extender)
{
    if (s_CommandCacheExtenders == nullptr)
        return;
    dynamic_array<CommandCacheExtender>& set = *s_CommandCacheExtenders;
    for (size_t i = 0; i < set.size(); ++i)
        if (set[i] == extender)
        {
            for (size_t j = i + 1; j < set.size(); ++j)
                set[j - 1] = set[j];
            set.resize(set.size() - 1);
            break;
        }
    if (set.empty())
    {
        delete s_CommandCacheExtenders;
        s_CommandCacheExtenders = nullptr;
    }
}

const SerializationCommandList* GetScriptCommandList(ScriptAssetCache* scriptCache, ScriptTransferKind key)
{
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    if (scriptCache == nullptr || hooks == nullptr || hooks->scriptCacheCommandCacheSlot == nullptr)
        return nullptr;
    void** slot = hooks->scriptCacheCommandCacheSlot(scriptCache);
    if (slot == nullptr)
        return nullptr;
    ScriptCommandCache* cache = static_cast<ScriptCommandCache*>(__atomic_load_n(slot, __ATOMIC_ACQUIRE));
    if (cache == nullptr)
    {
        ScriptingClassPtr klass = static_cast<ScriptingClassPtr>(hooks->scriptCacheGetClass(scriptCache));
        if (klass == nullptr)
            return nullptr;
        ScriptCommandCache* built = Frame_BuildCache(klass);
        void* expected = nullptr;
        if (__atomic_compare_exchange_n(slot, &expected, built, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            cache = built;
        else
        {
            Frame_FreeCache(built);
            cache = static_cast<ScriptCommandCache*>(expected);
        }
    }
    return Frame_FindSlot(*cache, key);
}

void DestroyScriptCommandCache(ScriptCommandCache* cache)
{
    Frame_FreeCache(cache);
}

void RunScriptCommands(const SerializationCommand* first, const SerializationCommand* end,
                       CommandExecutionState& state)
{
    CommandCursor cursor = {first, first, end, 0};
    CommandCursor* outer = state.cursor;
    state.cursor = &cursor;
    while (cursor.next < cursor.end)
    {
        const SerializationCommand* current = cursor.next;
        cursor.next = current + 1;
        cursor.remaining = static_cast<UInt32>(cursor.end - cursor.next);
        current->function(*current, state);
    }
    state.cursor = outer;
}

void TakeNestedScriptCommands(const SerializationCommand& command, CommandExecutionState& state,
                              const SerializationCommand** outFirst, const SerializationCommand** outEnd)
{
    CommandCursor& cursor = *state.cursor;
    SInt32 count = command.nestedCount;
    if (count < 0 || count > static_cast<SInt32>(cursor.end - cursor.next))
        count = static_cast<SInt32>(cursor.end - cursor.next);
    *outFirst = cursor.next;
    *outEnd = cursor.next + count;
    cursor.next += count;
    cursor.remaining = static_cast<UInt32>(cursor.end - cursor.next);
}

CommandExecutionState GetNestedExecutionState(const SerializationCommand& command,
                                              const CommandExecutionState& state)
{
    CommandExecutionState nested = state;
    nested.klass = command.valueClass;
    if (state.base == nullptr)
    {
        nested.baseIsObject = 1;
        nested.dataOffset = -1;
        nested.base = command.isValueType ? ScriptingObjectNew(command.valueClass) : nullptr;
        return nested;
    }
    if (command.isValueType)
    {
        nested.baseIsObject = 0;
        nested.dataOffset = command.fieldOffset + (state.baseIsObject ? 0 : state.dataOffset - 16);
        return nested;
    }
    UInt8* at = state.FieldAddress(command);
    ScriptingObjectPtr object;
    std::memcpy(&object, at, sizeof(object));
    if (object == nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        object = ScriptingObjectNewWithCtor(command.valueClass, &exception);
        std::memcpy(at, &object, sizeof(object));
    }
    nested.baseIsObject = 1;
    nested.base = object;
    nested.dataOffset = -1;
    return nested;
}

CommandExecutionState GetArrayElementExecutionState(const SerializationCommand& command,
                                                    const CommandExecutionState& state,
                                                    ScriptingArrayPtr array, SInt32 index)
{
    CommandExecutionState element = state;
    element.klass = command.valueClass;
    if (ScriptingClassIsValueType(command.valueClass))
    {
        element.baseIsObject = 0;
        element.base = array;
        element.dataOffset =
            static_cast<SInt32>(32 + size_t(index) * ScriptingClassGetArrayElementSize(command.valueClass));
        return element;
    }
    ScriptingObjectPtr object =
        array ? *ScriptingArrayElementAddress<ScriptingObjectPtr>(array, size_t(index)) : nullptr;
    if (object == nullptr && array != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        object = ScriptingObjectNewWithCtor(command.valueClass, &exception);
        ScriptingArraySetRef(array, UInt32(index), object);
    }
    element.baseIsObject = 1;
    element.base = object;
    element.dataOffset = -1;
    return element;
}

// A reference stored into a typed field must be of that type: anything else (a file naming an
// object of the wrong class) would let script code treat it as the field's type.
ScriptingObjectPtr ScriptFieldWrapperForInstanceID(SInt32 instanceID, const SerializationCommand& command,
                                                   UInt32 transferOptions)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectFromInstanceIDForTransfer(instanceID, transferOptions);
    if (wrapper == nullptr)
        return nullptr;
    ScriptingClassPtr objectClass = ScriptingObjectGetClass(wrapper);
    if (command.valueClass != nullptr && !ScriptingClassIsSubclassOf(objectClass, command.valueClass))
    {
        char message[512];
        std::snprintf(
            message, sizeof(message), "Reference to an object of class '%s' ignored: field '%s' holds '%s'",
            ScriptingClassGetName(objectClass), command.name, ScriptingClassGetName(command.valueClass));
        LogMessageOnce(message, kLogModeError, 0);
        return nullptr;
    }
    return wrapper;
}

void TransferScriptFields(ScriptTransferKind key, void* transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, ScriptAssetCache* scriptCache)
{
    const SerializationCommandList* list = GetScriptCommandList(scriptCache, key);
    SerializationCommandList temporary;
    if (list == nullptr)
    {
        ScriptFieldCompileContext context = {klass, 0, key, GetConverterTable(key)};
        if (context.table == nullptr || klass == nullptr)
            return;
        CompileScriptClassCommands(context, temporary, false, nullptr);
        list = &temporary;
    }
    CommandExecutionState state;
    state.baseIsObject = 1;
    state.base = instance;
    state.klass = klass;
    state.dataOffset = -1;
    state.transfer = transfer;
    RunScriptCommands(list->commands.begin(), list->commands.end(), state);
}

void TransferScriptFields(StreamReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache)
{
    TransferScriptFields(kTransferStreamRead, &transfer, instance, klass, scriptCache);
}
void TransferScriptFields(StreamWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          ScriptAssetCache* scriptCache)
{
    TransferScriptFields(kTransferStreamWrite, &transfer, instance, klass, scriptCache);
}

ArrayFieldAccessor::ArrayFieldAccessor(const SerializationCommand& command, const CommandExecutionState& state)
{
    if (state.base == nullptr)
        return;
    m_FieldAddress = state.FieldAddress(command);
    if (!Frame_IsGenericList(command.fieldClass))
        return;
    std::memcpy(&m_List, m_FieldAddress, sizeof(m_List));
    if (m_List == nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        m_List = ScriptingObjectNewWithCtor(command.fieldClass, &exception);
        m_ListIsNew = true;
    }
}

ScriptingArrayPtr ArrayFieldAccessor::Get(SInt32* outCount) const
{
    ScriptingArrayPtr array = nullptr;
    *outCount = -1;
    if (m_FieldAddress == nullptr)
        return nullptr;
    if (m_List != nullptr)
    {
        std::memcpy(&array, reinterpret_cast<UInt8*>(m_List) + kScriptListItemsOffset, sizeof(array));
        std::memcpy(outCount, reinterpret_cast<UInt8*>(m_List) + kScriptListCountOffset, sizeof(SInt32));
        if (array == nullptr)
            *outCount = -1;
        return array;
    }
    if (IsList()) // the list could not be created
        return nullptr;
    std::memcpy(&array, m_FieldAddress, sizeof(array));
    if (array != nullptr)
        *outCount = static_cast<SInt32>(ScriptingArrayGetLength(array));
    return array;
}

void ArrayFieldAccessor::Set(ScriptingArrayPtr array, SInt32 count) const
{
    if (m_FieldAddress == nullptr)
        return;
    if (m_List == nullptr)
    {
        std::memcpy(m_FieldAddress, &array, sizeof(array));
        return;
    }
    std::memcpy(reinterpret_cast<UInt8*>(m_List) + kScriptListItemsOffset, &array, sizeof(array));
    std::memcpy(reinterpret_cast<UInt8*>(m_List) + kScriptListCountOffset, &count, sizeof(count));
    std::memcpy(m_FieldAddress, &m_List, sizeof(m_List));
}

void InvokeScriptFieldCallback(const SerializationCommand& command, const CommandExecutionState& state)
{
    if (state.base == nullptr || command.callbackMethod == nullptr)
        return;
    // An inline value is presented as a boxed one: its data starts 16 bytes after the "object".
    ScriptingObjectPtr target =
        state.baseIsObject ? static_cast<ScriptingObjectPtr>(state.base)
                           : reinterpret_cast<ScriptingObjectPtr>(static_cast<UInt8*>(state.base) + state.dataOffset - 16);
    ManagedInvocation invocation(target, command.callbackMethod);
    invocation.Invoke();
}

void InvokeReadingPassCallback(const SerializationCommand& command, const CommandExecutionState& state,
                               UInt32 transferOptions)
{
    if (command.afterDeserialize && !(transferOptions & kDontCallSerializationCallbacks))
        InvokeScriptFieldCallback(command, state);
}

void RunListElementFunction(const SerializationCommand& command, const CommandExecutionState& state,
                            ListSlot& slot)
{
    ListState list;
    static_cast<CommandExecutionState&>(list) = state;
    list.slot = &slot;
    command.elementFunction(command, list);
}
