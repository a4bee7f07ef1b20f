// Object copies: the clone's structure and internal references, awake, the parent and positioned
// forms, and the refusals. The field copy is played by a recording transfer (write the source, replay
// into the clone) and the reference remap by a small remapping transfer, standing in for the
// serialization layer's transfers.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/Tests/RecordingTransfer.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
template <class T>
struct ObjectCopyTests_IsArray : std::false_type
{
};
template <class T>
struct ObjectCopyTests_IsArray<dynamic_array<T>> : std::true_type
{
};

// The recording transfer, plus arrays (size, then elements), as the serialized form carries them:
// the game object's component list then reaches the clone holding the source's references, which is
// what a real copy hands to the clone before the remap.
class ObjectCopyTests_Recorder : public RecordingTransfer
{
public:
    using RecordingTransfer::RecordingTransfer;
    template <class T>
    void Transfer(T& value, const char* name, UInt32 metaFlags = 0)
    {
        if constexpr (ObjectCopyTests_IsArray<T>::value)
        {
            double size = static_cast<double>(value.size());
            RecordingTransfer::Transfer(size, name, metaFlags);
            if (IsReading())
                value.resize(static_cast<size_t>(size));
            for (auto& element : value)
                element.Transfer(*this);
        }
        else if constexpr (!std::is_arithmetic_v<T> && requires { value.Transfer(*this); })
        {
            names.push_back(name);
            metas.push_back(metaFlags);
            value.Transfer(*this);
        }
        else
        {
            RecordingTransfer::Transfer(value, name, metaFlags);
        }
    }
};

template <class T>
bool ObjectCopyTests_CopyAs(Object& source, Object& clone)
{
    ObjectCopyTests_Recorder writer(0x4000);
    static_cast<T&>(source).Transfer(writer);
    ObjectCopyTests_Recorder reader(0x10004080);
    reader.StartReading(writer);
    static_cast<T&>(clone).Transfer(reader);
    return true;
}

int s_copyCalls = 0;
bool s_failCopy = false;

bool ObjectCopyTests_CopyFields(Object& source, Object& clone)
{
    ++s_copyCalls;
    if (s_failCopy)
        return false;
    EXPECT_EQ(source.GetRuntimeType(), clone.GetRuntimeType());
    if (source.Is<ReferencingTestComponent>())
        return ObjectCopyTests_CopyAs<ReferencingTestComponent>(source, clone);
    if (source.Is<Transform>())
        return ObjectCopyTests_CopyAs<Transform>(source, clone);
    if (source.Is<Behaviour>())
        return ObjectCopyTests_CopyAs<Behaviour>(source, clone);
    if (source.Is<Kovra::Component>())
        return ObjectCopyTests_CopyAs<Kovra::Component>(source, clone);
    if (source.Is<GameObject>())
    {
        // The recording transfer keeps numbers only; the name is copied by hand.
        clone.SetName(source.GetName());
        return ObjectCopyTests_CopyAs<GameObject>(source, clone);
    }
    return true;
}

// Visits every field and rewrites references through the table (write-back remap pass).
class ObjectCopyTests_RemapTransfer
{
public:
    explicit ObjectCopyTests_RemapTransfer(const ObjectCopyRemapTable& table) : m_Table(table) {}
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return true; }
    SInt32 RemapInstanceID(SInt32 id) const { return m_Table.Remap(id); }
    UInt32 GetFlags() const { return 0x4080; }
    void AddMetaFlag(UInt32) {}
    void Align() {}
    template <class T>
    void Transfer(T& value, const char*, UInt32 = 0)
    {
        if constexpr (requires { value.Transfer(*this); })
            value.Transfer(*this);
    }

private:
    const ObjectCopyRemapTable& m_Table;
};

void ObjectCopyTests_Remap(Object& clone, const ObjectCopyRemapTable& table)
{
    if (clone.Is<ReferencingTestComponent>())
    {
        ObjectCopyTests_RemapTransfer remap(table);
        static_cast<ReferencingTestComponent&>(clone).Transfer(remap);
    }
}

const ObjectCopyHooks s_testCopyHooks = {ObjectCopyTests_CopyFields, ObjectCopyTests_Remap};

struct ScopedCopyHooks
{
    ScopedCopyHooks()
    {
        SetObjectCopyHooks(&s_testCopyHooks);
        s_copyCalls = 0;
        s_failCopy = false;
    }
    ~ScopedCopyHooks() { SetObjectCopyHooks(nullptr); }
};

// root (ReferencingTestComponent -> grandchild's transform and an outside game object)
//   child (TestBehaviour)
//     grandchild
//   second
struct SourceTree
{
    GameObject* root;
    GameObject* child;
    GameObject* grandchild;
    GameObject* second;
    GameObject* outside;
    ReferencingTestComponent* refs;

