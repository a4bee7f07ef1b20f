// Scripting manager: the order of a domain's set-up and teardown as the class tables and proxies see
// it, the common classes (all found, all null afterwards), and the attribute caches (one script
// call per class, exceptions answered with the neutral value and cached, emptied by the engine's
// script-type-cache event).
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTableLists.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/Proxies/ScriptingProxyRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ManagerTestScripts.h"

namespace managertests
{

namespace
{
// What the order probes saw; they only record while a test has them armed.
bool s_scriptingManagerTestArmed = false;
std::vector<std::string> s_scriptingManagerTestSteps;

bool ScriptingManagerTest_CommonClassesSet()
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr && manager->GetCommonClasses().string != nullptr;
}

void ScriptingManagerTest_Record(const char* step)
{
    if (s_scriptingManagerTestArmed)
        s_scriptingManagerTestSteps.push_back(std::string(step) + (ScriptingManagerTest_CommonClassesSet()
                                                                       ? " (common set)"
                                                                       : " (common null)"));
}

void ScriptingManagerTest_BuildTable()
{
    ScriptingManagerTest_Record("table built");
}
void ScriptingManagerTest_ReleaseTable()
{
    ScriptingManagerTest_Record("table released");
}
void ScriptingManagerTest_ProxyInit()
{
    ScriptingManagerTest_Record("proxy init");
}
void ScriptingManagerTest_ProxyReset()
{
    ScriptingManagerTest_Record("proxy reset");
}

struct ScriptingManagerTestProbes
{
    ScriptingManagerTestProbes()
    {
        RegisterScriptingClassTable(&ScriptingManagerTest_BuildTable, &ScriptingManagerTest_ReleaseTable);
        RegisterScriptingProxy(GetScriptingProxyRegistry(), "::Scripting::ManagerTests::OrderProbeProxy",
                               &ScriptingManagerTest_ProxyInit, &ScriptingManagerTest_ProxyReset);
        RegisterScriptingProxy(GetScriptingProxyRegistry(), "::Scripting::ManagerTests::InitOnlyProxy",
                               &ScriptingManagerTest_ProxyInit, nullptr);
    }
};
} // namespace

TEST(ScriptingManager, TablesAreBuiltBeforeCommonClassesAndProxiesResetBeforeTablesAreReleased)
{
    static ScriptingManagerTestProbes s_probes;
    s_scriptingManagerTestSteps.clear();
    s_scriptingManagerTestArmed = true;
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    const std::vector<std::string> setUp = {"table built (common null)", "proxy init (common set)",
                                            "proxy init (common set)"};
    EXPECT_EQ(s_scriptingManagerTestSteps, setUp);

    s_scriptingManagerTestSteps.clear();
    manager->TeardownScripting();
    // The proxy without a reset function is skipped.
    const std::vector<std::string> tornDown = {"proxy reset (common set)", "table released (common set)"};
    EXPECT_EQ(s_scriptingManagerTestSteps, tornDown);
    s_scriptingManagerTestArmed = false;

    // Every member null: the record is nothing but pointers.
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    const auto* words = reinterpret_cast<void* const*>(&common);
    for (size_t i = 0; i < sizeof(common) / sizeof(void*); ++i)
        EXPECT_EQ(words[i], nullptr) << "member " << i;
    DestroyManagerTestManager(manager);
}

