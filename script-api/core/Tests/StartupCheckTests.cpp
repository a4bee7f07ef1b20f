// The start-up check: the classes and engine-called members of this module that the scripting
// backend's core-module table looks up by name are found when the script runtime manager starts
// over "KovraEngine.CoreModule.dll" (as the player starts it): their table entries are set and no
// "Unable to find" line names them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "script-api/core/EngineAssembly.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/Object.h"
#include "script-api/core/Transform.h"
#include "script-api/core/Tests/CoreTestSupport.h"

TEST(CoreModuleStartup, TableEntriesOfThisModuleAreFoundAndNotReported)
{
    const CoreModuleScriptingClasses& table = GetCoreModuleScriptingClasses();
    struct Entry
    {
        const char* className;
        const char* methodName; // null for a class entry
        const void* found;
    };
    const Entry entries[] = {
        {"Object", nullptr, table.object},
        {"Component", nullptr, table.component},
        {"Behaviour", nullptr, table.behaviour},
        {"ScriptBehaviour", nullptr, table.scriptBehaviour},
        {"GameObject", nullptr, table.gameObject},
        {"Transform", nullptr, table.transform},
        {"LayerMask", nullptr, table.layerMask},
        {"Coroutine", nullptr, table.coroutine},
        {"YieldInstruction", nullptr, table.yieldInstruction},
        {"ContextMenu", nullptr, table.contextMenu},
        {"DefaultExecutionOrder", nullptr, table.defaultExecutionOrder},
        {"ExecuteAlways", nullptr, table.executeAlways},
        {"ExecuteInEditMode", nullptr, table.executeInEditMode},
        {"ExcludeFromObjectFactoryAttribute", nullptr, table.excludeFromObjectFactoryAttribute},
        {"ExcludeFromPresetAttribute", nullptr, table.excludeFromPresetAttribute},
        {"ExtensionOfNativeClassAttribute", nullptr, table.extensionOfNativeClassAttribute},
        {"FailedToLoadScriptObject", nullptr, table.failedToLoadScriptObject},
        {"AttributeHelperEngine", "CheckIsEditorScript", table.attributeHelperEngine_CheckIsEditorScript},
        {"AttributeHelperEngine", "GetDefaultExecutionOrderFor", table.attributeHelperEngine_GetDefaultExecutionOrderFor},
        {"AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion",
         table.attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion},
        {"AttributeHelperEngine", "GetRequiredComponents", table.attributeHelperEngine_GetRequiredComponents},
    };
    for (const Entry& entry : entries)
    {
        const std::string qualified = std::string("[KovraEngine.CoreModule.dll]KovraEngine.") + entry.className;
        const std::string report = entry.methodName != nullptr
                                       ? std::string("Unable to find method ") + entry.methodName + " in " + qualified
                                       : std::string("Unable to find type ") + qualified;
        SCOPED_TRACE(report);
        EXPECT_NE(entry.found, nullptr);
        for (const std::string& line : coretests::StartupLog())
            EXPECT_NE(line, report);
    }
}

// The engine names its own classes in the umbrella assembly: the manager opens it (it is the first of
// the list) and a class that lives in the core module is found through it; a name that no listed
// assembly holds is still not found.
TEST(CoreModuleStartup, UmbrellaAssemblyOpensAndForwardsToTheCoreModule)
{
    const ScriptRuntimeManager& manager = GetScriptRuntimeManager();
    ASSERT_NE(manager.GetAssemblyImage(0), nullptr);
    EXPECT_EQ(std::string(manager.GetAssemblyName(0).c_str()), kovraengine::kEngineAssembly);
    EXPECT_EQ(manager.GetAssemblyImage(0), aotrun::ClassGetImage(kovraengine::EngineAssemblyModuleClass()));

    struct Lookup
    {
        const char* nameSpace;
        const char* name;
        const aotrun::Class* expected;
    };
    const Lookup lookups[] = {
        {"KovraEngine", "Object", kovraengine::Object::StaticClass()},
        {"KovraEngine", "GameObject", kovraengine::GameObject::StaticClass()},
        {"KovraEngine", "Transform", kovraengine::Transform::StaticClass()},
        {"KovraEngine", "NoSuchEngineClass", nullptr},
        {"", "<Module>", kovraengine::EngineAssemblyModuleClass()},
    };
    for (const Lookup& lookup : lookups)
    {
        SCOPED_TRACE(lookup.name);
        EXPECT_EQ(ScriptingClassFromAssembly(kovraengine::kEngineAssembly, lookup.nameSpace, lookup.name),
                  lookup.expected);
    }
}
