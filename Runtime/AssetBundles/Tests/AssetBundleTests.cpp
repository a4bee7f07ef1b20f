// The bundle object: its serialized form (current and older layouts), the path-flag rule, name
// look-ups through the three indexes, preload ranges and scene queries.
#include <gtest/gtest.h>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"

namespace
{
struct BundleObjectDeleter
{
    void operator()(AssetBundle* bundle) const { DestroyObjectImmediate(bundle); }
};
typedef std::unique_ptr<AssetBundle, BundleObjectDeleter> BundlePtr;

BundlePtr AssetBundleTest_New()
{
    return BundlePtr(CreateObjectFromCode<AssetBundle>());
}

AssetInfo AssetBundleTest_Info(SInt32 instanceID, SInt32 preloadIndex = 0, SInt32 preloadSize = 0)
{
    AssetInfo info;
    info.preloadIndex = preloadIndex;
    info.preloadSize = preloadSize;
    info.asset.SetInstanceID(instanceID);
    return info;
}

// Keys are stored as the build tool writes them: lower case.
BundlePtr AssetBundleTest_Filled(SInt32 pathFlags, bool explicitLayout)
{
    BundlePtr bundle = AssetBundleTest_New();
    bundle->SetPathFlags(pathFlags);
    bundle->SetExplicitDataLayout(explicitLayout);
    for (SInt32 id = 100; id < 106; ++id)
        bundle->GetPreloadTable().push_back(PPtr<Object>(id));
    bundle->GetContainer().push_back({"assets/x/foo.png", AssetBundleTest_Info(10, 0, 2)});
    bundle->GetContainer().push_back({"assets/bar.prefab", AssetBundleTest_Info(11, 2, 3)});
    bundle->GetContainer().push_back({"assets/dup", AssetBundleTest_Info(12, 5, 1)});
    bundle->GetContainer().push_back({"assets/dup", AssetBundleTest_Info(13, 0, 0)});
    bundle->GetContainer().push_back({"assets/again.png", AssetBundleTest_Info(10, 0, 0)});
    bundle->SetMainAsset(AssetBundleTest_Info(11, 2, 3));
    bundle->SetAssetBundleName("level-one");
    bundle->AddDependency("shared");
    bundle->GetSceneHashes().push_back({"assets/scenes/a.scene", core::string("BuildPlayer-a")});
    bundle->BuildLookupTables();
    return bundle;
}

std::vector<SInt32> AssetBundleTest_Assets(AssetBundleRange range)
{
    std::vector<SInt32> ids;
    for (const AssetBundleEntry* e = range.begin; e != range.end; ++e)
        ids.push_back(e->second.asset.GetInstanceID());
    return ids;
}

// The first stored layout: bare references in the container and as the main asset.
struct AssetBundleFirstLayout
{
    core::string m_Name;
    dynamic_array<PPtr<Object>> m_PreloadTable{kMemDefault};
    AssetBundleMap<PPtr<Object>> m_Container{kMemDefault};
    PPtr<Object> m_MainAsset;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.SetVersion(1);
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Align();
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
    }
};

// The second stored layout: the current one without the compatibility number.
struct AssetBundleSecondLayout
{
    core::string m_Name;
    dynamic_array<PPtr<Object>> m_PreloadTable{kMemDefault};
    AssetBundleMap<AssetInfo> m_Container{kMemDefault};
    AssetInfo m_MainAsset;
    core::string m_AssetBundleName;
    dynamic_array<core::string> m_Dependencies{kMemDefault};
    bool m_IsStreamedSceneAssetBundle = true;
    SInt32 m_ExplicitDataLayout = 1;
    SInt32 m_PathFlags = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.SetVersion(2);
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Align();
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        transfer.Align();
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Align();
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
        transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
        transfer.Transfer(m_PathFlags, "m_PathFlags");
    }
};

