// ScriptingManager: the project-wide manager (global-manager slot 5) holding what the engine found
// in the script assemblies: the common class-library classes, the script classes of the native
// types, the assembly list and the script assets of the build. It is only ever the base of the
// ScriptRuntimeManager, which fills it at wake-up and empties it when destroyed.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/TextAsset.h"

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
    // Takes global-manager slot 5.
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // The start of a script domain: every module's class-table builder, the core-module image, the
    // common classes, then every class proxy's init, so that proxies and tables see complete
    // common classes.
    void SetupScripting();
    // The end, in reverse dependency order: proxy resets, class-table releases, common classes
    // cleared. No table is released while a proxy that might read it is still set.
    void TeardownScripting();

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

protected:
    // Script assets of the build; each names one script class. Until the script asset class exists
    // its references are typed by its base, the text asset.
    // TODO: PPtr<ScriptAsset> when script assets are built (their own work item); the stream form is
    // the same, the type tree names "PPtr<TextAsset>" until then.
    dynamic_array<PPtr<TextAsset>> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<ScriptingClassPtr> m_ScriptClassByRuntimeType; // indexed by run-time type index
    dynamic_array<ScriptClassNativeType> m_ClassToNativeType;    // sorted by class address, unique
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<SInt32> m_AssemblyTypes;             // kind bits, one word per assembly name
    dynamic_array<ScriptingImagePtr> m_AssemblyImages; // one per name; null when not opened
};
