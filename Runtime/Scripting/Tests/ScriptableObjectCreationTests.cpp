// Scriptable objects made by type, by script name and with new: each path must end in a native
// ScriptBehaviour without a game object bound to the script instance, and every refusal must log its
// message, answer null and leave no native object behind.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"

namespace behaviourtests
{
namespace
{
size_t ScriptableCreation_NativeCount()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(ScriptBehaviour::GetTypeStatic(), objects, true);
    return objects.size();
}

ScriptingObjectPtr ScriptableCreation_ByType(aotrun::Class* klass, bool awake)
{
    return CreateScriptableObjectFromType(ScriptingClassGetTypeObject(klass), awake);
}

ScriptingObjectPtr ScriptableCreation_WithNew(aotrun::Class* klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr instance = ScriptingObjectNewWithCtor(klass, &exception);
    EXPECT_EQ(exception, nullptr);
    return instance;
}

// Script assets the by-name look-ups find (run-time ones: the data lists none here).
void ScriptableCreation_ListScripts()
{
    ScopedLogCapture quiet;
    aotrun::Class* const classes[] = {SettingsRecorder::StaticClass(), Recorder::StaticClass(),
                                      AbstractBehaviour::StaticClass()};
    for (aotrun::Class* klass : classes)
        if (FindScriptAssetForClass(klass) == nullptr)
            CreateScriptAssetForClass(klass);
}
} // namespace

TEST(ScriptableObjectCreation, EveryPathBindsANativeObjectWithoutAGameObject)
{
    ScriptableCreation_ListScripts();
    const struct
    {
        const char* name;
        ScriptingObjectPtr (*create)();
        aotrun::Class* klass;
        std::vector<std::string> events;
        bool warnsAboutNew;
    } cases[] = {
        {"by type, woken", [] { return ScriptableCreation_ByType(SettingsRecorder::StaticClass(), true); },
         SettingsRecorder::StaticClass(), {"S Awake", "S OnEnable"}, false},
        {"by type, not woken", [] { return ScriptableCreation_ByType(SettingsRecorder::StaticClass(), false); },
         SettingsRecorder::StaticClass(), {}, false},
        {"by name", [] { return CreateScriptableObjectFromName("SettingsRecorder"); },
         SettingsRecorder::StaticClass(), {"S Awake", "S OnEnable"}, false},
        {"by full name", [] { return CreateScriptableObjectFromName("BehaviourTests.SettingsRecorder"); },
         SettingsRecorder::StaticClass(), {"S Awake", "S OnEnable"}, false},
        // The engine binds its instance before the constructor runs: the constructor's request is moot.
        {"by type, constructor asks too", [] { return ScriptableCreation_ByType(NewableSettings::StaticClass(), true); },
         NewableSettings::StaticClass(), {"NewableSettings Awake"}, false},
        {"with new", [] { return ScriptableCreation_WithNew(NewableSettings::StaticClass()); },
         NewableSettings::StaticClass(), {"NewableSettings Awake"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BehaviourTestEvents().clear();
        const size_t nativesBefore = ScriptableCreation_NativeCount();
        ScopedLogCapture capture;
        SetNextScriptTag("S");
        ScriptingObjectPtr instance = c.create();
        SetNextScriptTag(nullptr);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(ScriptingObjectGetClass(instance), c.klass);
        Object* native = GetCachedPtrFromScriptingWrapper(instance);
        ASSERT_TRUE(IsObjectScriptBehaviour(native));
        auto* behaviour = static_cast<ScriptBehaviour*>(native);
        EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr);
        EXPECT_EQ(behaviour->GetInstance(), instance);
        EXPECT_EQ(behaviour->GetManagedScriptReference().GetScriptStatus(), kScriptKindScriptableObject);
        EXPECT_LT(behaviour->GetInstanceID(), 0); // a run-time object
        EXPECT_EQ(ScriptableCreation_NativeCount(), nativesBefore + 1);
        EXPECT_EQ(BehaviourTestEvents(), c.events);
        const std::vector<CapturedLogRecord> records = capture.Records();
        if (c.warnsAboutNew)
        {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].message, "BehaviourTests.NewableSettings must be instantiated using the "
                                          "ScriptableObject.CreateInstance method instead of new NewableSettings.");
            EXPECT_EQ(records[0].mode & kLogModeScriptingWarning, kLogModeScriptingWarning);
        }
        else
            EXPECT_TRUE(records.empty()) << (records.empty() ? "" : records[0].message);
        DestroyObjectImmediate(behaviour);
    }
    BehaviourTestEvents().clear();
}

