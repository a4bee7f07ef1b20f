// The script-field layer's start-up and shutdown (see the header).
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptAssetCache.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"

namespace
{
constexpr ScriptConverterTableBuilder kEngineConverterTableBuilders[] = {
    {kTransferStreamRead, &BuildStreamReadConverterTable},
    {kTransferStreamWrite, &BuildStreamWriteConverterTable},
    {kTransferTypeTree, &BuildTypeTreeConverterTable},
    {kTransferRemapPPtr, &BuildRemapConverterTable},
    {kTransferSafeRead, &BuildSafeReadConverterTable},
};

const ScriptConverterTableBuilder* s_InstalledBuilders = nullptr;
size_t s_InstalledBuilderCount = 0;

void ScriptFieldStartup_Initialize()
{
    BuildScriptConverterTables(s_InstalledBuilders, s_InstalledBuilderCount);
}
void ScriptFieldStartup_Cleanup()
{
    ReleaseScriptConverterTables(s_InstalledBuilders, s_InstalledBuilderCount);
}
void ScriptFieldStartup_DeleteCommandCache(void* cache)
{
    DestroyScriptCommandCache(static_cast<ScriptCommandCache*>(cache));
}

const ScriptFieldSerializationHooks kScriptFieldStartupHooks = {&ScriptFieldStartup_Initialize,
                                                                 &ScriptFieldStartup_Cleanup};
} // namespace

const ScriptConverterTableBuilder* GetEngineConverterTableBuilders(size_t* outCount)
{
    *outCount = sizeof(kEngineConverterTableBuilders) / sizeof(kEngineConverterTableBuilders[0]);
    return kEngineConverterTableBuilders;
}

void BuildScriptConverterTables(const ScriptConverterTableBuilder* builders, size_t count)
{
    ScriptFieldClasses classes = {};
    LookUpScriptFieldClasses(classes);
    BuildScriptConverterTablesFrom(classes, builders, count);
}

void BuildScriptConverterTablesFrom(const ScriptFieldClasses& classes, const ScriptConverterTableBuilder* builders,
                                    size_t count)
{
    SetScriptFieldClasses(classes);
    for (size_t i = 0; i < count; ++i)
    {
        ConverterTable* table = new ConverterTable();
        builders[i].build(*table);
        RegisterConverterTable(ScriptTransferPassOf(builders[i].key), table);
    }
}

void FillCommonScriptFieldClasses(const CommonScriptingClasses& common, ScriptFieldClasses& classes)
{
    ScriptingClassPtr* rows = classes.rowClasses;
    rows[kRowInt32] = common.int32;
    rows[kRowBoolean] = common.boolean;
    rows[kRowSingle] = common.floatSingle;
    rows[kRowString] = common.string;
    rows[kRowByte] = common.byte;
    rows[kRowInt16] = common.int16;
    rows[kRowInt64] = common.int64;
    rows[kRowChar] = common.character;
    rows[kRowSByte] = common.sByte;
    rows[kRowUInt16] = common.uInt16;
    rows[kRowUInt32] = common.uInt32;
    rows[kRowUInt64] = common.uInt64;
    rows[kRowDouble] = common.floatDouble;
    classes.multicastDelegate = common.multicastDelegate;
    classes.fixedBufferAttribute = common.fixedBufferAttribute;
    classes.corlib = ScriptingGetCorlib();
}

void ReleaseScriptConverterTables(const ScriptConverterTableBuilder* builders, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (GetConverterTable(builders[i].key) != nullptr)
            RegisterConverterTable(ScriptTransferPassOf(builders[i].key), nullptr);
    // The classes die with the script domain; a table built later must not match stale ones.
    SetScriptFieldClasses(ScriptFieldClasses{});
}

void InstallScriptFieldSerialization(const ScriptConverterTableBuilder* builders, size_t count)
{
    s_InstalledBuilders = builders;
    s_InstalledBuilderCount = count;
    ScriptAssetCache::SetCommandCacheDeleter(&ScriptFieldStartup_DeleteCommandCache);
    SetScriptFieldSerializationHooks(&kScriptFieldStartupHooks);
    InstallScriptFieldsTransferFunctions();
}

void UninstallScriptFieldSerialization()
{
    if (GetScriptFieldSerializationHooks() == &kScriptFieldStartupHooks)
        SetScriptFieldSerializationHooks(nullptr);
    s_InstalledBuilders = nullptr;
    s_InstalledBuilderCount = 0;
}
