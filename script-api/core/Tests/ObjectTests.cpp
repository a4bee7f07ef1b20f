// KovraEngine.Object: the equality rule over null, live and destroyed handles, the instance ID,
// names and hide flags, instantiation checks, searches and destruction.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/core/Transform.h"

namespace ke = kovraengine;

namespace
{

struct ObjectTests_Handles
{
    ke::Object* live;
    ke::Object* otherLive;
    ke::Object* destroyed;
    ke::Object* otherDestroyed;
    ke::Object* unbound;
};

ObjectTests_Handles ObjectTests_MakeHandles()
{
    ObjectTests_Handles h{};
    h.live = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("live"));
    h.otherLive = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("other live"));
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    h.destroyed = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("destroyed", &a));
    h.otherDestroyed = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("other destroyed", &b));
    DestroyObjectImmediate(a);
    DestroyObjectImmediate(b);
    h.unbound = aotrun::New<kovraengine::GameObject>();
    return h;
}

void ObjectTests_DestroyLive(const ObjectTests_Handles& h)
{
    ke::Object::DestroyImmediate(h.live);
    ke::Object::DestroyImmediate(h.otherLive);
}
} // namespace

TEST(ScriptObject, EqualityTableOverNullLiveAndDestroyedHandles)
{
    const ObjectTests_Handles h = ObjectTests_MakeHandles();
    ASSERT_NE(h.live->m_CachedPtr, nullptr);
    ASSERT_EQ(h.destroyed->m_CachedPtr, nullptr);
    struct Case
    {
        const char* what;
        ke::Object* a;
        ke::Object* b;
        bool equal;
    };
    const Case cases[] = {
        {"null == null", nullptr, nullptr, true},
        {"live == null", h.live, nullptr, false},
        {"null == live", nullptr, h.live, false},
        {"destroyed == null", h.destroyed, nullptr, true},
        {"null == destroyed", nullptr, h.destroyed, true},
        {"unbound == null", h.unbound, nullptr, true},
        {"live == itself", h.live, h.live, true},
        {"live == other live", h.live, h.otherLive, false},
        {"destroyed == itself", h.destroyed, h.destroyed, true},
        {"destroyed == other destroyed", h.destroyed, h.otherDestroyed, false},
        {"live == destroyed", h.live, h.destroyed, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ke::Object::op_Equality(c.a, c.b), c.equal);
        EXPECT_EQ(ke::Object::op_Inequality(c.a, c.b), !c.equal);
    }
    // The boolean test: true exactly for a live handle.
    EXPECT_TRUE(ke::Object::op_Implicit(h.live));
    EXPECT_FALSE(ke::Object::op_Implicit(h.destroyed));
    EXPECT_FALSE(ke::Object::op_Implicit(h.unbound));
    EXPECT_FALSE(ke::Object::op_Implicit(nullptr));
    // Equals: never equal to a non-engine object; equal to null exactly when destroyed.
    EXPECT_FALSE(h.live->Equals(aotrun::Str("live")));
    EXPECT_FALSE(h.destroyed->Equals(aotrun::Str("destroyed")));
    EXPECT_FALSE(h.destroyed->Equals(aotrun::BoxOf<int32_t>(0)));
    EXPECT_TRUE(h.destroyed->Equals(nullptr));
    EXPECT_FALSE(h.live->Equals(nullptr));
    EXPECT_TRUE(h.live->Equals(h.live));
    EXPECT_FALSE(h.live->Equals(h.otherLive));
    // IsNativeObjectAlive: a plain field test that refuses a null reference.
    EXPECT_TRUE(ke::Object::IsNativeObjectAlive(h.live));
    EXPECT_FALSE(ke::Object::IsNativeObjectAlive(h.destroyed));
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(coretests::Raised([] { ke::Object::IsNativeObjectAlive(nullptr); })));
    ObjectTests_DestroyLive(h);
}

TEST(ScriptObject, InstanceIDIsZeroWithoutNativeObjectAndHashSurvivesDestruction)
{
    GameObject* native = nullptr;
    ke::Object* object = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("identity", &native));
    ke::Object::s_OffsetOfInstanceIDInCPlusPlusObject = -1; // as before the first read of the process
    EXPECT_EQ(object->GetInstanceID(), native->GetInstanceID());
    EXPECT_EQ(ke::Object::s_OffsetOfInstanceIDInCPlusPlusObject, 8); // asked once, then kept
    EXPECT_NE(object->GetInstanceID(), 0);

    const int32_t hashBefore = object->GetHashCode();
    ke::Object::DestroyImmediate(object);
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(object->GetHashCode(), hashBefore);
    EXPECT_EQ(aotrun::New<kovraengine::GameObject>()->GetInstanceID(), 0);
}

