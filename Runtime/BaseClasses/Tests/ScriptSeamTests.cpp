// The object model's seams towards script components: the managed-object host and script-instance
// attributes, finding the component that runs a script, messages sent to a game object by name and
// the required components of a script class. The scripting backend is played by stand-in hooks; a
// "script class" is a stand-in record with a base, a script asset holds one, and a script component's
// reference names the class its instance was built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ScriptComponentHooks.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
struct StandInScriptClass
{
    const char* name;
    const StandInScriptClass* base;
};
const StandInScriptClass s_enemyClass = {"Enemy", nullptr};
const StandInScriptClass s_bossClass = {"Boss", &s_enemyClass};
const StandInScriptClass s_doorClass = {"Door", nullptr};

// What the backend's reference holds, as far as these tests need it.
struct StandInManagedRef
{
    const StandInScriptClass* instanceClass = nullptr;
};
} // namespace

class ScriptSeamTests_ScriptAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(ScriptSeamTests_ScriptAsset, NamedObject)
public:
    ScriptSeamTests_ScriptAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    const StandInScriptClass* scriptClass = nullptr;
};

// A script component: its class carries both script attributes.
class ScriptSeamTests_ScriptComponent : public Behaviour, public IManagedObjectHost
{
    KOVRA_DECLARE_OBJECT(ScriptSeamTests_ScriptComponent, Behaviour)
public:
    ScriptSeamTests_ScriptComponent(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    SerializableManagedRef* GetManagedReference() override
    {
        return reference.instanceClass != nullptr ? reinterpret_cast<SerializableManagedRef*>(&reference)
                                                  : nullptr;
    }
    void CleanupManagedInstance() override { reference.instanceClass = nullptr; }

    StandInManagedRef reference;
    bool exposesHost = true; // false: the host accessor answers null
    void* instance = nullptr;
};

KOVRA_IMPLEMENT_OBJECT(ScriptSeamTests_ScriptAsset, -1);
KOVRA_IMPLEMENT_OBJECT(ScriptSeamTests_ScriptComponent, -1);

namespace
{
IManagedObjectHost* ScriptSeamTests_HostOf(Object* object)
{
    ScriptSeamTests_ScriptComponent* component = static_cast<ScriptSeamTests_ScriptComponent*>(object);
    return component->exposesHost ? component : nullptr;
}
void* ScriptSeamTests_InstanceOf(Object* object)
{
    return static_cast<ScriptSeamTests_ScriptComponent*>(object)->instance;
}
const TypeAttribute s_scriptComponentAttributes[] = {
    {kTypeAttributeManagedObjectHost, reinterpret_cast<const void*>(&ScriptSeamTests_HostOf)},
    {kTypeAttributeScriptInstanceAccessor, reinterpret_cast<const void*>(&ScriptSeamTests_InstanceOf)}};

struct ScriptSeamTests_Registrar
{
    ScriptSeamTests_Registrar()
    {
        ScriptSeamTests_ScriptComponent::s_Type.attributes = s_scriptComponentAttributes;
        ScriptSeamTests_ScriptComponent::s_Type.attributeCount = 2;
        RegisterNativeType(ScriptSeamTests_ScriptAsset::s_Type);
        RegisterNativeType(ScriptSeamTests_ScriptComponent::s_Type);
    }
};
ScriptSeamTests_Registrar s_scriptSeamTestsRegistrar;

// --- the stand-in backend ---

std::vector<std::string> s_deliveries; // "<game object>.<method>(<text>)"

// A game object receives a method when one of its script components' class is named like it.
bool StandIn_SendMessageToComponents(GameObject& go, const char* method, const char* text)
{
    bool received = false;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Kovra::Component* c = go.GetComponentPtrAtIndex(i);
        if (!c->Is<ScriptSeamTests_ScriptComponent>())
            continue;
        const StandInScriptClass* klass =
            static_cast<ScriptSeamTests_ScriptComponent*>(c)->reference.instanceClass;
        if (klass != nullptr && std::string("On") + klass->name == method)
        {
            s_deliveries.push_back(std::string(go.GetName()) + "." + method + "(" + text + ")");
            received = true;
        }
    }
    return received;
}

bool StandIn_ReferenceRunsScript(SerializableManagedRef& reference, const Object& script)
{
    const StandInScriptClass* wanted = static_cast<const ScriptSeamTests_ScriptAsset&>(script).scriptClass;
    for (const StandInScriptClass* k = reinterpret_cast<StandInManagedRef&>(reference).instanceClass;
         k != nullptr; k = k->base)
        if (k == wanted)
            return true;
    return false;
}

// Class pointers are opaque to the object model; the stand-in hands out addresses of its records.
aotrun::Class* AsClass(const StandInScriptClass& klass)
{
    return reinterpret_cast<aotrun::Class*>(const_cast<StandInScriptClass*>(&klass));
}
void StandIn_RequiredComponentsOfScript(const aotrun::Class* scriptClass, dynamic_array<aotrun::Class*>& out)
{
    if (scriptClass == AsClass(s_bossClass))
    {
        out.push_back(AsClass(s_enemyClass));
        out.push_back(AsClass(s_doorClass));
    }
}

const ScriptComponentHooks s_standInScriptHooks = {
    StandIn_SendMessageToComponents, StandIn_ReferenceRunsScript, StandIn_RequiredComponentsOfScript};

struct ScopedScriptHooks
{
    ScopedScriptHooks() { SetScriptComponentHooks(&s_standInScriptHooks); }
    ~ScopedScriptHooks() { SetScriptComponentHooks(nullptr); }
};

ScriptSeamTests_ScriptComponent* AddScript(GameObject& go, const StandInScriptClass* klass)
{
    ScriptSeamTests_ScriptComponent* c = AddComponent<ScriptSeamTests_ScriptComponent>(go);
    c->reference.instanceClass = klass;
    return c;
}

ScriptSeamTests_ScriptAsset* MakeScriptAsset(const StandInScriptClass& klass)
{
    ScriptSeamTests_ScriptAsset* asset = CreateObjectFromCode<ScriptSeamTests_ScriptAsset>();
    asset->scriptClass = &klass;
    return asset;
}
} // namespace

