// The resource manager: path look-ups that ignore case and separators, several assets under one
// path, game objects answering for a component class, dependency preloading (scripts first, cycles
// walked once per pass) over assets read from a file, and the serialized form's orders after a read.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Resources/Tests/SceneManagerTestSupport.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

// An asset that logs its name when it is read and awoken.
class ResourceManagerTests_Asset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(ResourceManagerTests_Asset, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ResourceManagerTests_Asset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeWithMode(int mode) override
    {
        if (mode == kAwakeFromLoadAfterLoading)
            Log().push_back(GetName());
    }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_log;
        return s_log;
    }
};

// The script asset class as the dependency walk recognises it: by its class ID.
class ResourceManagerTests_Script : public ResourceManagerTests_Asset
{
    KOVRA_DECLARE_OBJECT(ResourceManagerTests_Script, ResourceManagerTests_Asset)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ResourceManagerTests_Script(MemLabelId label, ObjectCreationMode mode) : ResourceManagerTests_Asset(label, mode) {}
};

KOVRA_IMPLEMENT_OBJECT(ResourceManagerTests_Asset, 9421);
KOVRA_IMPLEMENT_OBJECT_IN(ResourceManagerTests_Script, ScriptAsset, "", "Core", 115);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ResourceManagerTests_Asset)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(ResourceManagerTests_Script)

namespace
{
struct ResourceManagerTests_Registrar
{
    ResourceManagerTests_Registrar()
    {
        RegisterNativeType(ResourceManagerTests_Asset::s_Type);
        RegisterNativeType(ResourceManagerTests_Script::s_Type);
    }
};
ResourceManagerTests_Registrar s_resourceManagerTestsRegistrar;

template <class T>
T* ResourceManagerTests_Make(const char* name)
{
    T* object = CreateObjectFromCode<T>();
    object->SetName(name);
    return object;
}

// The stored layout of the manager, written in whatever order a test gives.
struct ResourceManagerTests_Layout
{
    dynamic_array<ResourceManagerEntry> m_Container;
    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    }
};
} // namespace

