// The converter store, table building and row look-up.
#include "Runtime/serialization/script-fields/ConverterTables.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"

namespace
{
dynamic_array<ConverterTable*>* s_ConverterStore = nullptr;
ScriptFieldClasses s_ScriptFieldClasses = {};

struct ConverterRowTraits
{
    UInt32 metaFlags;
    bool hasFixedBuffer;
};
// Flags and fixed-buffer presence per row, in ConverterRowIndex order.
constexpr ConverterRowTraits kConverterRowTraits[kConverterRowCount] = {
    {0, true},          {0x100, true}, {0, true},  {0, false}, {0, false}, {0, false}, {0, false},
    {0, false},         {0, false},    {0, false}, {0, false}, {0, false}, {0, true},  {0, true},
    {0, true},          {0x2000000, true}, {0, false}, {0, false}, {0, false}, {0, false}, {0, false},
    {0, false},         {0, false},    {0, false}, {0, false}, {0, false}, {0, true},  {0, true},
    {0, true},          {0, true},     {0, true},  {0, false},
};

// Rows that share the functions of another row.
int ConverterTables_FunctionSource(int row)
{
    if (row == kRowByte)
        return kRowBoolean;
    if (row == kRowUInt16)
        return kRowChar;
    return row;
}

bool ConverterTables_IsScriptAssemblyOfManager(ScriptingImagePtr image)
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) >= 0;
}
} // namespace

ConverterTable::ConverterTable() : rows(kMemSerialization)
{
}

void SetScriptFieldClasses(const ScriptFieldClasses& classes)
{
    s_ScriptFieldClasses = classes;
}

const ScriptFieldClasses& GetScriptFieldClasses()
{
    return s_ScriptFieldClasses;
}

void LookUpScriptFieldClasses(ScriptFieldClasses& classes)
{
    classes = {};
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    if (manager == nullptr)
        return;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    const CoreModuleScriptingClasses& core = GetCoreModuleScriptingClasses();
    ScriptingClassPtr* rows = classes.rowClasses;
    rows[kRowInt32] = common.int32;
    rows[kRowBoolean] = common.boolean;
    rows[kRowSingle] = common.floatSingle;
    rows[kRowString] = common.string;
    rows[kRowVector3] = core.vector3;
    rows[kRowVector3Int] = core.vector3Int;
    rows[kRowVector2] = core.vector2;
    rows[kRowVector2Int] = core.vector2Int;
    rows[kRowQuaternion] = core.quaternion;
    rows[kRowColor] = core.color;
    rows[kRowBounds] = core.bounds;
    rows[kRowBoundsInt] = core.boundsInt;
    rows[kRowByte] = common.byte;
    rows[kRowInt16] = common.int16;
    rows[kRowInt64] = common.int64;
    rows[kRowChar] = common.character;
    rows[kRowVector4] = core.vector4;
    rows[kRowRect] = core.rect;
    rows[kRowRectInt] = core.rectInt;
    rows[kRowMatrix4x4] = core.matrix4x4;
    rows[kRowColor32] = core.color32;
    rows[kRowLayerMask] = core.layerMask;
    rows[kRowPropertyName] = core.propertyName;
    rows[kRowAnimationCurve] = core.animationCurve;
    rows[kRowGradient] = core.gradient;
    rows[kRowRectOffset] = core.rectOffset;
    rows[kRowSByte] = common.sByte;
    rows[kRowUInt16] = common.uInt16;
    rows[kRowUInt32] = common.uInt32;
    rows[kRowUInt64] = common.uInt64;
    rows[kRowDouble] = common.floatDouble;
    rows[kRowGUIStyle] = GetIMGUIModuleScriptingClasses().guiStyle;
    classes.engineObject = core.object;
    classes.scriptBehaviour = core.scriptBehaviour;
    classes.scriptableObject = core.scriptableObject;
    classes.callbackReceiver = core.iSerializationCallbackReceiver;
    classes.onBeforeSerialize = core.iSerializationCallbackReceiver_OnBeforeSerialize;
    classes.onAfterDeserialize = core.iSerializationCallbackReceiver_OnAfterDeserialize;
    classes.serializeField = core.serializeField;
    classes.serializePrivateVariables = core.serializePrivateVariables;
    classes.multicastDelegate = common.multicastDelegate;
    classes.fixedBufferAttribute = common.fixedBufferAttribute;
    classes.formerlySerializedAs =
        ScriptingClassFromAssembly("KovraEngine.CoreModule.dll", "KovraEngine.Serialization", "FormerlySerializedAsAttribute");
    classes.corlib = ScriptingGetCorlib();
    classes.isScriptAssembly = &ConverterTables_IsScriptAssemblyOfManager;
    classes.scriptAssetInstanceIDForClass = nullptr;
}

