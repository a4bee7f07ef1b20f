// KovraEngine.Resources: loads by path through the engine's resource table, the object listing that
// includes inactive objects, and the refusals of a missing or unusable type.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/Resources.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/core/Transform.h"

namespace ke = kovraengine;

namespace
{
aotrun::TypeObject* ResourcesTests_TypeOf(aotrun::Class* klass)
{
    return aotrun::ClassGetTypeObject(klass);
}

bool ResourcesTests_ArrayHolds(aotrun::ArrayBase* array, aotrun::Object* item)
{
    if (array == nullptr)
        return false;
    for (uint32_t i = 0; i < aotrun::ArrayGetLength(array); ++i)
        if (*static_cast<aotrun::Object**>(aotrun::ArrayElementAddress(array, sizeof(void*), i)) == item)
            return true;
    return false;
}

// A resource table in the manager slot for the test's lifetime, the previous occupant put back after.
class ResourcesTests_Table
{
public:
    ResourcesTests_Table() : m_Previous(GetManagerPtr(kResourceManager)), m_Manager(CreateObjectFromCode<ResourceManager>())
    {
        SetManager(kResourceManager, m_Manager);
    }
    ~ResourcesTests_Table()
    {
        SetManager(kResourceManager, m_Previous);
        DestroyObjectImmediate(m_Manager);
    }
    ResourceManager& Get() { return *m_Manager; }

private:
    Object* m_Previous;
    ResourceManager* m_Manager;
};
} // namespace

TEST(ScriptResources, LoadFindsTheFirstResourceOfThePathThatFitsTheType)
{
    ResourcesTests_Table table;
    GameObject* hero = nullptr;
    GameObject* other = nullptr;
    aotrun::Object* heroWrapper = coretests::NewGameObjectWrapper("Hero", &hero);
    aotrun::Object* otherWrapper = coretests::NewGameObjectWrapper("Other", &other);
    table.Get().AddResource("Prefabs/Hero", hero);
    table.Get().AddResource("Prefabs/Hero", other); // same path, later in the table
    aotrun::Object* heroTransform = GetOrCreateScriptingWrapper(hero->GetTransformPtr());

    struct Case
    {
        const char* what;
        const char* path;
        aotrun::Class* type; // null: the one-argument overload
        aotrun::Object* expected;
    };
    const Case cases[] = {
        {"exact path, game object type", "Prefabs/Hero", ke::GameObject::StaticClass(), heroWrapper},
        {"backslashes and another case", "prefabs\\HERO", ke::GameObject::StaticClass(), heroWrapper},
        {"base type of the resource", "Prefabs/Hero", ke::Object::StaticClass(), heroWrapper},
        {"one-argument overload", "Prefabs/Hero", nullptr, heroWrapper},
        {"component of the game object", "Prefabs/Hero", ke::Transform::StaticClass(), heroTransform},
        {"unknown path", "Prefabs/Villain", ke::GameObject::StaticClass(), nullptr},
        {"prefix of a path", "Prefabs", ke::GameObject::StaticClass(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ke::Object* loaded = c.type != nullptr ? ke::Resources::Load(aotrun::Str(c.path), ResourcesTests_TypeOf(c.type))
                                               : ke::Resources::Load(aotrun::Str(c.path));
        EXPECT_EQ(loaded, c.expected);
    }
    EXPECT_NE(otherWrapper, heroWrapper);
    DestroyObjectImmediate(hero);
    DestroyObjectImmediate(other);
}

TEST(ScriptResources, RefusalsOfMissingOrUnusableArguments)
{
    ResourcesTests_Table table;
    GameObject* hero = nullptr;
    coretests::NewGameObjectWrapper("Hero", &hero);
    table.Get().AddResource("Hero", hero);
    aotrun::TypeObject* gameObjectType = ResourcesTests_TypeOf(ke::GameObject::StaticClass());

    struct Case
    {
        const char* what;
        void (*call)(aotrun::TypeObject*);
        bool raises;
        const char* parameter; // of the ArgumentNullException when it raises
    };
    const Case cases[] = {
        {"Load with a null type", [](aotrun::TypeObject*) { ke::Resources::Load(aotrun::Str("Hero"), nullptr); }, true,
         "systemTypeInstance"},
        {"GetBuiltinResource with a null type",
         [](aotrun::TypeObject*) { ke::Resources::GetBuiltinResource(nullptr, aotrun::Str("Hero")); }, true, "type"},
        {"Load with a null path", [](aotrun::TypeObject* t) { EXPECT_EQ(ke::Resources::Load(nullptr, t), nullptr); },
         false, nullptr},
        {"Load with a type that is no engine object",
         [](aotrun::TypeObject*) {
             EXPECT_EQ(ke::Resources::Load(aotrun::Str("Hero"), ResourcesTests_TypeOf(ke::Resources::StaticClass())),
                       nullptr);
         },
         false, nullptr},
        {"GetBuiltinResource with a null name",
         [](aotrun::TypeObject* t) { EXPECT_EQ(ke::Resources::GetBuiltinResource(t, nullptr), nullptr); }, false,
         nullptr},
        {"FindObjectsOfTypeAll of a type that is no engine object",
         [](aotrun::TypeObject*) {
             EXPECT_EQ(ke::Resources::FindObjectsOfTypeAll(ResourcesTests_TypeOf(ke::Resources::StaticClass())),
                       nullptr);
         },
         false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        aotrun::Exception* raised = coretests::Raised([&] { c.call(gameObjectType); });
        if (!c.raises)
        {
            EXPECT_EQ(raised, nullptr) << coretests::MessageOf(raised);
            continue;
        }
        ASSERT_TRUE(coretests::IsA<aotrun::ArgumentNullException>(raised)) << coretests::MessageOf(raised);
        EXPECT_EQ(coretests::Utf8(static_cast<aotrun::ArgumentException*>(raised)->m_ParamName), c.parameter);
    }
    DestroyObjectImmediate(hero);
}

TEST(ScriptResources, FindObjectsOfTypeAllListsInactiveObjectsThatTheSceneSearchSkips)
{
    GameObject* hidden = nullptr;
    aotrun::Object* wrapper = coretests::NewGameObjectWrapper("Hidden", &hidden);
    hidden->SetActive(false);
    aotrun::TypeObject* type = ResourcesTests_TypeOf(ke::GameObject::StaticClass());
    EXPECT_TRUE(ResourcesTests_ArrayHolds(ke::Resources::FindObjectsOfTypeAll(type), wrapper));
    EXPECT_FALSE(ResourcesTests_ArrayHolds(ke::Object::FindObjectsOfType(type), wrapper));
    DestroyObjectImmediate(hidden);
}
