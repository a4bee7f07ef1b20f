// The script-field layer's start-up: the installed list of pass builders is built in list order at
// each wake-up and released at teardown, and a class's compiled commands live in its script cache
// (built once, shared by every transfer, freed with the cache).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptAssetCache.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

namespace sftests
{
namespace
{
std::vector<UInt32> s_startupBuilt;
void StartupTest_MarkTable(ConverterTable& table, UInt32 pass)
{
    s_startupBuilt.push_back(pass);
    table.rows.resize(pass, ConverterRow{});
}
void StartupTest_Build50(ConverterTable& table)
{
    StartupTest_MarkTable(table, 50);
}
void StartupTest_Build52(ConverterTable& table)
{
    StartupTest_MarkTable(table, 52);
}
void StartupTest_Build51(ConverterTable& table)
{
    StartupTest_MarkTable(table, 51);
}

int s_startupDeleted = 0;
void StartupTest_CountingDeleter(void* cache)
{
    ++s_startupDeleted;
    DestroyScriptCommandCache(static_cast<ScriptCommandCache*>(cache));
}

dynamic_array<UInt8> StartupTest_Write(Mixed* object, ScriptAssetCache* cache)
{
    BlockMemoryCacheWriter store(kMemTempAlloc);
    StreamWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(store);
    TransferScriptFields(transfer, object, Mixed::StaticClass(), cache);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    store.CopyTo(bytes);
    return bytes;
}
} // namespace

TEST(ScriptFieldStartup, WakeUpBuildsEveryListedPassInListOrderAndTeardownReleasesThem)
{
    InstallScriptFieldTestTables();
    const ScriptFieldClasses saved = GetScriptFieldClasses();
    // Keys whose pass numbers are not in ascending order: the list's order holds, not the number's.
    const ScriptConverterTableBuilder builders[] = {
        {50, &StartupTest_Build50}, {52, &StartupTest_Build52}, {51 | kTransferReferencesOnly, &StartupTest_Build51}};
    InstallScriptFieldSerialization(builders, 3);
    const ScriptFieldSerializationHooks* hooks = GetScriptFieldSerializationHooks();
    ASSERT_NE(hooks, nullptr);

    s_startupBuilt.clear();
    hooks->initialize();
    EXPECT_EQ(s_startupBuilt, (std::vector<UInt32>{50, 52, 51}));
    for (UInt32 pass : {50u, 51u, 52u})
    {
        ASSERT_NE(GetConverterTable(static_cast<ScriptTransferKind>(pass)), nullptr) << pass;
        EXPECT_EQ(GetConverterTable(static_cast<ScriptTransferKind>(pass))->rows.size(), pass);
    }
    // Without a runtime manager there are no classes to look up: the tables are built from none.
    EXPECT_EQ(GetScriptFieldClasses().rowClasses[kRowInt32], nullptr);

    // A second wake-up (a reloaded script domain) replaces the tables (ASan sees the old ones freed).
    hooks->initialize();
    EXPECT_EQ(s_startupBuilt.size(), 6u);
    hooks->cleanup();
    for (UInt32 pass : {50u, 51u, 52u})
        EXPECT_EQ(GetConverterTable(static_cast<ScriptTransferKind>(pass)), nullptr) << pass;
    // Tables of passes not in the list stay.
    EXPECT_NE(GetConverterTable(kTransferStreamRead), nullptr);

    UninstallScriptFieldSerialization();
    EXPECT_EQ(GetScriptFieldSerializationHooks(), nullptr);
    SetScriptFieldClasses(saved);
}

TEST(ScriptFieldStartup, EngineListBuildsTheStreamPassesFirstAndEachTableServesItsPass)
{
    InstallScriptFieldTestTables();
    size_t count = 0;
    const ScriptConverterTableBuilder* builders = GetEngineConverterTableBuilders(&count);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(builders[0].key, kTransferStreamRead);
    EXPECT_EQ(builders[1].key, kTransferStreamWrite);
    // Each builder fills a table whose Int32 row differs from the other passes' rows.
    std::vector<ScriptValueConverter> functions;
    for (size_t i = 0; i < count; ++i)
    {
        ConverterTable table;
        builders[i].build(table);
        const ConverterRow* row = FindConverterRow(table, GetScriptFieldClasses().rowClasses[kRowInt32], nullptr);
        ASSERT_NE(row, nullptr) << builders[i].key;
        ASSERT_NE(row->transferValue, nullptr) << builders[i].key;
        for (ScriptValueConverter seen : functions)
            EXPECT_NE(seen, row->transferValue) << builders[i].key;
        functions.push_back(row->transferValue);
    }
}

TEST(ScriptFieldStartup, CommandListsAreCompiledOncePerClassKeptInItsScriptCacheAndFreedWithIt)
{
    InstallScriptFieldTestTables();
    InstallScriptSerializationHooks();
    ScriptAssetCache* cache = nullptr;
    {
        ScopedLogCapture capture; // the fixture class lacks most of a component's methods
        cache = GetOrCreateScriptCache(Mixed::StaticClass(), nullptr, 0);
    }
    ASSERT_NE(cache, nullptr);
    cache->Retain();

    // Nothing is cached while nobody could free it.
    ScriptAssetCache::SetCommandCacheDeleter(nullptr);
    EXPECT_EQ(GetScriptCommandList(cache, kTransferStreamWrite), nullptr);

    ScriptAssetCache::SetCommandCacheDeleter(&StartupTest_CountingDeleter);
    s_startupDeleted = 0;
    const SerializationCommandList* write = GetScriptCommandList(cache, kTransferStreamWrite);
    ASSERT_NE(write, nullptr);
    EXPECT_FALSE(write->commands.empty());
    EXPECT_EQ(GetScriptCommandList(cache, kTransferStreamWrite), write);
    const SerializationCommandList* read = GetScriptCommandList(cache, kTransferStreamRead);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, write);
    EXPECT_EQ(read->commands.size(), write->commands.size());

    // The cached list writes what a list compiled for the call writes.
    Mixed* sample = aotrun::New<Mixed>();
    sample->m_Count = 41;
    sample->m_Name = aotrun::Str("cached");
    sample->m_Inner = {3, 4};
    const dynamic_array<UInt8> uncached = StartupTest_Write(sample, nullptr);
    const dynamic_array<UInt8> cached = StartupTest_Write(sample, cache);
    ASSERT_EQ(cached.size(), uncached.size());
    EXPECT_TRUE(std::equal(cached.begin(), cached.end(), uncached.begin()));

    EXPECT_EQ(s_startupDeleted, 0);
    cache->Release(); // the last holder: the record and its commands go
    EXPECT_EQ(s_startupDeleted, 1);

    // Installing the layer leaves its own deleter in place.
    InstallScriptFieldSerialization(nullptr, 0);
    UninstallScriptFieldSerialization();
    UninstallScriptSerializationHooks();
}
} // namespace sftests
