// The module tables' entries and their get, build and release operations. The invokers are in
// ModuleScriptingInvokers.cpp.
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"

#include "Runtime/Scripting/Internal/ScriptingClassTable.h"

namespace
{
#include "Runtime/Scripting/Internal/ScriptingClassTableEntries.inl"
constexpr ScriptingClassTableEntry kAudioModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/AudioModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kDirectorModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/DirectorModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kUIModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/UIModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kIMGUIModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/IMGUIModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kPhysicsModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/PhysicsModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kTextRenderingModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/TextRenderingModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kKovraWebRequestModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/KovraWebRequestModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kAssetBundleModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/AssetBundleModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kKovraAnalyticsModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/KovraAnalyticsModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kVideoModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/VideoModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kAnimationModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/AnimationModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kXRModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/XRModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kGameCenterModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/GameCenterModuleScriptingClasses.def"
};
constexpr ScriptingClassTableEntry kPhysics2DModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/Physics2DModuleScriptingClasses.def"
};
#include "Runtime/Scripting/Internal/ScriptingClassTableEntriesEnd.inl"
} // namespace

// One table: its description (checked against the record's size), its current pointer and its
// three operations.
#define KOVRA_DEFINE_MODULE_TABLE(Table, AssemblyName)                                                      \
    namespace                                                                                                \
    {                                                                                                        \
    constexpr UInt32 k##Table##EntryCount = sizeof(k##Table##Entries) / sizeof(k##Table##Entries[0]);         \
    static_assert(sizeof(Table##ScriptingClasses) == k##Table##EntryCount * sizeof(void*));                  \
    constexpr ScriptingClassTableInfo k##Table##Info = {AssemblyName, k##Table##Entries, k##Table##EntryCount}; \
    void* s_##Table##Current = nullptr;                                                                      \
    }                                                                                                        \
    const Table##ScriptingClasses& Get##Table##ScriptingClasses()                                            \
    {                                                                                                        \
        return *static_cast<const Table##ScriptingClasses*>(GetScriptingClassTable(                           \
            k##Table##Info, &s_##Table##Current, [] { Get##Table##ScriptingClasses(); },                       \
            &Release##Table##ScriptingClasses));                                                             \
    }                                                                                                        \
    void Build##Table##ScriptingClasses()                                                                    \
    {                                                                                                        \
        BuildScriptingClassTable(k##Table##Info, &s_##Table##Current);                                       \
    }                                                                                                        \
    void Release##Table##ScriptingClasses()                                                                  \
    {                                                                                                        \
        ReleaseScriptingClassTable(&s_##Table##Current);                                                     \
    }

KOVRA_DEFINE_MODULE_TABLE(AudioModule, "KovraEngine.AudioModule.dll")
KOVRA_DEFINE_MODULE_TABLE(DirectorModule, "KovraEngine.DirectorModule.dll")
KOVRA_DEFINE_MODULE_TABLE(UIModule, "KovraEngine.UIModule.dll")
KOVRA_DEFINE_MODULE_TABLE(IMGUIModule, "KovraEngine.IMGUIModule.dll")
KOVRA_DEFINE_MODULE_TABLE(PhysicsModule, "KovraEngine.PhysicsModule.dll")
KOVRA_DEFINE_MODULE_TABLE(TextRenderingModule, "KovraEngine.TextRenderingModule.dll")
KOVRA_DEFINE_MODULE_TABLE(KovraWebRequestModule, "KovraEngine.KovraWebRequestModule.dll")
KOVRA_DEFINE_MODULE_TABLE(AssetBundleModule, "KovraEngine.AssetBundleModule.dll")
KOVRA_DEFINE_MODULE_TABLE(KovraAnalyticsModule, "KovraEngine.KovraAnalyticsModule.dll")
KOVRA_DEFINE_MODULE_TABLE(VideoModule, "KovraEngine.VideoModule.dll")
KOVRA_DEFINE_MODULE_TABLE(AnimationModule, "KovraEngine.AnimationModule.dll")
KOVRA_DEFINE_MODULE_TABLE(XRModule, "KovraEngine.XRModule.dll")
KOVRA_DEFINE_MODULE_TABLE(GameCenterModule, "KovraEngine.GameCenterModule.dll")
KOVRA_DEFINE_MODULE_TABLE(Physics2DModule, "KovraEngine.Physics2DModule.dll")
#undef KOVRA_DEFINE_MODULE_TABLE
