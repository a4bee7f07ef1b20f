// ScriptingManager: slot registration and the start and end of a script domain.
#include "Runtime/Scripting/ScriptingManager.h"

#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTableLists.h"
#include "Runtime/Scripting/Proxies/ScriptingProxyRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"

KOVRA_IMPLEMENT_ABSTRACT_OBJECT(ScriptingManager, -1);

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(kMemScriptManager), m_CommonClasses(),
      m_ScriptClassByRuntimeType(kMemScriptManager), m_ClassToNativeType(kMemScriptManager),
      m_AssemblyNames(kMemScriptManager), m_AssemblyTypes(kMemDynamicArray),
      m_AssemblyImages(kMemScriptManager)
{
    SetManager(kScriptingManager, this);
}

ScriptingManager::~ScriptingManager() = default;

void ScriptingManager::AddScript(PPtr<ScriptAsset> script)
{
    const SInt32 id = script.GetInstanceID();
    if (id == 0)
        return;
    for (const PPtr<ScriptAsset>& listed : m_Scripts)
        if (listed.GetInstanceID() == id)
            return;
    // After the last entry not above it: the list stays sorted, and a build list that is not sorted
    // keeps its own order.
    size_t at = m_Scripts.size();
    while (at > 0 && m_Scripts[at - 1].GetInstanceID() > id)
        --at;
    m_Scripts.insert(m_Scripts.begin() + at, script);
}

void ScriptingManager::SetupScripting()
{
    RebuildScriptingClassTables();
    ScriptingClassPtr engineObject = GetCoreModuleScriptingClasses().object;
    m_CommonClasses.engineImage = engineObject != nullptr ? ScriptingClassGetImage(engineObject) : nullptr;
    LookUpCommonClasses(m_CommonClasses);
    RunScriptingProxyInits();
}

void ScriptingManager::TeardownScripting()
{
    RunScriptingProxyResets();
    ClearScriptingClassTables();
    ClearCommonClasses(m_CommonClasses);
}
