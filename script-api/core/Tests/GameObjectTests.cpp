// KovraEngine.GameObject, Component, Behaviour and LayerMask through their native halves.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "kits/aotrun/ClassLibrary/List.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/core/Transform.h"

namespace ke = kovraengine;

namespace
{

aotrun::TypeObject* GameObjectTests_TypeOf(aotrun::Class* klass)
{
    return aotrun::ClassGetTypeObject(klass);
}
} // namespace

TEST(ScriptGameObject, ConstructorsBindANewNamedGameObjectWithATransform)
{
    ke::GameObject* unnamed = aotrun::New<ke::GameObject>();
    unnamed->Ctor();
    EXPECT_EQ(coretests::Utf8(unnamed->get_name()), "New Game Object");
    kovraengine::Transform* transform = unnamed->get_transform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->get_gameObject(), unnamed);
    EXPECT_EQ(unnamed->get_gameObject(), unnamed);

    // A null component list raises after the game object was created, which stays.
    ke::GameObject* listed = aotrun::New<ke::GameObject>();
    aotrun::Exception* raised = coretests::Raised([listed] { listed->Ctor(aotrun::Str("Listed"), nullptr); });
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
    EXPECT_TRUE(ke::Object::op_Implicit(listed));
    EXPECT_EQ(ke::GameObject::Find(aotrun::Str("Listed")), listed);

    ke::Object::DestroyImmediate(unnamed);
    ke::Object::DestroyImmediate(listed);
    EXPECT_EQ(ke::GameObject::Find(aotrun::Str("Listed")), nullptr);
}

TEST(ScriptGameObject, ComponentLookupsAndSearches)
{
    auto* parent = static_cast<ke::GameObject*>(coretests::NewGameObjectWrapper("Root"));
    auto* child = static_cast<ke::GameObject*>(coretests::NewGameObjectWrapper("Leaf"));
    static_cast<::GameObject*>(child->m_CachedPtr)
        ->GetTransformPtr()
        ->SetParent(static_cast<::GameObject*>(parent->m_CachedPtr)->GetTransformPtr());
    aotrun::TypeObject* transformType = GameObjectTests_TypeOf(kovraengine::Transform::StaticClass());
    aotrun::TypeObject* behaviourType = GameObjectTests_TypeOf(kovraengine::ScriptBehaviour::StaticClass());

    EXPECT_EQ(parent->GetComponent(transformType), parent->get_transform());
    EXPECT_EQ(parent->GetComponent(behaviourType), nullptr); // not on the game object
    ke::Component* viaComponent = child->get_transform()->GetComponent(transformType);
    EXPECT_EQ(viaComponent, child->get_transform());

    aotrun::Array<ke::Component*>* inChildren = parent->GetComponentsInChildren(transformType, false);
    ASSERT_NE(inChildren, nullptr);
    ASSERT_EQ(inChildren->Length(), 2u);
    EXPECT_EQ((*inChildren)[0], parent->get_transform());
    EXPECT_EQ((*inChildren)[1], child->get_transform());
    EXPECT_EQ(child->GetComponentInParent(transformType), child->get_transform());

    // Into a list: the matches land in the list and the call answers null.
    auto* list = aotrun::New<aotrun::List<ke::Component*>>();
    EXPECT_EQ(parent->GetComponentsInternal(transformType, false, true, true, false, list), nullptr);
    EXPECT_EQ(list->get_Count(), 2);
    // From a component: its own game object only.
    auto* ownList = aotrun::New<aotrun::List<ke::Component*>>();
    child->get_transform()->GetComponents(transformType, ownList);
    ASSERT_EQ(ownList->get_Count(), 1);
    EXPECT_EQ(ownList->get_Item(0), child->get_transform());

    // A null type is refused by the engine.
    aotrun::Exception* raised = coretests::Raised([parent] { parent->GetComponents(nullptr); });
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentException>(raised));
    ke::Object::DestroyImmediate(parent);
}

