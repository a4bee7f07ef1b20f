// The object-copy service serialization installs for instantiation: fields copied through the
// serialized form (the objects' virtual transfer slots), references inside the copied set remapped
// to the clones, references outside it kept; a copy whose read does not match its write is refused.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/ObjectModelSerialization.h"

class CopyTestAim : public Behaviour
{
    KOVRA_DECLARE_OBJECT(CopyTestAim, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    CopyTestAim(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_World, "m_World");
        // A broken class: its read takes fewer bytes than its write.
        if (m_Broken && transfer.IsWriting())
            transfer.Transfer(m_Range, "m_Extra");
    }
    float m_Range = 0.0f;
    PPtr<Transform> m_Target;
    PPtr<Transform> m_World;
    bool m_Broken = false;
};

KOVRA_IMPLEMENT_OBJECT(CopyTestAim, 90018);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(CopyTestAim)

namespace
{
struct CopyTestRegistrar
{
    CopyTestRegistrar() { RegisterNativeType(CopyTestAim::s_Type); }
};
CopyTestRegistrar s_copyTestRegistrar;

struct CopyScene
{
    GameObject* world; // outside the copy
    GameObject* rig;
    GameObject* arm;
    GameObject* hand;
    CopyTestAim* aim;
};

// Rig (layer 5, at (1, 2, 3)) > Arm (local (0, 1, 0)) > Hand; the aim on Rig targets Hand and
// names the separate World.
CopyScene BuildCopyScene()
{
    CopyScene s;
    s.world = CreateGameObject("World");
    s.rig = CreateGameObject("Rig");
    s.arm = CreateGameObject("Arm");
    s.hand = CreateGameObject("Hand");
    s.arm->GetTransformPtr()->SetParent(s.rig->GetTransformPtr(), false);
    s.hand->GetTransformPtr()->SetParent(s.arm->GetTransformPtr(), false);
    s.rig->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
    s.arm->GetTransformPtr()->SetLocalPosition(Vector3f(0, 1, 0));
    s.rig->SetLayer(5);
    s.aim = AddComponent<CopyTestAim>(*s.rig);
    s.aim->m_Range = 4.5f;
    s.aim->m_Target = PPtr<Transform>(s.hand->GetTransformPtr());
    s.aim->m_World = PPtr<Transform>(s.world->GetTransformPtr());
    return s;
}
} // namespace

TEST(ObjectCopyService, CopiesFieldsAndRemapsReferencesInsideTheCopy)
{
    InitializeObjectModelSerialization();
    CopyScene s = BuildCopyScene();
    GameObject* clone = dynamic_cast<GameObject*>(InstantiateObject(*s.rig));
    ASSERT_NE(clone, nullptr);

    EXPECT_STREQ(clone->GetName(), "Rig(Clone)");
    EXPECT_EQ(clone->GetLayer(), 5);
    Transform* cloneRoot = clone->GetTransformPtr();
    ASSERT_EQ(cloneRoot->GetChildrenCount(), 1);
    Transform* cloneArm = cloneRoot->GetChild(0);
    ASSERT_EQ(cloneArm->GetChildrenCount(), 1);
    Transform* cloneHand = cloneArm->GetChild(0);
    EXPECT_NE(cloneArm, s.arm->GetTransformPtr());
    EXPECT_STREQ(cloneArm->GetName(), "Arm");
    EXPECT_STREQ(cloneHand->GetName(), "Hand");
    const Vector3f armLocal = cloneArm->GetLocalPosition();
    EXPECT_EQ(armLocal.y, 1.0f);
    EXPECT_EQ(cloneHand->GetPosition().x, 1.0f);
    EXPECT_EQ(cloneHand->GetPosition().y, 3.0f);

    CopyTestAim* cloneAim = clone->QueryComponent<CopyTestAim>();
    ASSERT_NE(cloneAim, nullptr);
    EXPECT_NE(cloneAim, s.aim);
    EXPECT_EQ(cloneAim->GetGameObjectPtr(), clone);
    EXPECT_EQ(cloneAim->m_Range, 4.5f);
    EXPECT_EQ(static_cast<Transform*>(cloneAim->m_Target), cloneHand);                 // inside: remapped
    EXPECT_EQ(static_cast<Transform*>(cloneAim->m_World), s.world->GetTransformPtr()); // outside: kept
    // The source is untouched.
    EXPECT_EQ(static_cast<Transform*>(s.aim->m_Target), s.hand->GetTransformPtr());
    EXPECT_EQ(s.aim->GetGameObjectPtr(), s.rig);
    EXPECT_EQ(s.rig->GetComponentCount(), 2);

    DestroyObjectImmediate(clone);
    DestroyObjectImmediate(s.rig);
    DestroyObjectImmediate(s.world);
}

TEST(ObjectCopyService, ReadThatDoesNotMatchTheWriteDropsTheCopy)
{
    InitializeObjectModelSerialization();
    CopyScene s = BuildCopyScene();
    s.aim->m_Broken = true;
    const size_t before = Object::GetLoadedObjectCount();
    ScopedLogCapture log;
    EXPECT_EQ(InstantiateObject(*s.rig), nullptr);
    EXPECT_TRUE(log.Contains(
        "Copying 'Rig' (CopyTestAim): the copy read 32 of the 36 bytes written; the copy is dropped."));
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
    DestroyObjectImmediate(s.rig);
    DestroyObjectImmediate(s.world);
}
