// The collider base: which body a collider attaches to and in which frame, when it has fixtures,
// what rebuilds them, and the fixture values it hands to the solver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"

namespace
{
// The world centre of a circle collider's one fixture.
physics2d::b2Vec2 Collider2DTests_WorldCentre(const Collider2D& collider)
{
    physics2d::b2Fixture* f = collider.GetFixtures()[0];
    const auto* circle = static_cast<const physics2d::b2CircleShape*>(f->GetShape());
    return f->GetBody()->GetWorldPoint(circle->m_p);
}
} // namespace

typedef Physics2DSceneTest Collider2DTest;

TEST_F(Collider2DTest, AttachesToItsOwnThenAnAncestorsRigidbodyElseTheGround)
{
    // No rigid body anywhere: the ground body, in world coordinates.
    GameObject& loose = MakeObject("loose", Vector3f(3, 4, 0));
    CircleCollider2D& looseCircle = Add<CircleCollider2D>(loose);
    ASSERT_EQ(looseCircle.GetFixtures().size(), 1u);
    EXPECT_EQ(looseCircle.GetFixtures()[0]->GetBody(), Scene().GetGroundBody());
    EXPECT_NEAR(Collider2DTests_WorldCentre(looseCircle).x, 3.0f, 1e-5f);
    EXPECT_NEAR(Collider2DTests_WorldCentre(looseCircle).y, 4.0f, 1e-5f);
    EXPECT_EQ(looseCircle.GetAttachedRigidbody(true), nullptr);

    // A child's collider goes on the parent's body, placed where the child is.
    GameObject& parent = MakeObject("parent", Vector3f(1, 0, 0));
    parent.GetTransformPtr()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f));
    Rigidbody2D& parentBody = Add<Rigidbody2D>(parent);
    GameObject& child = MakeObject("child", Vector3f(1, 2, 0), &parent);
    CircleCollider2D& childCircle = Add<CircleCollider2D>(child);
    ASSERT_EQ(childCircle.GetFixtures().size(), 1u);
    EXPECT_EQ(childCircle.GetFixtures()[0]->GetBody(), parentBody.GetBody());
    EXPECT_EQ(childCircle.GetAttachedRigidbody(false), &parentBody);
    EXPECT_NEAR(Collider2DTests_WorldCentre(childCircle).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Collider2DTests_WorldCentre(childCircle).y, 2.0f, 1e-5f);

    // Its own rigid body wins over the ancestor's; removing it moves the shapes back up.
    Rigidbody2D& own = Add<Rigidbody2D>(child);
    ASSERT_EQ(childCircle.GetFixtures().size(), 1u);
    EXPECT_EQ(childCircle.GetFixtures()[0]->GetBody(), own.GetBody());
    EXPECT_EQ(Physics2DTests_FixtureCount(parentBody.GetBody()), 0);
    DestroyObjectImmediate(&own);
    ASSERT_EQ(childCircle.GetFixtures().size(), 1u);
    EXPECT_EQ(childCircle.GetFixtures()[0]->GetBody(), parentBody.GetBody());
    EXPECT_NEAR(Collider2DTests_WorldCentre(childCircle).y, 2.0f, 1e-5f);

    // An inactive ancestor's rigid body is passed over.
    parent.SetActive(false);
    EXPECT_TRUE(childCircle.GetFixtures().empty());
    EXPECT_EQ(FindAttachedRigidbody(child, nullptr), nullptr);
}

TEST_F(Collider2DTest, ReparentingMovesTheShapesToTheNewBody)
{
    GameObject& holder = MakeObject("holder", Vector3f(5, 0, 0));
    Rigidbody2D& holderBody = Add<Rigidbody2D>(holder);
    GameObject& stone = MakeObject("stone", Vector3f(6, 0, 0));
    CircleCollider2D& circle = Add<CircleCollider2D>(stone);
    EXPECT_EQ(circle.GetFixtures()[0]->GetBody(), Scene().GetGroundBody());
    stone.GetTransformPtr()->SetParent(holder.GetTransformPtr(), true);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_EQ(circle.GetFixtures()[0]->GetBody(), holderBody.GetBody());
    EXPECT_NEAR(Collider2DTests_WorldCentre(circle).x, 6.0f, 1e-5f);
}