TEST(ScriptObject, NamesHideFlagsAndTextGoThroughTheEngine)
{
    GameObject* native = nullptr;
    ke::Object* object = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("before", &native));
    object->set_name(aotrun::Str("after"));
    EXPECT_STREQ(native->GetName(), "after");
    EXPECT_EQ(coretests::Utf8(object->get_name()), "after");
    object->set_hideFlags(61);
    EXPECT_EQ(native->GetHideFlags(), 61u);
    EXPECT_EQ(object->get_hideFlags(), 61);
    object->set_hideFlags(0);
    EXPECT_EQ(coretests::Utf8(object->ToString()), "after (KovraEngine.GameObject)");
    ke::Object::DestroyImmediate(object);
    // Every forwarder refuses the destroyed handle with an empty NullReferenceException.
    aotrun::Exception* raised = coretests::Raised([object] { object->get_hideFlags(); });
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
    EXPECT_EQ(coretests::MessageOf(raised), "");
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(coretests::Raised([object] { object->ToString(); })));
}

TEST(ScriptObject, InstantiateChecksRunBeforeTheEngineAndTheCloneIsNamed)
{
    GameObject* sourceNative = nullptr;
    ke::Object* source = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("Crate", &sourceNative));
    GameObject* parentNative = nullptr;
    auto* parentGo = static_cast<kovraengine::GameObject*>(coretests::NewGameObjectWrapper("Parent", &parentNative));
    kovraengine::Transform* parent = parentGo->get_transform();
    GameObject* goneNative = nullptr;
    auto* goneParentGo = static_cast<kovraengine::GameObject*>(coretests::NewGameObjectWrapper("Gone", &goneNative));
    kovraengine::Transform* goneParent = goneParentGo->get_transform();
    ke::Object* destroyedSource = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("Destroyed"));
    ke::Object::DestroyImmediate(destroyedSource);
    ke::Object::DestroyImmediate(goneParentGo);

    // Null source: ArgumentException, whichever form.
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentException>(coretests::Raised([] { ke::Object::Instantiate(nullptr); })));
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentException>(
        coretests::Raised([parent] { ke::Object::Instantiate(nullptr, parent, false); })));
    // A destroyed source passes the script check and is refused by the engine.
    aotrun::Exception* raised = coretests::Raised([destroyedSource] { ke::Object::Instantiate(destroyedSource); });
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
    EXPECT_FALSE(coretests::IsA<aotrun::ArgumentException>(raised));

    auto* clone = static_cast<kovraengine::GameObject*>(ke::Object::Instantiate(source));
    ASSERT_TRUE(ke::Object::op_Implicit(clone));
    EXPECT_NE(clone, source);
    EXPECT_EQ(coretests::Utf8(clone->get_name()), "Crate(Clone)");
    EXPECT_EQ(static_cast<GameObject*>(clone->m_CachedPtr)->GetTransformPtr()->GetParent(), nullptr);

    auto* parented = static_cast<kovraengine::GameObject*>(ke::Object::Instantiate(source, parent, false));
    EXPECT_EQ(static_cast<GameObject*>(parented->m_CachedPtr)->GetTransformPtr()->GetParent(),
              parentNative->GetTransformPtr());
    // A destroyed parent turns the call into the one-argument form.
    auto* orphan = static_cast<kovraengine::GameObject*>(ke::Object::Instantiate(source, goneParent, true));
    EXPECT_EQ(static_cast<GameObject*>(orphan->m_CachedPtr)->GetTransformPtr()->GetParent(), nullptr);
    EXPECT_EQ(coretests::Utf8(orphan->get_name()), "Crate(Clone)");

    for (ke::Object* object : {static_cast<ke::Object*>(clone), static_cast<ke::Object*>(orphan), source,
                           static_cast<ke::Object*>(parentGo)})
        ke::Object::DestroyImmediate(object);
}

TEST(ScriptObject, SearchesAndDestruction)
{
    // Nothing of the script component family is loaded here.
    EXPECT_EQ(ke::Object::FindObjectOfType(aotrun::ClassGetTypeObject(kovraengine::ScriptBehaviour::StaticClass())),
              nullptr);
    GameObject* native = nullptr;
    ke::Object* object = static_cast<ke::Object*>(coretests::NewGameObjectWrapper("Findable", &native));
    EXPECT_EQ(ke::Object::FindObjectFromInstanceID(native->GetInstanceID()), object);
    aotrun::ArrayBase* all =
        ke::Object::FindObjectsOfType(aotrun::ClassGetTypeObject(kovraengine::GameObject::StaticClass()));
    ASSERT_NE(all, nullptr);
    bool found = false;
    for (uint32_t i = 0; i < aotrun::ArrayGetLength(all); ++i)
        found = found || *static_cast<ke::Object**>(aotrun::ArrayElementAddress(all, sizeof(void*), i)) == object;
    EXPECT_TRUE(found);

    // Destroying null or a destroyed handle does nothing.
    ke::Object::Destroy(nullptr);
    ke::Object::DestroyImmediate(nullptr);
    ke::Object::DestroyImmediate(object);
    EXPECT_EQ(ke::Object::FindObjectFromInstanceID(0), nullptr);
    EXPECT_FALSE(ke::Object::op_Implicit(object));
    ke::Object::DestroyImmediate(object);
    ke::Object::Destroy(object, 1.0f);
}
