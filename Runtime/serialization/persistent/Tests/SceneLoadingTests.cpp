// Loading a small scene through the persistent manager: game objects, transforms and a behaviour
// written and read through the objects' virtual transfer slots (the object model's classes through
// the tables serialization installs, the test behaviour through its own overrides), type trees
// generated the same way, the transform tree built from the stored links, references resolved, and
// game objects' activity computed from the built hierarchy.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/ReferenceCollection.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

class SceneTestMover : public Behaviour
{
    KOVRA_DECLARE_OBJECT(SceneTestMover, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    SceneTestMover(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Target, "m_Target");
    }
    float m_Speed = 0.0f;
    PPtr<Transform> m_Target;
};

KOVRA_IMPLEMENT_OBJECT(SceneTestMover, 90017);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SceneTestMover)

namespace
{
struct SceneTestRegistrar
{
    SceneTestRegistrar() { RegisterNativeType(SceneTestMover::s_Type); }
};
SceneTestRegistrar s_sceneTestRegistrar;

// Writing a file needs references in file form (file 0, the target's path ID); the writing side of
// the persistent manager is not there, so the fixture answers the conversion from its own table.
std::vector<std::pair<SInt32, SInt64>> s_sceneWritePathIDs;
void SceneTest_InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    *outID = FileLocalIdentifier();
    for (const auto& entry : s_sceneWritePathIDs)
        if (entry.first == instanceID)
            outID->pathID = entry.second;
}
const PersistentManagerHooks s_sceneWriteHooks = {nullptr, &SceneTest_InstanceIDToFileLocalID, nullptr,
                                                  nullptr};

struct SceneSource
{
    GameObject* root;
    GameObject* child;
    SceneTestMover* mover;
};

// Root "Walker" at (1, 2, 3) with a mover whose target is the child "Hand" at local (0, 5, 0).
SceneSource BuildSourceScene(bool rootActive)
{
    SceneSource s;
    s.root = CreateGameObject("Walker");
    s.child = CreateGameObject("Hand");
    s.child->GetTransformPtr()->SetParent(s.root->GetTransformPtr(), false);
    s.root->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
    s.child->GetTransformPtr()->SetLocalPosition(Vector3f(0, 5, 0));
    s.mover = AddComponent<SceneTestMover>(*s.root);
    s.mover->m_Speed = 2.5f;
    s.mover->m_Target = PPtr<Transform>(s.child->GetTransformPtr());
    s.root->SetActive(rootActive);
    return s;
}

class SceneLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelSerialization();
        char pattern[] = "/tmp/kovra_scene_XXXXXX";
        m_Directory = mkdtemp(pattern);
    }
    void TearDown() override
    {
        if (m_LoadedRoot != nullptr)
            DestroyObjectImmediate(m_LoadedRoot);
        CleanupPersistentManager();
        unlink(m_Path.c_str());
        rmdir(m_Directory.c_str());
    }

    // Writes the scene (path IDs 1..5) and loads it with a fresh persistent manager.
    void WriteAndLoad(const SceneSource& s)
    {
        Object* objects[] = {s.root, s.root->GetTransformPtr(), s.mover, s.child, s.child->GetTransformPtr()};
        s_sceneWritePathIDs.clear();
        for (int i = 0; i < 5; ++i)
            s_sceneWritePathIDs.push_back({objects[i]->GetInstanceID(), i + 1});
        SetPersistentManagerHooks(&s_sceneWriteHooks);
        FixtureFile file;
        const SInt32 classIDs[] = {1, 4, 90017};
        for (int t = 0; t < 3; ++t)
        {
            m_Trees[t] = MakeClassTree(*objects[t]);
            FixtureType type;
            type.classID = classIDs[t];
            type.tree = &m_Trees[t];
            file.types.push_back(type);
        }
        const UInt32 typeOf[] = {0, 1, 2, 0, 1};
        for (int i = 0; i < 5; ++i)
        {
            FixtureObject object;
            object.pathID = i + 1;
            object.typeField = typeOf[i];
            object.data = FixtureObjectBytes(*objects[i], kReadWriteFromSerializedFile);
            file.objects.push_back(object);
        }
        SetPersistentManagerHooks(nullptr);
        DestroyObjectImmediate(s.root);

        const std::vector<UInt8> bytes = WriteSerializedFile(file);
        m_Path = m_Directory + "/scene.serialized";
        FILE* out = std::fopen(m_Path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);

        InitPathNamePersistentManager();
        PersistentManager& manager = GetPersistentManager();
        dynamic_array<SInt32> ids;
        ASSERT_TRUE(manager.LoadFileCompletely(m_Path.c_str(), nullptr, &ids, -1, kLoadFileFresh, nullptr,
                                               kLockNone));
        manager.IntegrateAllThreadedObjects();
        ASSERT_EQ(ids.size(), 5u);
        for (int i = 0; i < 5; ++i)
            m_Loaded[i] = FindLoadedObject(ids[i]);
        m_LoadedRoot = dynamic_cast<GameObject*>(m_Loaded[0]);
    }

    std::string m_Directory, m_Path;
    TypeTree m_Trees[3];
    Object* m_Loaded[5] = {};
    GameObject* m_LoadedRoot = nullptr;
};
} // namespace

