// The one-component local writes (position, rotation or scale alone): they mark the transform and its
// children exactly as a full local write that changes only that component, leave the other
// components bit for bit as stored, and keep the children's world poses current.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"

namespace
{
UInt64 ComponentWrite_Changed(Transform& t)
{
    const TransformAccess a = t.GetTransformAccess();
    return a.hierarchy->changedSystems[a.index];
}
} // namespace

TEST(TransformComponentWrite, MarksLikeAFullWriteOfThatComponent)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemHandle pos = d.RegisterSystem("pos", kTransformChangePosition);
    TransformChangeSystemHandle rot = d.RegisterSystem("rot", kTransformChangeRotation);
    TransformChangeSystemHandle scale = d.RegisterSystem("scale", kTransformChangeScale);
    TransformChangeSystemHandle any = d.RegisterSystem("any", kTransformChangeAny);
    const UInt64 p = 1ull << pos, r = 1ull << rot, s = 1ull << scale, a = 1ull << any;
    const Quaternionf stored = AxisAngleToQuaternion(Vector3f(0, 0.6f, 0.8f), 0.3f);
    struct Case
    {
        const char* name;
        std::function<bool(TransformHierarchy&, UInt32)> write;
        bool changed;
        UInt64 self;
        UInt64 child;
    };
    const Case cases[] = {
        {"position",
         [](TransformHierarchy& h, UInt32 i) { return SetLocalPositionInHierarchy(h, i, Vector3f(4, 0, 0)); },
         true, p | a, p},
        {"rotation",
         [](TransformHierarchy& h, UInt32 i)
         { return SetLocalRotationInHierarchy(h, i, AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.0f) * 3.0f); },
         true, r | a, r | p},
        {"scale",
         [](TransformHierarchy& h, UInt32 i) { return SetLocalScaleInHierarchy(h, i, Vector3f(2, -2, 2)); },
         true, s | a, s | p | r},
        {"same position",
         [](TransformHierarchy& h, UInt32 i) { return SetLocalPositionInHierarchy(h, i, Vector3f(1, 2, 3)); },
         false, 0, 0},
        {"same rotation",
         [&](TransformHierarchy& h, UInt32 i) { return SetLocalRotationInHierarchy(h, i, stored); }, false, 0,
         0},
        {"same scale",
         [](TransformHierarchy& h, UInt32 i) { return SetLocalScaleInHierarchy(h, i, Vector3f(1, 1, 0.5f)); },
         false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* parentGo = CreateGameObject("parent");
        GameObject* childGo = CreateGameObject("child");
        Transform& parent = *parentGo->GetTransformPtr();
        Transform& child = *childGo->GetTransformPtr();
        child.SetParent(&parent, false);
        parent.SetLocalTRS(Vector3f(1, 2, 3), stored, Vector3f(1, 1, 0.5f));
        child.SetLocalPosition(Vector3f(0, 1, 0));
        for (Transform* t : {&parent, &child})
            for (TransformChangeSystemHandle h : {pos, rot, scale, any})
                d.SetSystemInterested(*t, h, true);
        const Vector3f childWorldBefore = child.GetPosition();
        for (TransformChangeSystemHandle h : {pos, rot, scale, any})
            d.ClearSystemChanges(h);
        const Vector3f positionBefore = parent.GetLocalPosition();
        const Quaternionf rotationBefore = parent.GetLocalRotation();
        const Vector3f scaleBefore = parent.GetLocalScale();

        const TransformAccess access = parent.GetTransformAccess();
        EXPECT_EQ(c.write(*access.hierarchy, access.index), c.changed);
        EXPECT_EQ(ComponentWrite_Changed(parent), c.self);
        EXPECT_EQ(ComponentWrite_Changed(child), c.child);
        // The components not written keep their exact bits (no renormalisation drift).
        const bool wrotePosition = (c.self & p) != 0, wroteRotation = (c.self & r) != 0,
                   wroteScale = (c.self & s) != 0;
        if (!wrotePosition)
        {
            EXPECT_EQ(std::memcmp(&positionBefore, &access.hierarchy->localPositions[access.index],
                                  sizeof(Vector3f)),
                      0);
        }
        if (!wroteRotation)
        {
            EXPECT_EQ(std::memcmp(&rotationBefore, &access.hierarchy->localRotations[access.index],
                                  sizeof(Quaternionf)),
                      0);
        }
        if (!wroteScale)
        {
            EXPECT_EQ(
                std::memcmp(&scaleBefore, &access.hierarchy->localScales[access.index], sizeof(Vector3f)), 0);
        }
        EXPECT_EQ(access.hierarchy->transformTypes[access.index],
                  ComputeTransformTypeFromScale(access.hierarchy->localScales[access.index]));
        // The child's cached world pose follows the parent's write.
        const Vector3f expected = parent.TransformPoint(child.GetLocalPosition());
        EXPECT_EQ(child.GetPosition(), expected);
        EXPECT_EQ(c.changed, !(child.GetPosition() == childWorldBefore));
        DestroyObjectImmediate(parentGo);
    }
    for (TransformChangeSystemHandle* h : {&pos, &rot, &scale, &any})
        d.UnregisterSystem(*h);
}