template <class Layout>
void AssetBundleTest_SafeReadFrom(Layout& layout, AssetBundle& bundle)
{
    TypeTree stored(kMemTypeTree);
    GenerateTypeTreeForValue(layout, stored, 0, "AssetBundle");
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(layout);
    SafeReadValue(bundle, stored, bytes, "AssetBundle");
}
} // namespace

TEST(AssetBundle, ConstructionHidesTheObjectAndSetsDefaults)
{
    BundlePtr bundle = AssetBundleTest_New();
    EXPECT_EQ(bundle->GetHideFlags(), 61u);
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 1u);
    EXPECT_EQ(bundle->GetPathFlags(), 7);
    EXPECT_EQ(AssetBundle::s_Type.persistentTypeID, 142);
}

TEST(AssetBundle, StreamWriteThenReadKeepsEveryFieldAndRebuildsTheIndexes)
{
    BundlePtr written = AssetBundleTest_Filled(7, false);
    written->SetStreamedSceneAssetBundle(true);
    written->SetRuntimeCompatibility(1);
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(*written);

    BundlePtr read = AssetBundleTest_New();
    EXPECT_EQ(StreamReadValue(*read, bytes), bytes.size());
    EXPECT_EQ(read->GetRuntimeCompatibility(), 1u);
    EXPECT_STREQ(read->GetAssetBundleName().c_str(), "level-one");
    ASSERT_EQ(read->GetDependencies().size(), 1u);
    EXPECT_STREQ(read->GetDependencies()[0].c_str(), "shared");
    EXPECT_TRUE(read->IsStreamedSceneAssetBundle());
    EXPECT_EQ(read->GetMainAsset().asset.GetInstanceID(), 11);
    EXPECT_EQ(read->GetMainAsset().preloadSize, 3);
    EXPECT_EQ(AssetBundleTest_Assets(read->FindAssetsByPath("Foo")), std::vector<SInt32>{10});
    core::string file;
    EXPECT_TRUE(read->GetSceneFileName("assets/scenes/a.scene", &file));
    EXPECT_STREQ(file.c_str(), "BuildPlayer-a");
    EXPECT_FALSE(read->GetSceneFileName("assets/scenes/b.scene", &file));

    // The type tree of the running layout reads the same bytes back through the safe reader.
    TypeTree tree(kMemTypeTree);
    GenerateTypeTreeForValue(*written, tree, 0, "AssetBundle");
    BundlePtr safe = AssetBundleTest_New();
    SafeReadValue(*safe, tree, bytes, "AssetBundle");
    EXPECT_EQ(AssetBundleTest_Assets(safe->GetAllAssets()), AssetBundleTest_Assets(read->GetAllAssets()));
    EXPECT_EQ(safe->GetRuntimeCompatibility(), 1u);
}

TEST(AssetBundle, OlderLayoutsReadByName)
{
    AssetBundleFirstLayout first;
    first.m_PreloadTable.push_back(PPtr<Object>(100));
    first.m_Container.push_back({"assets/a.png", PPtr<Object>(21)});
    first.m_Container.push_back({"assets/b.png", PPtr<Object>(22)});
    first.m_MainAsset.SetInstanceID(22);
    BundlePtr fromFirst = AssetBundleTest_New();
    fromFirst->SetPathFlags(0);
    AssetBundleTest_SafeReadFrom(first, *fromFirst);
    EXPECT_EQ(AssetBundleTest_Assets(fromFirst->GetAllAssets()), (std::vector<SInt32>{21, 22}));
    for (const AssetBundleEntry* e = fromFirst->GetAllAssets().begin; e != fromFirst->GetAllAssets().end; ++e)
        EXPECT_EQ(e->second.preloadSize, 0);
    EXPECT_EQ(fromFirst->GetMainAsset().asset.GetInstanceID(), 22);
    EXPECT_EQ(fromFirst->GetRuntimeCompatibility(), 0u); // fails the compatibility check later
    EXPECT_EQ(fromFirst->GetPathFlags(), 7);

    AssetBundleSecondLayout second;
    second.m_Container.push_back({"assets/c.png", AssetBundleTest_Info(31)});
    second.m_AssetBundleName = "old";
    BundlePtr fromSecond = AssetBundleTest_New();
    AssetBundleTest_SafeReadFrom(second, *fromSecond);
    EXPECT_EQ(fromSecond->GetRuntimeCompatibility(), 0u);
    EXPECT_STREQ(fromSecond->GetAssetBundleName().c_str(), "old");
    EXPECT_TRUE(fromSecond->IsStreamedSceneAssetBundle());
    EXPECT_EQ(fromSecond->GetPathFlags(), 0); // explicit layout, no name look-ups: case-sensitive
}

