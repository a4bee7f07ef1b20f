// ScriptingManager: the project-wide manager (global-manager slot kScriptingManager) holding what the engine found
// in the script assemblies: the common class-library classes, the script classes of the native
// types, the assembly list and the script assets of the build. It is only ever the base of the
// ScriptRuntimeManager, which fills it at wake-up and empties it when destroyed.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

class ScriptAsset;

// One native type a script class stands for (a class may stand for one type only).
struct ScriptClassNativeType
{
    ScriptingClassPtr scriptClass;
    const TypeDescriptor* nativeType;
};

class ScriptingManager : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(ScriptingManager, GlobalGameManager)
public:
    // Takes the global-manager slot kScriptingManager.
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // The start of a script domain: every module's class-table builder (a table already built for
    // this domain is kept), the core-module image, the common classes, then every class proxy's
    // init, so that proxies and tables see complete common classes.
    void SetupScripting();
    // The end, in reverse dependency order: proxy resets, class-table releases, common classes
    // cleared. No table is released while a proxy that might read it is still set.
    void TeardownScripting();

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // The script assets: those of the build, then any made at run time for classes the build has no
    // script for. Sorted by instance ID, each once.
    const dynamic_array<PPtr<ScriptAsset>>& GetScripts() const { return m_Scripts; }
    // Lists a script asset (one made at run time); one already listed is not added again.
    void AddScript(PPtr<ScriptAsset> script);

protected:
    // Script assets; each names one script class. Serialized (the build's list), and the list that
    // every look-up of a script by class or name walks.
    dynamic_array<PPtr<ScriptAsset>> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<ScriptingClassPtr> m_ScriptClassByRuntimeType; // indexed by run-time type index
    dynamic_array<ScriptClassNativeType> m_ClassToNativeType;    // sorted by class address, unique
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<SInt32> m_AssemblyTypes;             // kind bits, one word per assembly name
    dynamic_array<ScriptingImagePtr> m_AssemblyImages; // one per name; null when not opened
};