TEST_F(SceneLoadingTest, SceneRoundTripsThroughTheVirtualTransferSlots)
{
    WriteAndLoad(BuildSourceScene(true));
    ASSERT_NE(m_LoadedRoot, nullptr);
    GameObject& root = *m_LoadedRoot;
    auto* rootTransform = dynamic_cast<Transform*>(m_Loaded[1]);
    auto* mover = dynamic_cast<SceneTestMover*>(m_Loaded[2]);
    auto* child = dynamic_cast<GameObject*>(m_Loaded[3]);
    auto* childTransform = dynamic_cast<Transform*>(m_Loaded[4]);
    ASSERT_TRUE(rootTransform && mover && child && childTransform);

    EXPECT_STREQ(root.GetName(), "Walker");
    EXPECT_STREQ(child->GetName(), "Hand");
    ASSERT_EQ(root.GetComponentCount(), 2);
    EXPECT_EQ(root.GetComponentPtrAtIndex(0), rootTransform);
    EXPECT_EQ(root.GetComponentPtrAtIndex(1), mover);
    EXPECT_EQ(mover->GetGameObjectPtr(), &root);
    EXPECT_EQ(childTransform->GetGameObjectPtr(), child);

    // The tree comes from the stored links; world poses compose through it.
    EXPECT_EQ(childTransform->GetParent(), rootTransform);
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1);
    EXPECT_EQ(rootTransform->GetChild(0), childTransform);
    EXPECT_FALSE(childTransform->HasPendingHierarchyLinks());
    const Vector3f world = childTransform->GetPosition();
    EXPECT_FLOAT_EQ(world.x, 1.0f);
    EXPECT_FLOAT_EQ(world.y, 7.0f);
    EXPECT_FLOAT_EQ(world.z, 3.0f);

    EXPECT_FLOAT_EQ(mover->m_Speed, 2.5f);
    EXPECT_EQ(static_cast<Transform*>(mover->m_Target), childTransform);
    EXPECT_TRUE(mover->GetEnabled());
    EXPECT_TRUE(child->IsActiveInHierarchy());
}

TEST_F(SceneLoadingTest, ActivityFollowsTheBuiltHierarchy)
{
    // The child is active itself but lies under an inactive root: only the built tree says so.
    WriteAndLoad(BuildSourceScene(false));
    ASSERT_NE(m_LoadedRoot, nullptr);
    auto* child = dynamic_cast<GameObject*>(m_Loaded[3]);
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(m_LoadedRoot->IsActiveInHierarchy());
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
}

TEST(AwakeFromLoadQueueActivity, ModeThreeForgetsCachedActivityBeforeAwakes)
{
    InitializeObjectModelSerialization();
    GameObject* parent = CreateGameObject("Parent");
    GameObject* child = CreateGameObject("Child");
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr(), false);
    // The parent's stored form says inactive; reading it changes the flag and nothing else, as a
    // load does before any hierarchy exists.
    parent->SetActive(false);
    BlockMemoryCacheWriter store(kMemTempAlloc);
    StreamWriteInto(store, *parent);
    parent->SetActive(true);
    ASSERT_TRUE(child->IsActiveInHierarchy()); // cached

    MemoryCacherReadBlocks blocks(store.GetBlocks(), store.GetFileLength(),
                                  BlockMemoryCacheWriter::kBlockSize);
    StreamReadTransfer read(0);
    read.GetCachedReader().InitRead(blocks, 0, store.GetFileLength());
    parent->VirtualTransfer(read);
    EXPECT_EQ(read.GetCachedReader().End(), store.GetFileLength());
    ASSERT_FALSE(parent->IsSelfActive());

    struct Case
    {
        int mode;
        bool childActive;
    };
    // Other modes keep the cache (the stale answer shows the test reaches the cached byte).
    for (const Case& c : {Case{kDidLoadFromDisk, true}, Case{kAwakeFromLoadAfterLoading, false}})
    {
        SCOPED_TRACE(c.mode);
        AwakeFromLoadQueue queue;
        queue.Add(*parent);
        queue.Add(*child);
        queue.AwakeAll(c.mode);
        EXPECT_EQ(child->IsActiveInHierarchy(), c.childActive);
    }
    DestroyObjectImmediate(parent);
}

// The collector walks a hierarchy downwards through the strong links (a game object's components, a
// component's game object, a transform's children), never up through a parent.
TEST_F(SceneLoadingTest, CollectorFollowsComponentsAndChildrenButNotParents)
{
    const SceneSource s = BuildSourceScene(true);
    Transform* rootTransform = s.root->GetTransformPtr();
    Transform* childTransform = s.child->GetTransformPtr();
    const struct
    {
        Object* from;
        std::set<SInt32> expected;
    } cases[] = {
        {s.root,
         {s.root->GetInstanceID(), rootTransform->GetInstanceID(), s.mover->GetInstanceID(),
          s.child->GetInstanceID(), childTransform->GetInstanceID()}},
        {rootTransform,
         {s.root->GetInstanceID(), rootTransform->GetInstanceID(), s.mover->GetInstanceID(),
          s.child->GetInstanceID(), childTransform->GetInstanceID()}},
        {s.child, {s.child->GetInstanceID(), childTransform->GetInstanceID()}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from->GetName());
        IntHashSet collected;
        CollectReferencedInstanceIDs(*c.from, collected);
        EXPECT_EQ(std::set<SInt32>(collected.begin(), collected.end()), c.expected);
    }
    DestroyObjectImmediate(s.root);
}