    SourceTree()
    {
        root = CreateGameObject("root");
        child = CreateGameObject("child");
        grandchild = CreateGameObject("grandchild");
        second = CreateGameObject("second");
        outside = CreateGameObject("outside");
        child->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
        grandchild->GetTransformPtr()->SetParent(child->GetTransformPtr(), false);
        second->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
        refs = static_cast<ReferencingTestComponent*>(
            AddComponent(*root, ReferencingTestComponent::GetTypeStatic()));
        AddComponent(*child, TestBehaviour::GetTypeStatic());
        refs->m_Target = PPtr<Transform>(grandchild->GetTransformPtr());
        refs->m_Other = PPtr<GameObject>(outside);
        refs->m_Value = 42;
        root->GetTransformPtr()->SetLocalTRS(
            Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f), Vector3f(2, 2, 2));
        grandchild->GetTransformPtr()->SetLocalPosition(Vector3f(-4, 5, 6));
    }
    ~SourceTree()
    {
        DestroyObjectImmediate(root);
        DestroyObjectImmediate(outside);
    }
};

size_t CountLiveObjects(const TypeDescriptor* type)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(type, objects, false);
    return objects.size();
}

bool NearVector(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(a - b) < 1e-4f;
}
} // namespace

TEST(ObjectCopy, CloneCopiesTheTreeAndPointsInternalReferencesAtTheClones)
{
    ScopedCopyHooks hooks;
    SourceTree src;
    Object* result = InstantiateObject(*src.root);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<GameObject>());
    GameObject* clone = static_cast<GameObject*>(result);
    EXPECT_STREQ(clone->GetName(), "root(Clone)");
    EXPECT_EQ(s_copyCalls, 10); // 4 game objects, 4 transforms, 2 components

    // Same shape and names, same component classes in the same order, all new objects.
    Transform* ct = clone->GetTransformPtr();
    EXPECT_EQ(ct->GetParent(), nullptr);
    ASSERT_EQ(ct->GetChildrenCount(), 2);
    EXPECT_STREQ(ct->GetChild(0)->GetName(), "child");
    EXPECT_STREQ(ct->GetChild(1)->GetName(), "second");
    ASSERT_EQ(ct->GetChild(0)->GetChildrenCount(), 1);
    Transform* cloneGrandchild = ct->GetChild(0)->GetChild(0);
    EXPECT_NE(cloneGrandchild, src.grandchild->GetTransformPtr());
    ASSERT_EQ(clone->GetComponentCount(), 2);
    EXPECT_TRUE(clone->GetComponentPtrAtIndex(1)->Is<ReferencingTestComponent>());
    EXPECT_EQ(ct->GetTransformAccess().hierarchy->count, 4u);

    // Fields copied; the internal reference now names the clone's grandchild, the outside one stays.
    ReferencingTestComponent* cloneRefs =
        static_cast<ReferencingTestComponent*>(clone->GetComponentPtrAtIndex(1));
    EXPECT_EQ(cloneRefs->m_Value, 42);
    EXPECT_EQ(static_cast<Transform*>(cloneRefs->m_Target), cloneGrandchild);
    EXPECT_EQ(static_cast<GameObject*>(cloneRefs->m_Other), src.outside);
    EXPECT_TRUE(NearVector(cloneGrandchild->GetPosition(), src.grandchild->GetTransformPtr()->GetPosition()));
    EXPECT_TRUE(NearVector(ct->GetLocalScale(), Vector3f(2, 2, 2)));

    // Awoken: the behaviour clone joined its manager; the source is untouched.
    EXPECT_EQ(cloneRefs->awakeCount, 1);
    TestBehaviour* cloneBehaviour = ct->GetChild(0)->GetGameObjectPtr()->QueryComponent<TestBehaviour>();
    ASSERT_NE(cloneBehaviour, nullptr);
    EXPECT_EQ(cloneBehaviour->addCount, 1);
    EXPECT_TRUE(cloneBehaviour->IsListed());
    EXPECT_EQ(static_cast<Transform*>(src.refs->m_Target), src.grandchild->GetTransformPtr());
    EXPECT_EQ(src.refs->GetGameObjectPtr(), src.root);
    EXPECT_EQ(src.root->GetTransformPtr()->GetChildrenCount(), 2);
    DestroyObjectImmediate(clone);
}

TEST(ObjectCopy, CloningAComponentCopiesItsGameObjectAndAnswersTheComponentsClone)
{
    ScopedCopyHooks hooks;
    SourceTree src;
    Object* result = InstantiateObject(*src.refs);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<ReferencingTestComponent>());
    GameObject* cloneGo = static_cast<Kovra::Component*>(result)->GetGameObjectPtr();
    ASSERT_NE(cloneGo, nullptr);
    EXPECT_NE(cloneGo, src.root);
    EXPECT_STREQ(cloneGo->GetName(), "root(Clone)");
    EXPECT_EQ(cloneGo->GetTransformPtr()->GetChildrenCount(), 2);
    DestroyObjectImmediate(cloneGo);
}

