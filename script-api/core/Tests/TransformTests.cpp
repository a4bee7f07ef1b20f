// KovraEngine.Transform through its native halves: Translate and Rotate in both spaces (and the
// space values they do not name), Euler angles, directions, re-parenting, children, Find and the
// child enumerator.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/core/Transform.h"

namespace
{
namespace ke = kovraengine;

ke::Transform* TransformTests_New(const char* name, ke::Transform* parent = nullptr)
{
    auto* go = static_cast<ke::GameObject*>(coretests::NewGameObjectWrapper(name));
    ke::Transform* transform = go->get_transform();
    if (parent != nullptr)
        transform->SetParent(parent, false);
    return transform;
}

void TransformTests_Destroy(ke::Transform* transform)
{
    ke::Object::DestroyImmediate(transform->get_gameObject());
}

void TransformTests_ExpectNear(ke::Vector3 actual, ke::Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

bool TransformTests_SameRotation(ke::Quaternion a, ke::Quaternion b)
{
    return std::fabs(ke::Quaternion::Dot(a, b)) > 0.99999f;
}
} // namespace

TEST(ScriptTransform, TranslateInBothSpacesAndUnnamedSpaceValues)
{
    struct Case
    {
        const char* what;
        int32_t space;
        ke::Vector3 expected;
    };
    // Turned 90 degrees about the vertical axis: its own right axis points along world -z.
    const Case cases[] = {
        {"local", 1, ke::Vector3(10.0f, 0.0f, -1.0f)},
        {"world", 0, ke::Vector3(11.0f, 0.0f, 0.0f)},
        {"5 counts as local", 5, ke::Vector3(10.0f, 0.0f, -1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ke::Transform* transform = TransformTests_New("Mover");
        transform->set_position(ke::Vector3(10.0f, 0.0f, 0.0f));
        transform->set_eulerAngles(ke::Vector3(0.0f, 90.0f, 0.0f));
        TransformTests_ExpectNear(transform->get_right(), ke::Vector3(0.0f, 0.0f, -1.0f));
        transform->Translate(ke::Vector3(1.0f, 0.0f, 0.0f), c.space);
        TransformTests_ExpectNear(transform->get_position(), c.expected);
        TransformTests_Destroy(transform);
    }
    // A scaled parent does not stretch a local step: the direction conversion has no scale.
    ke::Transform* parent = TransformTests_New("Scaled");
    parent->set_localScale(ke::Vector3(3.0f, 3.0f, 3.0f));
    ke::Transform* child = TransformTests_New("Stepper", parent);
    child->Translate(ke::Vector3(0.0f, 1.0f, 0.0f));
    TransformTests_ExpectNear(child->get_position(), ke::Vector3(0.0f, 1.0f, 0.0f));
    TransformTests_Destroy(parent);
}

TEST(ScriptTransform, RotateEulersLocalWorldAndUnnamedSpaceValues)
{
    const ke::Vector3 start(0.0f, 90.0f, 0.0f);
    const ke::Vector3 turn(90.0f, 0.0f, 0.0f);
    ke::Quaternion results[3];
    const int32_t spaces[] = {1, 0, 5};
    for (int i = 0; i < 3; ++i)
    {
        ke::Transform* transform = TransformTests_New("Spinner");
        transform->set_eulerAngles(start);
        transform->Rotate(turn, spaces[i]);
        results[i] = transform->get_rotation();
        TransformTests_Destroy(transform);
    }
    const ke::Quaternion r = ke::Quaternion::Euler(0.0f, 90.0f, 0.0f);
    const ke::Quaternion q = ke::Quaternion::Euler(90.0f, 0.0f, 0.0f);
    EXPECT_TRUE(TransformTests_SameRotation(results[0], ke::Quaternion::op_Multiply(r, q))); // local: r * q
    EXPECT_TRUE(TransformTests_SameRotation(results[1], ke::Quaternion::op_Multiply(q, r))); // world: q * r
    EXPECT_FALSE(TransformTests_SameRotation(results[0], results[1]));
    EXPECT_TRUE(TransformTests_SameRotation(results[2], results[1])); // 5 counts as world
}

TEST(ScriptTransform, RotateAboutAxisZeroAngleAndZeroAxisChangeNothing)
{
    ke::Transform* transform = TransformTests_New("Still");
    transform->set_position(ke::Vector3(1.0f, 2.0f, 3.0f));
    transform->set_eulerAngles(ke::Vector3(10.0f, 20.0f, 30.0f));
    const ke::Quaternion before = transform->get_rotation();
    transform->Rotate(ke::Vector3(0.0f, 1.0f, 0.0f), 0.0f);
    transform->Rotate(ke::Vector3(0.0f, 0.0f, 0.0f), 90.0f, 0);
    EXPECT_TRUE(TransformTests_SameRotation(transform->get_rotation(), before));
    TransformTests_ExpectNear(transform->get_position(), ke::Vector3(1.0f, 2.0f, 3.0f));
    // About the world up axis by 90 degrees: forward turns to world +x, the position stays.
    transform->set_eulerAngles(ke::Vector3(0.0f, 0.0f, 0.0f));
    transform->Rotate(ke::Vector3(0.0f, 1.0f, 0.0f), 90.0f, 0);
    TransformTests_ExpectNear(transform->get_forward(), ke::Vector3(1.0f, 0.0f, 0.0f));
    TransformTests_ExpectNear(transform->get_position(), ke::Vector3(1.0f, 2.0f, 3.0f));

    transform->set_eulerAngles(ke::Vector3(-90.0f, 0.0f, 0.0f));
    TransformTests_ExpectNear(transform->get_eulerAngles(), ke::Vector3(270.0f, 0.0f, 0.0f));
    TransformTests_Destroy(transform);
}

TEST(ScriptTransform, ParentingKeepsWorldOrLocalPose)
{
    ke::Transform* parent = TransformTests_New("Base");
    parent->set_position(ke::Vector3(5.0f, 0.0f, 0.0f));
    ke::Transform* kept = TransformTests_New("KeepsWorld");
    kept->set_position(ke::Vector3(1.0f, 1.0f, 1.0f));
    kept->SetParent(parent);
    TransformTests_ExpectNear(kept->get_position(), ke::Vector3(1.0f, 1.0f, 1.0f));
    TransformTests_ExpectNear(kept->get_localPosition(), ke::Vector3(-4.0f, 1.0f, 1.0f));
    ke::Transform* local = TransformTests_New("KeepsLocal");
    local->set_position(ke::Vector3(1.0f, 1.0f, 1.0f));
    local->SetParent(parent, false);
    TransformTests_ExpectNear(local->get_localPosition(), ke::Vector3(1.0f, 1.0f, 1.0f));
    TransformTests_ExpectNear(local->get_position(), ke::Vector3(6.0f, 1.0f, 1.0f));

    EXPECT_EQ(local->get_parent(), parent);
    EXPECT_EQ(local->get_root(), parent);
    EXPECT_TRUE(local->IsChildOf(parent));
    EXPECT_TRUE(local->IsChildOf(local));
    EXPECT_FALSE(parent->IsChildOf(local));
    aotrun::Exception* raised = coretests::Raised([local] { local->IsChildOf(nullptr); });
    ASSERT_TRUE(coretests::IsA<aotrun::ArgumentNullException>(raised));
    EXPECT_EQ(coretests::Utf8(static_cast<aotrun::ArgumentNullException*>(raised)->m_ParamName), "parent");
    local->set_parent(nullptr);
    EXPECT_EQ(local->get_parent(), nullptr);
    TransformTests_Destroy(local);
    TransformTests_Destroy(parent);
}

TEST(ScriptTransform, ChildrenSiblingOrderAndEnumeration)
{
    ke::Transform* parent = TransformTests_New("Family");
    ke::Transform* children[] = {TransformTests_New("A", parent), TransformTests_New("B", parent),
                                 TransformTests_New("C", parent)};
    ASSERT_EQ(parent->get_childCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parent->GetChild(i), children[i]);
    for (int32_t index : {-1, 3})
    {
        aotrun::Exception* raised = coretests::Raised([parent, index] { parent->GetChild(index); });
        EXPECT_TRUE(coretests::IsA<aotrun::KovraException>(raised));
        EXPECT_EQ(coretests::MessageOf(raised), "Transform child out of bounds");
    }

    auto* enumerator = static_cast<ke::Transform::Enumerator*>(parent->GetEnumerator());
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        EXPECT_TRUE(coretests::IsA<aotrun::KovraException>(coretests::Raised([enumerator] { enumerator->get_Current(); })));
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(enumerator->MoveNext());
            EXPECT_EQ(enumerator->get_Current(), children[i]);
        }
        EXPECT_FALSE(enumerator->MoveNext());
        enumerator->Reset();
    }

    children[2]->SetAsFirstSibling();
    EXPECT_EQ(children[2]->GetSiblingIndex(), 0);
    children[2]->SetAsLastSibling();
    EXPECT_EQ(children[2]->GetSiblingIndex(), 2);
    children[2]->SetSiblingIndex(100); // past the end: the last place
    EXPECT_EQ(children[2]->GetSiblingIndex(), 2);
    children[2]->SetSiblingIndex(1);
    EXPECT_EQ(parent->GetChild(1), children[2]);
    TransformTests_Destroy(parent);
}

TEST(ScriptTransform, FindPaths)
{
    ke::Transform* root = TransformTests_New("Body");
    TransformTests_New("Arm", root);
    ke::Transform* secondArm = TransformTests_New("Arm", root);
    ke::Transform* hand = TransformTests_New("Hand", secondArm);
    EXPECT_EQ(root->Find(aotrun::Str("")), root);
    EXPECT_EQ(root->Find(aotrun::Str("Arm/Hand")), hand);
    EXPECT_EQ(hand->Find(aotrun::Str("..")), secondArm);
    EXPECT_EQ(root->Find(aotrun::Str("Leg")), nullptr);
    aotrun::Exception* raised = coretests::Raised([root] { root->Find(nullptr); });
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentNullException>(raised));
    TransformTests_Destroy(root);
    // Every member of a destroyed transform raises NullReferenceException.
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(coretests::Raised([root] { root->get_position(); })));
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(
        coretests::Raised([root] { root->Translate(ke::Vector3(1.0f, 0.0f, 0.0f)); })));
}