TEST(AssetBundle, PathFlagsRuleAfterEveryRead)
{
    struct Case
    {
        SInt32 stored;
        bool explicitLayout;
        SInt32 expected;
    } const cases[] = {{0, false, 4}, {1, true, 5}, {0, true, 0}, {2, true, 6}, {4, true, 4}, {7, false, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stored << " explicit " << c.explicitLayout);
        BundlePtr written = AssetBundleTest_New();
        written->SetPathFlags(c.stored);
        written->SetExplicitDataLayout(c.explicitLayout);
        written->BuildLookupTables();
        // Writing applies the rule to the writer too, so the stored value is the raw one here.
        AssetBundleSecondLayout stored;
        stored.m_PathFlags = c.stored;
        stored.m_ExplicitDataLayout = c.explicitLayout ? 1 : 0;
        BundlePtr read = AssetBundleTest_New();
        AssetBundleTest_SafeReadFrom(stored, *read);
        EXPECT_EQ(read->GetPathFlags(), c.expected);
    }
}

TEST(AssetBundle, NameLookupsFollowThePathFlags)
{
    struct Case
    {
        SInt32 flags;
        bool explicitLayout;
        const char* request;
        std::vector<SInt32> expected;
    } const cases[] = {
        {7, true, "assets/x/foo.png", {10}},
        {7, true, "Assets/X/Foo.PNG", {10}},
        {7, true, "Assets\\x\\foo.png", {10}},
        {7, true, "Foo", {10}},
        {7, true, "x/Foo", {}},         // a request with a folder is never shortened
        {7, true, "foo.png", {10}}, // the short names miss, the file names find it
        {6, true, "foo.png", {10}},
        {6, true, "foo", {}},
        {0, true, "Assets/X/Foo.PNG", {}}, // case-sensitive without bit 2
        {0, true, "assets/x/foo.png", {10}},
        {7, true, "assets/dup", {12, 13}}, // equal keys in stored order
        {7, true, "", {}},
        {7, true, "assets/missing", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flags << " '" << c.request << "'");
        BundlePtr bundle = AssetBundleTest_Filled(c.flags, c.explicitLayout);
        EXPECT_EQ(AssetBundleTest_Assets(bundle->FindAssetsByPath(c.request)), c.expected);
    }
}

TEST(AssetBundle, PreloadRangesOfAssets)
{
    BundlePtr bundle = AssetBundleTest_Filled(7, true);
    dynamic_array<SInt32> list(kMemTempAlloc);
    EXPECT_TRUE(bundle->AppendPreloadObjectsOfAsset(11, list));
    EXPECT_EQ(std::vector<SInt32>(list.begin(), list.end()), (std::vector<SInt32>{102, 103, 104}));
    list.clear();
    // The asset-info index keeps the first entry, in key order, naming an asset: asset 10 is named
    // by "assets/again.png" (empty range) before "assets/x/foo.png" (range 0, 2).
    EXPECT_TRUE(bundle->AppendPreloadObjectsOfAsset(10, list));
    EXPECT_TRUE(list.empty());
    list.clear();
    EXPECT_TRUE(bundle->AppendPreloadObjectsOfAsset(13, list)); // an asset with an empty range
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(bundle->AppendPreloadObjectsOfAsset(104, list)); // only inside a preload range
    struct Case
    {
        SInt32 start, count;
        size_t expected;
    } const ranges[] = {{0, 0, 0}, {0, -3, 0}, {4, 2, 2}, {4, 10, 2}, {-1, 2, 0}, {6, 1, 0}};
    for (const auto& r : ranges)
    {
        SCOPED_TRACE(testing::Message() << r.start << "+" << r.count);
        dynamic_array<SInt32> out(kMemTempAlloc);
        bundle->AppendPreloadRange(r.start, r.count, out);
        EXPECT_EQ(out.size(), r.expected);
    }
}