TEST(ObjectCopy, InactiveGameObjectsCloneInactiveAndACloneDestroyedInAwakeGivesNull)
{
    ScopedCopyHooks hooks;
    SourceTree src;
    src.child->SetActive(false);
    GameObject* clone = static_cast<GameObject*>(InstantiateObject(*src.root));
    ASSERT_NE(clone, nullptr);
    GameObject* cloneChild = clone->GetTransformPtr()->GetChild(0)->GetGameObjectPtr();
    EXPECT_FALSE(cloneChild->IsSelfActive());
    EXPECT_EQ(cloneChild->QueryComponent<TestBehaviour>()->addCount, 0);
    DestroyObjectImmediate(clone);

    src.refs->m_Value = 666; // the clone destroys itself when it wakes
    const size_t before = CountLiveObjects(GameObject::GetTypeStatic());
    EXPECT_EQ(InstantiateObject(*src.root), nullptr);
    EXPECT_EQ(CountLiveObjects(GameObject::GetTypeStatic()), before);
}

TEST(ObjectCopy, ParentAndPositionedForms)
{
    ScopedCopyHooks hooks;
    SourceTree src;
    GameObject* parent = CreateGameObject("parent");
    parent->GetTransformPtr()->SetLocalTRS(Vector3f(10, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.0f),
                                           Vector3f(3, 3, 3));
    Transform* source = src.root->GetTransformPtr();
    struct Case
    {
        const char* name;
        bool keepWorld;
    };
    for (const Case& c : {Case{"keep local", false}, Case{"keep world", true}})
    {
        SCOPED_TRACE(c.name);
        GameObject* clone =
            static_cast<GameObject*>(InstantiateObject(*src.root, parent->GetTransformPtr(), c.keepWorld));
        ASSERT_NE(clone, nullptr);
        Transform* ct = clone->GetTransformPtr();
        EXPECT_EQ(ct->GetParent(), parent->GetTransformPtr());
        EXPECT_EQ(parent->GetTransformPtr()->GetTransformAccess().hierarchy->count,
                  5u + (c.keepWorld ? 4u : 0u));
        if (c.keepWorld)
            EXPECT_TRUE(Matrix4x4f::CompareApproximately(ct->GetLocalToWorldMatrix(),
                                                         source->GetLocalToWorldMatrix(), 1e-4f));
        else
            EXPECT_TRUE(NearVector(ct->GetLocalPosition(), source->GetLocalPosition()));
    }
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f);
    GameObject* placed = static_cast<GameObject*>(
        InstantiateObject(*src.root, parent->GetTransformPtr(), Vector3f(7, 8, 9), turn));
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(NearVector(placed->GetTransformPtr()->GetPosition(), Vector3f(7, 8, 9)));
    EXPECT_NEAR(std::fabs(Dot(placed->GetTransformPtr()->GetRotation(), turn)), 1.0f, 1e-5f);

    // A persistent parent is refused; the clone is made without one.
    parent->GetTransformPtr()->SetIsPersistent(true);
    {
        ScopedLogCapture capture;
        GameObject* orphan =
            static_cast<GameObject*>(InstantiateObject(*src.root, parent->GetTransformPtr(), false));
        ASSERT_NE(orphan, nullptr);
        EXPECT_EQ(orphan->GetTransformPtr()->GetParent(), nullptr);
        EXPECT_TRUE(capture.Contains("Cannot instantiate objects with a parent which is persistent. New "
                                     "object will be created without a parent."));
        DestroyObjectImmediate(orphan);
    }
    parent->GetTransformPtr()->SetIsPersistent(false);
    DestroyObjectImmediate(parent);
}

TEST(ObjectCopy, WithoutACopyServiceOrWhenTheCopyFailsNothingIsLeftBehind)
{
    GameObject* go = CreateGameObject("lonely");
    const size_t before = CountLiveObjects(Object::GetTypeStatic());
    {
        ScopedLogCapture capture;
        EXPECT_EQ(InstantiateObject(*go), nullptr);
        EXPECT_TRUE(capture.Contains("Cannot instantiate 'lonely': no object copy service is installed."));
    }
    {
        ScopedCopyHooks hooks;
        s_failCopy = true;
        EXPECT_EQ(InstantiateObject(*go), nullptr);
    }
    EXPECT_EQ(CountLiveObjects(Object::GetTypeStatic()), before);
    DestroyObjectImmediate(go);
}

TEST(ObjectCopy, RemapTableMapsCopiedIDsAndKeepsOthers)
{
    ObjectCopyRemapTable table;
    const SInt32 pairs[][2] = {{-40, -100}, {12, -102}, {-2, -104}, {7, -106}};
    for (const auto& p : pairs)
        table.Add(p[0], p[1]);
    table.Finish();
    for (const auto& p : pairs)
        EXPECT_EQ(table.Remap(p[0]), p[1]);
    for (SInt32 other : {0, -41, 8, 13, 1000})
        EXPECT_EQ(table.Remap(other), other);
}