TEST(ScriptObject, InstantiateWithPositionAndRotation)
{
    ke::Transform* source = TransformTests_New("Placed");
    ke::Transform* parent = TransformTests_New("Holder");
    parent->set_position(ke::Vector3(0.0f, 10.0f, 0.0f));
    const ke::Vector3 position(1.0f, 2.0f, 3.0f);
    const ke::Quaternion rotation = ke::Quaternion::Euler(0.0f, 90.0f, 0.0f);
    EXPECT_TRUE(coretests::IsA<aotrun::ArgumentException>(
        coretests::Raised([&] { ke::Object::Instantiate(nullptr, position, rotation); })));

    auto* clone = static_cast<ke::Transform*>(ke::Object::Instantiate(source, position, rotation));
    ASSERT_TRUE(ke::Object::op_Implicit(clone));
    TransformTests_ExpectNear(clone->get_position(), position);
    EXPECT_TRUE(TransformTests_SameRotation(clone->get_rotation(), rotation));
    EXPECT_EQ(clone->get_parent(), nullptr);

    auto* parented = static_cast<ke::Transform*>(ke::Object::Instantiate(source, position, rotation, parent));
    EXPECT_EQ(parented->get_parent(), parent);
    TransformTests_ExpectNear(parented->get_position(), position); // the pose is in world space
    TransformTests_Destroy(clone);
    TransformTests_Destroy(parent);
    TransformTests_Destroy(source);
}