TEST_F(Collider2DTest, CircleRadiusFollowsTheLargerAbsoluteScale)
{
    GameObject& go = MakeObject("scaled");
    go.GetTransformPtr()->SetLocalScale(Vector3f(2, -3, 1));
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_FLOAT_EQ(circle.GetFixtures()[0]->GetShape()->m_radius, 1.5f);

    circle.SetRadius(2.0f);
    EXPECT_FLOAT_EQ(circle.GetFixtures()[0]->GetShape()->m_radius, 6.0f);
    circle.SetRadius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(circle.GetRadius(), 2.0f);
    circle.SetRadius(-5.0f);
    EXPECT_EQ(circle.GetRadius(), 0.0001f);
}

TEST_F(Collider2DTest, OnlyRealChangesRebuildTheShapes)
{
    GameObject& go = MakeObject("body");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    // A rebuild wakes the body: a sleeping body tells whether one happened.
    const struct
    {
        const char* name;
        void (*change)(CircleCollider2D&);
        bool rebuilds;
    } cases[] = {
        {"offset within 1e-5",
         [](CircleCollider2D& c) { c.SetOffset(c.GetOffset() + Vector2f(0.000001f, 0.0f)); }, false},
        {"offset moved", [](CircleCollider2D& c) { c.SetOffset(c.GetOffset() + Vector2f(0.5f, 0.0f)); },
         true},
        {"offset not a number",
         [](CircleCollider2D& c) { c.SetOffset(Vector2f(std::numeric_limits<float>::quiet_NaN(), 0.0f)); },
         false},
        {"same trigger flag", [](CircleCollider2D& c) { c.SetIsTrigger(c.GetIsTrigger()); }, false},
        {"trigger flag flipped", [](CircleCollider2D& c) { c.SetIsTrigger(!c.GetIsTrigger()); }, true},
        {"radius within 1e-6", [](CircleCollider2D& c) { c.SetRadius(c.GetRadius() + 0.0000001f); }, false},
        {"radius changed", [](CircleCollider2D& c) { c.SetRadius(c.GetRadius() + 1.0f); }, true},
    };
    for (const auto& c : cases)
    {
        rb.SetSleeping(true);
        c.change(circle);
        EXPECT_EQ(!rb.IsSleeping(), c.rebuilds) << c.name;
        ASSERT_EQ(circle.GetFixtures().size(), 1u) << c.name;
    }
    EXPECT_NEAR(Collider2DTests_WorldCentre(circle).x, 0.5f, 1e-5f);
    EXPECT_TRUE(circle.GetFixtures()[0]->IsSensor());
}

TEST_F(Collider2DTest, FixturesExistOnlyWhileEnabledAndActive)
{
    GameObject& go = MakeObject("toggled");
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    EXPECT_EQ(circle.GetFixtures().size(), 1u);
    circle.SetEnabled(false);
    EXPECT_TRUE(circle.GetFixtures().empty());
    EXPECT_EQ(Physics2DTests_FixtureCount(Scene().GetGroundBody()), 0);
    circle.SetEnabled(true);
    EXPECT_EQ(circle.GetFixtures().size(), 1u);
    go.SetActive(false);
    EXPECT_TRUE(circle.GetFixtures().empty());
    go.SetActive(true);
    EXPECT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_EQ(Physics2DTests_FixtureCount(Scene().GetGroundBody()), 1);
    DestroyObjectImmediate(&circle);
    EXPECT_EQ(Physics2DTests_FixtureCount(Scene().GetGroundBody()), 0);
    EXPECT_TRUE(Scene().IsEmpty());
}