TEST(ScriptGameObject, AddComponentRefusalsAreLoggedAndAnswerNull)
{
    auto* go = static_cast<ke::GameObject*>(coretests::NewGameObjectWrapper("Adder"));
    struct Case
    {
        const char* what;
        aotrun::TypeObject* type;
        const char* message;
    };
    const Case cases[] = {
        {"null type", nullptr, "AddComponent asking for invalid type"},
        {"script component base", GameObjectTests_TypeOf(kovraengine::ScriptBehaviour::StaticClass()),
         "AddComponent with ScriptBehaviour is not allowed."},
        {"not an engine type", GameObjectTests_TypeOf(kovraengine::LayerMask::StaticClass()),
         "AddComponent asking for \"LayerMask\" which is not a Kovra engine type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedLogCapture capture;
        EXPECT_EQ(go->AddComponent(c.type), nullptr);
        EXPECT_TRUE(capture.Contains(c.message));
    }
    ke::Object::DestroyImmediate(go);
}

TEST(ScriptGameObject, ActivationLayersAndTags)
{
    ::GameObject* parentNative = nullptr;
    auto* parent = static_cast<ke::GameObject*>(coretests::NewGameObjectWrapper("Holder"));
    auto* child = static_cast<ke::GameObject*>(coretests::NewGameObjectWrapper("Held"));
    parentNative = static_cast<::GameObject*>(parent->m_CachedPtr);
    static_cast<::GameObject*>(child->m_CachedPtr)->GetTransformPtr()->SetParent(parentNative->GetTransformPtr());

    parent->SetActive(false);
    EXPECT_FALSE(parent->get_activeSelf());
    EXPECT_TRUE(child->get_activeSelf());
    EXPECT_FALSE(child->get_activeInHierarchy());
    parent->SetActive(true);
    EXPECT_TRUE(child->get_activeInHierarchy());

    child->set_layer(8);
    EXPECT_EQ(child->get_layer(), 8);
    {
        ScopedLogCapture capture;
        child->set_layer(32); // refused, reported, the old layer kept
        EXPECT_TRUE(capture.Contains("The layer needs to be in the range [0...31]"));
        EXPECT_EQ(child->get_layer(), 8);
    }

    GetTagManager().AddTag("Enemy");
    child->set_tag(aotrun::Str("Enemy"));
    EXPECT_EQ(coretests::Utf8(child->get_tag()), "Enemy");
    EXPECT_TRUE(child->get_transform()->CompareTag(aotrun::Str("Enemy")));
    {
        ScopedLogCapture capture;
        child->set_tag(aotrun::Str("NoSuchTag"));
        EXPECT_TRUE(capture.Contains("Tag: NoSuchTag is not defined."));
        EXPECT_EQ(coretests::Utf8(child->get_tag()), "Enemy");
    }
    EXPECT_EQ(ke::GameObject::FindWithTag(aotrun::Str("Enemy")), child);
    EXPECT_TRUE(coretests::IsA<aotrun::KovraException>(
        coretests::Raised([] { ke::GameObject::FindWithTag(aotrun::Str("NoSuchTag")); })));
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentException>(coretests::Raised([] { ke::GameObject::FindWithTag(nullptr); })));
    EXPECT_EQ(ke::GameObject::Find(aotrun::Str("/Holder/Held")), child);
    EXPECT_EQ(ke::GameObject::Find(aotrun::Str("Held")), child);
    EXPECT_EQ(ke::GameObject::Find(aotrun::Str("/Held")), nullptr); // not a root

    // A component whose game object is gone: the tag getter raises NullReferenceException.
    kovraengine::Transform* orphaned = child->get_transform();
    ke::Object::DestroyImmediate(parent);
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(coretests::Raised([orphaned] { orphaned->get_tag(); })));
}

TEST(ScriptLayerMask, MaskFromNamesAndIntegerConversions)
{
    GetTagManager().SetLayerName(8, "Water");
    struct Case
    {
        std::vector<const char*> names;
        int32_t mask;
    };
    const Case cases[] = {
        {{"Default", "Water"}, 257},
        {{"Water", "Water"}, 256},
        {{"NotALayer"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        auto* names = aotrun::Array<aotrun::String*>::New(int64_t(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            (*names)[int64_t(i)] = aotrun::Str(c.names[i]);
        EXPECT_EQ(ke::LayerMask::GetMask(names), c.mask);
    }
    EXPECT_EQ(ke::LayerMask::NameToLayer(aotrun::Str("NotALayer")), -1);
    aotrun::Exception* raised = coretests::Raised([] { ke::LayerMask::GetMask(nullptr); });
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentNullException>(raised));
    EXPECT_EQ(ke::LayerMask::ToInt(ke::LayerMask::FromInt(5)), 5);
}