TEST(ScriptTransform, ChangedFlagIsSetByChangesAndClearedByScripts)
{
    ke::Transform* parent = TransformTests_New("Watched");
    ke::Transform* child = TransformTests_New("WatchedChild", parent);
    EXPECT_TRUE(parent->get_hasChanged()); // a transform starts changed
    parent->set_hasChanged(false);
    child->set_hasChanged(false);
    EXPECT_FALSE(parent->get_hasChanged());
    EXPECT_FALSE(parent->get_hasChanged()); // reading does not set it

    struct Step
    {
        const char* what;
        void (*change)(ke::Transform* transform);
    };
    const Step steps[] = {
        {"position", [](ke::Transform* t) { t->set_position(ke::Vector3(1.0f, 0.0f, 0.0f)); }},
        {"rotation", [](ke::Transform* t) { t->set_eulerAngles(ke::Vector3(0.0f, 45.0f, 0.0f)); }},
        {"scale", [](ke::Transform* t) { t->set_localScale(ke::Vector3(2.0f, 2.0f, 2.0f)); }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change(parent);
        EXPECT_TRUE(parent->get_hasChanged());
        parent->set_hasChanged(false);
        EXPECT_FALSE(parent->get_hasChanged());
    }
    child->set_hasChanged(true);
    EXPECT_TRUE(child->get_hasChanged());
    TransformTests_Destroy(parent);
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(coretests::Raised([parent] { parent->get_hasChanged(); })));
}