TEST_F(Collider2DTest, MaterialComesFromTheColliderThenTheRigidbodyThenTheDefault)
{
    PhysicsMaterial2D* own = Physics2DTests_MakeMaterial(0.9f, 0.3f);
    PhysicsMaterial2D* bodyMaterial = Physics2DTests_MakeMaterial(0.1f, 0.7f);

    GameObject& go = MakeObject("rubber");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    auto fixture = [&] { return circle.GetFixtures()[0]; };
    EXPECT_FLOAT_EQ(fixture()->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(fixture()->GetRestitution(), 0.0f);
    rb.SetMaterial(PPtr<PhysicsMaterial2D>(bodyMaterial));
    EXPECT_FLOAT_EQ(fixture()->GetFriction(), 0.1f);
    EXPECT_FLOAT_EQ(fixture()->GetRestitution(), 0.7f);
    circle.SetSharedMaterial(PPtr<PhysicsMaterial2D>(own));
    EXPECT_FLOAT_EQ(fixture()->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(fixture()->GetRestitution(), 0.3f);

    DestroySingleObject(own);
    DestroySingleObject(bodyMaterial);
}

TEST_F(Collider2DTest, DensityCountsOnlyForDynamicBodiesWithAutomaticMass)
{
    const struct
    {
        RigidbodyType2D type;
        bool autoMass;
        float expected;
    } cases[] = {
        {RigidbodyType2D::Dynamic, true, 4.0f},
        {RigidbodyType2D::Dynamic, false, 1.0f},
        {RigidbodyType2D::Kinematic, true, 1.0f},
    };
    for (const auto& c : cases)
    {
        GameObject& go = MakeObject("dense");
        Rigidbody2D& rb = Add<Rigidbody2D>(go);
        rb.SetBodyType(c.type);
        rb.SetUseAutoMass(c.autoMass);
        CircleCollider2D& circle = Add<CircleCollider2D>(go);
        circle.SetDensity(4.0f);
        ASSERT_EQ(circle.GetFixtures().size(), 1u);
        EXPECT_EQ(circle.GetFixtures()[0]->GetDensity(), c.expected);
        if (c.autoMass && c.type == RigidbodyType2D::Dynamic)
        {
            EXPECT_NEAR(rb.GetMass(), 4.0f * 3.14159265f * 0.25f, 1e-4f); // density times area
        }
    }
    // Without a rigid body the density is irrelevant too.
    CircleCollider2D& loose = Add<CircleCollider2D>(MakeObject("loose"));
    loose.SetDensity(4.0f);
    EXPECT_EQ(loose.GetFixtures()[0]->GetDensity(), 1.0f);
}

namespace
{
struct Collider2DTests_Stored
{
    float density;
    Vector2f offset;
    bool usedByComposite;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(density, "m_Density");
        transfer.Transfer(usedByComposite, "m_UsedByComposite");
        transfer.Align();
        transfer.Transfer(offset, "m_Offset");
    }
};
} // namespace

TEST_F(Collider2DTest, ConsistencyRepairsStoredValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float density;
        Vector2f offset;
        float expectedDensity;
        Vector2f expectedOffset;
    } cases[] = {
        {-1.0f, Vector2f(1, 2), 0.0f, Vector2f(1, 2)},
        {2e6f, Vector2f(nan, 2), 1e6f, Vector2f(0, 0)},
        {nan, Vector2f(1, inf), 1.0f, Vector2f(0, 0)},
    };
    for (const auto& c : cases)
    {
        // A circle cannot take part in a composite: the stored flag is cleared.
        Collider2DTests_Stored stored{c.density, c.offset, true};
        CircleCollider2D* circle = CreateObjectFromCode<CircleCollider2D>();
        Physics2DTests_SafeLoad(stored, *circle, "CircleCollider2D");
        EXPECT_EQ(circle->GetDensity(), c.expectedDensity);
        EXPECT_EQ(circle->GetOffset(), c.expectedOffset);
        EXPECT_FALSE(circle->GetUsedByComposite());
        DestroySingleObject(circle);
    }
}

TEST_F(Collider2DTest, BoundsAndPointOverlapComeFromTheFixtures)
{
    GameObject& go = MakeObject("ball", Vector3f(2, 3, 4));
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    circle.SetOffset(Vector2f(1, 0));
    Vector3f centre, extents;
    circle.GetBounds(centre, extents);
    EXPECT_NEAR(centre.x, 3.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 3.0f, 1e-5f);
    EXPECT_EQ(centre.z, 4.0f);
    EXPECT_NEAR(extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(extents.y, 0.5f, 1e-5f);
    EXPECT_EQ(extents.z, 0.0f);
    EXPECT_TRUE(circle.OverlapPoint(Vector2f(3.4f, 3.0f)));
    EXPECT_FALSE(circle.OverlapPoint(Vector2f(2.0f, 3.0f)));

    circle.SetEnabled(false);
    circle.GetBounds(centre, extents);
    EXPECT_EQ(centre, Vector3f(2, 3, 4));
    EXPECT_EQ(extents, Vector3f(0, 0, 0));
    EXPECT_FALSE(circle.OverlapPoint(Vector2f(3.0f, 3.0f)));
}

TEST_F(Collider2DTest, ReactivationPutsTheShapesBackOnTheRigidbody)
{
    // The collider comes first on the game object, so it wakes before the rigid body has a body again.
    GameObject& go = MakeObject("reawoken", Vector3f(0, 2, 0));
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    ASSERT_EQ(circle.GetFixtures()[0]->GetBody(), rb.GetBody());
    go.SetActive(false);
    go.SetActive(true);
    ASSERT_NE(rb.GetBody(), nullptr);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);
    EXPECT_EQ(circle.GetFixtures()[0]->GetBody(), rb.GetBody());
    EXPECT_EQ(Physics2DTests_FixtureCount(Scene().GetGroundBody()), 0);
}