TEST(ScriptSeams, HostAndScriptInstanceComeFromTheClassAttributes)
{
    GameObject* go = CreateGameObject("holder");
    ScriptSeamTests_ScriptComponent* script = AddScript(*go, &s_enemyClass);
    Kovra::Component* plain = AddComponent<TestComponent>(*go);
    int instanceStandIn = 0;
    script->instance = &instanceStandIn;

    EXPECT_EQ(GetManagedObjectHost(script), static_cast<IManagedObjectHost*>(script));
    EXPECT_TRUE(IsScriptBackedObject(script));
    EXPECT_EQ(GetScriptInstanceOfObject(script), &instanceStandIn);
    EXPECT_TRUE(TypeRegistry::IsScriptHoldingType(script->GetRuntimeTypeIndex()));
    // The accessors' own null answers pass through.
    script->exposesHost = false;
    script->instance = nullptr;
    EXPECT_EQ(GetManagedObjectHost(script), nullptr);
    EXPECT_TRUE(IsScriptBackedObject(script));
    EXPECT_EQ(GetScriptInstanceOfObject(script), nullptr);
    // Classes without the attributes, and null.
    for (Object* o : {static_cast<Object*>(plain), static_cast<Object*>(go), static_cast<Object*>(nullptr)})
    {
        EXPECT_EQ(GetManagedObjectHost(o), nullptr);
        EXPECT_FALSE(IsScriptBackedObject(o));
        EXPECT_EQ(GetScriptInstanceOfObject(o), nullptr);
    }
    DestroyObjectImmediate(go);
}

TEST(ScriptSeams, FindComponentWithScriptMatchesTheScriptClassOrItsSubclasses)
{
    GameObject* go = CreateGameObject("actor");
    Kovra::Component* plain = AddComponent<TestComponent>(*go);
    ScriptSeamTests_ScriptComponent* noScript = AddScript(*go, nullptr);
    ScriptSeamTests_ScriptComponent* enemy = AddScript(*go, &s_enemyClass);
    ScriptSeamTests_ScriptComponent* boss = AddScript(*go, &s_bossClass);
    ScriptSeamTests_ScriptAsset* enemyScript = MakeScriptAsset(s_enemyClass);
    ScriptSeamTests_ScriptAsset* bossScript = MakeScriptAsset(s_bossClass);
    ScriptSeamTests_ScriptAsset* doorScript = MakeScriptAsset(s_doorClass);
    const TypeDescriptor* scriptType = ScriptSeamTests_ScriptComponent::GetTypeStatic();
    (void)noScript;
    {
        ScopedScriptHooks hooks;
        EXPECT_EQ(go->FindComponentWithScript(scriptType, enemyScript),
                  enemy); // boss derives, enemy is first
        EXPECT_EQ(go->FindComponentWithScript(scriptType, bossScript), boss);
        EXPECT_EQ(go->FindComponentWithScript(scriptType, doorScript), nullptr);
        EXPECT_EQ(go->FindComponentWithScript(scriptType, nullptr), nullptr);
        // Other classes ignore the script.
        EXPECT_EQ(go->FindComponentWithScript(TestComponent::GetTypeStatic(), doorScript), plain);
        EXPECT_EQ(go->FindComponentWithScript(TestComponent::GetTypeStatic(), nullptr), plain);
        EXPECT_EQ(go->FindComponentWithScript(Kovra::Component::GetTypeStatic(), nullptr),
                  go->GetTransformPtr());
        EXPECT_EQ(go->FindComponentWithScript(NeedsTestComponent::GetTypeStatic(), bossScript), nullptr);
        // A component whose host is unavailable is not a match.
        enemy->exposesHost = false;
        EXPECT_EQ(go->FindComponentWithScript(scriptType, enemyScript), boss);
    }
    // Without the backend no component runs a script.
    EXPECT_EQ(go->FindComponentWithScript(scriptType, bossScript), nullptr);
    for (Object* o : {static_cast<Object*>(go), static_cast<Object*>(enemyScript),
                      static_cast<Object*>(bossScript), static_cast<Object*>(doorScript)})
        DestroyObjectImmediate(o);
}