TEST(ScriptingManager, CommonClassesAreTheClassLibraryOnes)
{
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    const auto* words = reinterpret_cast<void* const*>(&common);
    for (size_t i = 0; i < sizeof(common) / sizeof(void*); ++i)
        EXPECT_NE(words[i], nullptr) << "member " << i;

    EXPECT_EQ(common.engineImage, ScriptingClassGetImage(EngineObject::StaticClass()));
    struct Case
    {
        ScriptingClassPtr klass;
        const char* nameSpace;
        const char* name;
    };
    const Case cases[] = {
        {common.enumClass, "System", "Enum"},
        {common.iEnumerator, "System.Collections", "IEnumerator"},
        {common.systemObject, "System", "Object"},
        {common.systemType, "System", "Type"},
        {common.fixedBufferAttribute, "System.Runtime.CompilerServices", "FixedBufferAttribute"},
        {common.uInt16, "System", "UInt16"},
        {common.int64, "System", "Int64"},
        {common.hashtable, "System.Collections", "Hashtable"},
        {common.iDictionary, "System.Collections", "IDictionary"},
        {common.sByte, "System", "SByte"},
        {common.character, "System", "Char"},
        {common.floatDouble, "System", "Double"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ScriptingClassGetNamespace(c.klass), c.nameSpace);
        EXPECT_STREQ(ScriptingClassGetName(c.klass), c.name);
    }
    EXPECT_EQ(common.floatSingleArray, ScriptingArrayClass(common.floatSingle, 1));
    EXPECT_STREQ(ScriptingMethodGetName(common.iEnumerator_MoveNext), "MoveNext");
    EXPECT_STREQ(ScriptingMethodGetName(common.iEnumerator_Current), "get_Current");
    EXPECT_STREQ(ScriptingMethodGetName(common.iDisposable_Dispose), "Dispose");
    EXPECT_STREQ(ScriptingClassGetName(ScriptingMethodGetClass(common.iDisposable_Dispose)), "IDisposable");
    DestroyManagerTestManager(manager);
}

TEST(ScriptingManager, AttributeAnswersAreCachedPerClassExceptionsIncluded)
{
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    CreateManagedAttributeManager();
    ASSERT_NE(GetManagedAttributeManager(), nullptr);
    GetEngineCallbacks().clearScriptTypeCaches.Invoke(nullptr); // answers of earlier tests go

    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    struct Case
    {
        aotrun::Class* klass;
        std::vector<aotrun::Class*> required;
        SInt32 order;
        aotrun::Class* disallowing;
        size_t exceptionsLogged; // by the three first questions together
    };
    const Case cases[] = {
        {Mover::StaticClass(),
         {EngineComponent::StaticClass(), EngineGameObject::StaticClass()},
         5,
         Mover::StaticClass(),
         0},
        {FastMover::StaticClass(), {}, 0, Mover::StaticClass(), 2},
        {Listener::StaticClass(), {}, 0, nullptr, 1},
        {Settings::StaticClass(), {}, 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(aotrun::ClassGetName(c.klass));
        for (int round = 0; round < 2; ++round)
        {
            const int callsBefore = AttributeHelperEngine::s_Calls;
            ScopedLogCapture capture;
            GetRequiredComponents(c.klass, required);
            EXPECT_EQ(std::vector<aotrun::Class*>(required.begin(), required.end()), c.required);
            EXPECT_EQ(GetDefaultExecutionOrderFor(c.klass), c.order);
            EXPECT_EQ(GetParentTypeDisallowingMultipleInclusion(c.klass), c.disallowing);
            EXPECT_EQ(AttributeHelperEngine::s_Calls - callsBefore, round == 0 ? 3 : 0) << "round " << round;
            EXPECT_EQ(capture.Count(), round == 0 ? c.exceptionsLogged : 0u) << "round " << round;
        }
    }

    // The engine's script-type-cache event empties the caches: the next question asks again.
    GetEngineCallbacks().clearScriptTypeCaches.Invoke(nullptr);
    const int callsBefore = AttributeHelperEngine::s_Calls;
    EXPECT_EQ(GetDefaultExecutionOrderFor(Mover::StaticClass()), 5);
    EXPECT_EQ(AttributeHelperEngine::s_Calls - callsBefore, 1);

    DestroyManagedAttributeManager();
    EXPECT_EQ(GetManagedAttributeManager(), nullptr);
    DestroyManagerTestManager(manager);
}
} // namespace managertests