TEST(AssetBundle, ScenePathsOnlyForSceneBundles)
{
    BundlePtr bundle = AssetBundleTest_Filled(7, true);
    dynamic_array<core::string> paths(kMemTempAlloc);
    bundle->GetScenePaths(paths);
    EXPECT_TRUE(paths.empty());
    bundle->SetStreamedSceneAssetBundle(true);
    bundle->GetScenePaths(paths);
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_STREQ(paths[0].c_str(), "assets/again.png"); // container order: byte-wise by key
}

namespace
{
class AssetBundleTest_RemapRecorder : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override
    {
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<SInt32> seen;
};
} // namespace

TEST(AssetBundle, RemapVisitsPreloadTableThenContainerThenMainAssetAndRebuildsIndexes)
{
    BundlePtr bundle = AssetBundleTest_Filled(7, true);
    AssetBundleTest_RemapRecorder recorder;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&recorder);
    bundle->VirtualTransfer(transfer);
    // Container in key order: again.png, bar.prefab, dup, dup, x/foo.png.
    EXPECT_EQ(recorder.seen, (std::vector<SInt32>{100, 101, 102, 103, 104, 105, 10, 11, 12, 13, 10, 11}));
    dynamic_array<SInt32> list(kMemTempAlloc);
    EXPECT_TRUE(bundle->AppendPreloadObjectsOfAsset(1011, list)); // the index follows the new IDs
    EXPECT_EQ(std::vector<SInt32>(list.begin(), list.end()), (std::vector<SInt32>{1102, 1103, 1104}));
    EXPECT_FALSE(bundle->AppendPreloadObjectsOfAsset(11, list));
}

TEST(AssetBundle, AnyNonZeroSceneFlagByteReadsAsTrue)
{
    BundlePtr plain = AssetBundleTest_Filled(7, false);
    BundlePtr scenes = AssetBundleTest_Filled(7, false);
    scenes->SetStreamedSceneAssetBundle(true);
    dynamic_array<UInt8> bytes = StreamWriteToBytes(*plain);
    const dynamic_array<UInt8> sceneBytes = StreamWriteToBytes(*scenes);
    ASSERT_EQ(bytes.size(), sceneBytes.size());
    size_t flag = bytes.size();
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != sceneBytes[i])
            flag = i;
    ASSERT_LT(flag, bytes.size());
    TypeTree tree(kMemTypeTree);
    GenerateTypeTreeForValue(*plain, tree, 0, "AssetBundle");
    for (UInt8 stored : {UInt8(4), UInt8(0x80), UInt8(0xFF)})
    {
        SCOPED_TRACE(int(stored));
        bytes[flag] = stored;
        BundlePtr read = AssetBundleTest_New();
        EXPECT_EQ(StreamReadValue(*read, bytes), bytes.size());
        EXPECT_EQ(int(read->IsStreamedSceneAssetBundle()), 1);
        BundlePtr safe = AssetBundleTest_New();
        SafeReadValue(*safe, tree, bytes, "AssetBundle");
        EXPECT_EQ(int(safe->IsStreamedSceneAssetBundle()), 1);
    }
}