TEST(ScriptSeams, SendMessageByNameReachesTheFirstActiveObjectOrSaysWhyNot)
{
    GameObject* shop = CreateGameObject("Shop");
    AddScript(*shop, &s_enemyClass);
    GameObject* sleepingShop = CreateGameObject("Shop");
    AddScript(*sleepingShop, &s_enemyClass);
    sleepingShop->SetActive(false);
    GameObject* sleeper = CreateGameObject("Sleeper");
    AddScript(*sleeper, &s_enemyClass);
    sleeper->SetActive(false);
    GameObject* mute = CreateGameObject("Mute");
    AddComponent<TestComponent>(*mute);

    struct SendCase
    {
        const char* object;
        const char* method;
        bool hooks;
        bool received;
        const char* delivery; // expected stand-in record, or the expected log text
    };
    const SendCase cases[] = {
        {"Shop", "OnEnemy", true, true, "Shop.OnEnemy(gold)"},
        {"Shop", "OnDoor", true, false,
         "SendMessage: object Shop does not have receiver for function OnDoor!"},
        {"Mute", "OnEnemy", true, false,
         "SendMessage: object Mute does not have receiver for function OnEnemy!"},
        {"Nowhere", "OnEnemy", true, false, "SendMessage: object Nowhere not found!"},
        {"Sleeper", "OnEnemy", true, false, "SendMessage: object Sleeper not found!"},
        {"Shop", "OnEnemy", false, false,
         "SendMessage: object Shop does not have receiver for function OnEnemy!"},
    };
    for (const SendCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.object) + "." + c.method);
        s_deliveries.clear();
        if (c.hooks)
            SetScriptComponentHooks(&s_standInScriptHooks);
        ScopedLogCapture capture;
        EXPECT_EQ(SendMessage(c.object, c.method, "gold"), c.received);
        SetScriptComponentHooks(nullptr);
        if (c.received)
        {
            EXPECT_EQ(s_deliveries, std::vector<std::string>{c.delivery});
            EXPECT_EQ(capture.Count(), 0u);
        }
        else
        {
            EXPECT_TRUE(s_deliveries.empty());
            EXPECT_EQ(capture.Count(), 1u);
            EXPECT_TRUE(capture.Contains(c.delivery));
        }
    }
    for (GameObject* go : {shop, sleepingShop, sleeper, mute})
        DestroyObjectImmediate(go);
}

TEST(ScriptSeams, RequiredComponentsOfAScriptComeFromTheBackend)
{
    dynamic_array<aotrun::Class*> required(kMemTempAlloc);
    required.push_back(AsClass(s_doorClass)); // stale content is replaced, not appended to
    {
        ScopedScriptHooks hooks;
        GetRequiredComponentsOfScript(AsClass(s_bossClass), required);
        ASSERT_EQ(required.size(), 2u);
        EXPECT_EQ(required[0], AsClass(s_enemyClass));
        EXPECT_EQ(required[1], AsClass(s_doorClass));
        GetRequiredComponentsOfScript(AsClass(s_enemyClass), required);
        EXPECT_TRUE(required.empty());
        required.push_back(AsClass(s_doorClass));
    }
    GetRequiredComponentsOfScript(AsClass(s_bossClass), required);
    EXPECT_TRUE(required.empty());
}