void CreateConverterStore()
{
    if (s_ConverterStore == nullptr)
        s_ConverterStore = new dynamic_array<ConverterTable*>(kMemSerialization);
}

void DestroyConverterStore()
{
    if (s_ConverterStore == nullptr)
        return;
    for (ConverterTable* table : *s_ConverterStore)
        delete table;
    delete s_ConverterStore;
    s_ConverterStore = nullptr;
}

void RegisterConverterTable(UInt32 pass, ConverterTable* table)
{
    CreateConverterStore();
    if (pass >= s_ConverterStore->size())
        s_ConverterStore->resize(pass + 1, nullptr);
    // Re-registration (a domain reload) replaces the table: the old one would otherwise leak.
    ConverterTable*& slot = (*s_ConverterStore)[pass];
    if (slot != table)
        delete slot;
    slot = table;
}

ConverterTable* GetConverterTable(ScriptTransferKind key)
{
    UInt32 pass = ScriptTransferPassOf(key);
    if (s_ConverterStore == nullptr || pass >= s_ConverterStore->size())
        return nullptr;
    return (*s_ConverterStore)[pass];
}

void BuildConverterTable(ConverterTable& table, const ConverterTableFunctions& functions)
{
    table.rows.free_storage();
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    for (int row = 0; row < kConverterRowCount; ++row)
    {
        if (row == kRowGUIStyle && classes.rowClasses[row] == nullptr)
            break; // the immediate-mode GUI module is not part of the player
        const ConverterRowFunctions& source = functions.rows[ConverterTables_FunctionSource(row)];
        ConverterRow entry = {};
        entry.scriptClass = classes.rowClasses[row];
        entry.transferValue = source.transferValue;
        entry.transferArray = source.transferArray;
        entry.transferFixedBuffer = kConverterRowTraits[row].hasFixedBuffer ? source.transferFixedBuffer : nullptr;
        entry.metaFlags = kConverterRowTraits[row].metaFlags;
        entry.holdsReferences = row == kRowGUIStyle ? 1 : 0;
        table.rows.push_back(entry);
    }
    table.invokeCallback = functions.invokeCallback;
    table.transferList = functions.transferList;
    table.nestedClassRow = {nullptr, functions.nestedClass.transferValue, functions.nestedClass.transferArray,
                            nullptr, 0, 0};
    table.engineObjectRow = {classes.engineObject, functions.engineObject.transferValue,
                             functions.engineObject.transferArray, nullptr, 0, 1};
}

const ConverterRow* FindConverterRow(const ConverterTable& table, ScriptingClassPtr klass, ScriptingFieldPtr field)
{
    if (klass == nullptr)
        return nullptr;
    if (ScriptingClassIsEnum(klass))
    {
        ScriptingClassPtr underlying = ScriptingClassGetEnumBaseType(klass);
        SInt32 code = underlying ? ScriptingTypeGetKind(ScriptingClassGetType(underlying)) : 0;
        if (code == kScriptTypeInt64 || code == kScriptTypeUInt64)
        {
            LogMessageFormat(kLogModeError, __FILE__, __LINE__, 0,
                             "Unsupported enum type '%s' used for field '%s' in class '%s'",
                             ScriptingClassGetName(klass), field ? ScriptingFieldGetName(field) : "",
                             field ? ScriptingClassGetName(ScriptingFieldGetParent(field)) : "");
            return nullptr;
        }
        klass = underlying;
    }
    for (const ConverterRow& row : table.rows)
        if (row.scriptClass != nullptr && row.scriptClass == klass)
            return &row;
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    if (classes.engineObject != nullptr && !ScriptingClassIsValueType(klass) &&
        ScriptingTypeGetKind(ScriptingClassGetType(klass)) == kScriptTypeClass &&
        ScriptingClassHasParent(klass, classes.engineObject))
        return &table.engineObjectRow;
    return nullptr;
}

void RegisterScriptConverterTables()
{
    size_t count = 0;
    const ScriptConverterTableBuilder* builders = GetEngineConverterTableBuilders(&count);
    BuildScriptConverterTables(builders, count);
    InstallScriptFieldsTransferFunctions();
}