TEST(ScriptableObjectCreation, RefusedClassesAndNamesLogAndLeaveNothingBehind)
{
    ScriptableCreation_ListScripts();
#define SCRIPTABLE_CREATION_WRONG_KIND " couldn't be created. The the script class needs to derive from ScriptableObject."
    const struct
    {
        const char* name;
        ScriptingObjectPtr (*create)();
        const char* message; // empty: refused silently
    } cases[] = {
        {"type of a component class", [] { return ScriptableCreation_ByType(Recorder::StaticClass(), true); },
         "Instance of Recorder" SCRIPTABLE_CREATION_WRONG_KIND},
        {"type of an abstract class", [] { return ScriptableCreation_ByType(AbstractBehaviour::StaticClass(), true); },
         "Instance of AbstractBehaviour" SCRIPTABLE_CREATION_WRONG_KIND},
        {"type of a generic class", [] { return ScriptableCreation_ByType(GenericBehaviourDefinition(), true); },
         "Instance of GenericBehaviour`1" SCRIPTABLE_CREATION_WRONG_KIND},
        {"type of a plain class", [] { return ScriptableCreation_ByType(PlainObject::StaticClass(), true); },
         "Instance of PlainObject" SCRIPTABLE_CREATION_WRONG_KIND},
        {"null type", [] { return CreateScriptableObjectFromType(nullptr, true); }, ""},
        {"unknown name", [] { return CreateScriptableObjectFromName("BehaviourTests.NoSuchScript"); },
         "Instance of BehaviourTests.NoSuchScript couldn't be created because there is no script with that name."},
        {"null name", [] { return CreateScriptableObjectFromName(nullptr); },
         "Instance of  couldn't be created because there is no script with that name."},
        {"name of a component script", [] { return CreateScriptableObjectFromName("BehaviourTests.Recorder"); },
         "Instance of BehaviourTests.Recorder" SCRIPTABLE_CREATION_WRONG_KIND},
        {"name of an abstract script", [] { return CreateScriptableObjectFromName("AbstractBehaviour"); },
         "Instance of AbstractBehaviour" SCRIPTABLE_CREATION_WRONG_KIND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BehaviourTestEvents().clear();
        const size_t nativesBefore = ScriptableCreation_NativeCount();
        ScopedLogCapture capture;
        EXPECT_EQ(c.create(), nullptr);
        EXPECT_EQ(ScriptableCreation_NativeCount(), nativesBefore);
        EXPECT_TRUE(BehaviourTestEvents().empty());
        const std::vector<CapturedLogRecord> records = capture.Records();
        if (c.message[0] == '\0')
            EXPECT_TRUE(records.empty());
        else
        {
            ASSERT_FALSE(records.empty());
            EXPECT_STREQ(records.back().message.c_str(), c.message);
            EXPECT_EQ(records.back().mode & kLogModeError, kLogModeError);
        }
    }
#undef SCRIPTABLE_CREATION_WRONG_KIND
}

TEST(ScriptableObjectCreation, AnAwakeThatDestroysItsObjectAnswersNull)
{
    SetScriptAction([](aotrun::Object* script, const std::string&, const std::string& event)
                    {
                        if (event == "Awake")
                            DestroyObjectImmediate(NativeOf(script));
                    });
    const size_t nativesBefore = ScriptableCreation_NativeCount();
    SetNextScriptTag("S");
    EXPECT_EQ(ScriptableCreation_ByType(SettingsRecorder::StaticClass(), true), nullptr);
    SetScriptAction(nullptr);
    EXPECT_EQ(ScriptableCreation_NativeCount(), nativesBefore);
    BehaviourTestEvents().clear();
}
} // namespace behaviourtests