TEST(ResourceManager, PathsIgnoreCaseAndSeparatorsAndKeepTheirOrder)
{
    ResourceManager* manager = CreateObjectFromCode<ResourceManager>();
    auto* grassA = ResourceManagerTests_Make<ResourceManagerTests_Asset>("grassA");
    auto* grassScript = ResourceManagerTests_Make<ResourceManagerTests_Script>("grassScript");
    auto* grassB = ResourceManagerTests_Make<ResourceManagerTests_Asset>("grassB");
    auto* rock = ResourceManagerTests_Make<ResourceManagerTests_Asset>("rock");
    manager->AddResource("Textures/Grass", grassScript);
    manager->AddResource("textures\\grass", grassA);
    manager->AddResource("Rocks/Rock", rock);
    manager->AddResource("TEXTURES/GRASS", grassB);

    const ResourceManager::Range range = manager->FindResourcesOfPath("Textures/GRASS");
    ASSERT_EQ(range.end - range.begin, 3);
    EXPECT_EQ(range.begin[0].second.GetInstanceID(), grassScript->GetInstanceID());
    EXPECT_EQ(range.begin[1].second.GetInstanceID(), grassA->GetInstanceID());
    EXPECT_EQ(range.begin[2].second.GetInstanceID(), grassB->GetInstanceID());
    EXPECT_STREQ(range.begin[0].first.c_str(), "textures/grass");

    struct Case
    {
        const char* path;
        const TypeDescriptor* type;
        Object* expected;
    };
    const Case cases[] = {
        {"Textures\\Grass", &ResourceManagerTests_Asset::s_Type, grassScript}, // first in order whose class fits
        {"textures/grass", &ResourceManagerTests_Script::s_Type, grassScript},
        {"rocks/ROCK", &ResourceManagerTests_Script::s_Type, nullptr},
        {"Rocks/Rock", &NamedObject::s_Type, rock},
        {"Rocks", &NamedObject::s_Type, nullptr},
        {"", &NamedObject::s_Type, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(manager->LoadResource(c.path, AcceptResourceOfNativeType, const_cast<TypeDescriptor*>(c.type)),
                  c.expected);
    }
    // An asset that is gone is passed over.
    DestroySingleObject(grassScript);
    EXPECT_EQ(manager->LoadResource("textures/grass", AcceptResourceOfNativeType, &ResourceManagerTests_Asset::s_Type),
              grassA);
    for (Object* o : {static_cast<Object*>(grassA), static_cast<Object*>(grassB), static_cast<Object*>(rock),
                      static_cast<Object*>(manager)})
        DestroySingleObject(o);
}

TEST(ResourceManager, GameObjectsAnswerForTheirComponents)
{
    ResourceManager* manager = CreateObjectFromCode<ResourceManager>();
    GameObject* prefab = CreateGameObject("Prefab");
    SceneTestProbe* probe = AddComponent<SceneTestProbe>(*prefab);
    manager->AddResource("Prefabs/Enemy", prefab);
    EXPECT_EQ(manager->LoadResource("prefabs/enemy", AcceptResourceOfNativeType, &SceneTestProbe::s_Type), probe);
    EXPECT_EQ(manager->LoadResource("prefabs/enemy", AcceptResourceOfNativeType, &GameObject::s_Type), prefab);
    EXPECT_EQ(manager->LoadResource("prefabs/enemy", AcceptResourceOfNativeType, &SceneTestActivationCounter::s_Type),
              nullptr);
    EXPECT_TRUE(manager->SkipReferenceTracing()); // listing an asset keeps nothing alive
    DestroyObjectImmediate(prefab);
    DestroySingleObject(manager);
}

TEST(ResourceManager, ReadingRestoresTheLookUpOrders)
{
    ResourceManagerTests_Layout stored;
    const char* keys[] = {"b", "a", "b", "c"};
    for (int i = 0; i < 4; ++i)
    {
        ResourceManagerEntry entry;
        entry.first = keys[i];
        entry.second = PPtr<Object>(100 + i);
        stored.m_Container.push_back(entry);
    }
    for (SInt32 id : {40, -6, 12})
    {
        ResourceManager_Dependency dependency;
        dependency.m_Object = PPtr<Object>(id);
        dependency.m_Dependencies.push_back(PPtr<Object>(id + 1));
        stored.m_DependentAssets.push_back(dependency);
    }
    // The manager's stored form is its manager part (nothing) followed by the two tables.
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(stored);
    ResourceManager* manager = CreateObjectFromCode<ResourceManager>();
    manager->AddResource("stale", nullptr); // a read replaces what was there
    EXPECT_EQ(StreamReadValue(*manager, bytes), bytes.size());

    std::vector<std::string> keysRead;
    std::vector<SInt32> idsRead;
    for (const ResourceManagerEntry& entry : manager->GetContainer())
    {
        keysRead.push_back(entry.first.c_str());
        idsRead.push_back(entry.second.GetInstanceID());
    }
    EXPECT_EQ(keysRead, (std::vector<std::string>{"a", "b", "b", "c"}));
    EXPECT_EQ(idsRead, (std::vector<SInt32>{101, 100, 102, 103})); // equal keys keep their stored order
    std::vector<SInt32> dependencyOrder;
    for (const ResourceManager_Dependency& dependency : manager->GetDependentAssets())
        dependencyOrder.push_back(dependency.m_Object.GetInstanceID());
    EXPECT_EQ(dependencyOrder, (std::vector<SInt32>{-6, 12, 40}));
    DestroySingleObject(manager);
}

TEST(ResourceManager, DependenciesLoadScriptsFirstAndCyclesOnce)
{
    InitializeObjectModelSerialization();
    char pattern[] = "/tmp/kovra_resources_XXXXXX";
    const std::string directory = mkdtemp(pattern);
    auto* a = ResourceManagerTests_Make<ResourceManagerTests_Asset>("A");
    auto* b = ResourceManagerTests_Make<ResourceManagerTests_Asset>("B");
    auto* script = ResourceManagerTests_Make<ResourceManagerTests_Script>("S");
    ASSERT_TRUE(WriteLiveObjectFiles(directory, {{"resources.assets", {{1, a}, {2, b}, {3, script}}}}));
    for (Object* o : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(script)})
        DestroySingleObject(o);

    InitPathNamePersistentManager();
    PersistentManager& persistent = GetPersistentManager();
    persistent.SetPathRemap("resources.assets", (directory + "/resources.assets").c_str());
    const SInt32 idA = persistent.GetInstanceIDFromPathAndFileID("resources.assets", 1);
    const SInt32 idB = persistent.GetInstanceIDFromPathAndFileID("resources.assets", 2);
    const SInt32 idS = persistent.GetInstanceIDFromPathAndFileID("resources.assets", 3);
    ResourceManager* manager = CreateObjectFromCode<ResourceManager>();
    manager->SetDependencies(idA, {PPtr<Object>(idB), PPtr<Object>(idS)});
    manager->SetDependencies(idB, {PPtr<Object>(idA)}); // a cycle back to A

    ResourceManagerTests_Asset::Log().clear();
    manager->PreloadDependencies(idA);
    // The script, listed second, is read in the first pass; A itself is not a dependency of A's and
    // is read only once the cycle through B reaches it.
    EXPECT_EQ(ResourceManagerTests_Asset::Log(), (std::vector<std::string>{"S", "B", "A"}));
    ResourceManagerTests_Asset::Log().clear();
    manager->PreloadDependencies(idS); // nothing recorded for it: nothing happens
    EXPECT_TRUE(ResourceManagerTests_Asset::Log().empty());

    DestroySingleObject(manager);
    for (SInt32 id : {idA, idB, idS})
        DestroySingleObject(Object::IDToPointer(id));
    CleanupPersistentManager();
    unlink((directory + "/resources.assets").c_str());
    rmdir(directory.c_str());
}
