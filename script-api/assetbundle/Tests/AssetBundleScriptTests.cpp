// KovraEngine.AssetBundle and its requests on real bundle files: loading now and through a request
// (a missing file or a wrong CRC gives null), loading assets by name and type now and through a
// request, and the refusals (scene bundles, a null type before any engine call, a destroyed bundle,
// a request without its operation).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"
#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "script-api/assetbundle/AssetBundle.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace ke = kovraengine;

namespace
{
aotrun::TypeObject* BundleScriptTest_TypeOf(aotrun::Class* klass)
{
    return aotrun::ClassGetTypeObject(klass);
}

std::vector<std::string> BundleScriptTest_Names(aotrun::ArrayBase* array)
{
    std::vector<std::string> names;
    if (array == nullptr)
        return {"<null array>"};
    for (uint32_t i = 0; i < aotrun::ArrayGetLength(array); ++i)
    {
        auto* object = *static_cast<ke::Object**>(aotrun::ArrayElementAddress(array, sizeof(void*), i));
        names.push_back(object != nullptr ? coretests::Utf8(object->get_name()) : "<null>");
    }
    return names;
}

class ScriptAssetBundle : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallMemoryFileSystem();
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        m_Folder = MakeArchiveTestDirectory("script-bundles");
        BundleFixtureOptions assets;
        const BundleFixture fixture = BuildBundleFixture(assets);
        m_Crc = fixture.payloadCrc;
        WriteWholeFile(Path("assets"), fixture.bytes);
        BundleFixtureOptions scenes;
        scenes.fileName = "CAB-scenes";
        scenes.sceneBundle = true;
        WriteWholeFile(Path("scenes"), BuildBundleFixture(scenes).bytes);
        // Fixtures are built first: they must be written while no persistent manager is installed.
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        CleanupPersistentManager();
        std::filesystem::remove_all(m_Folder);
    }
    std::string Path(const char* name) const { return m_Folder + "/" + name; }
    ke::AssetBundle* LoadAssets()
    {
        return ke::AssetBundle::LoadFromFile(aotrun::Str(Path("assets").c_str()));
    }

    std::string m_Folder;
    UInt32 m_Crc = 0;
};
} // namespace

// The engine finds every class of the module it needs, without a message.
TEST(ScriptAssetBundleModule, TheEngineFindsTheModulesClasses)
{
    ScopedLogCapture capture;
    BuildAssetBundleModuleScriptingClasses();
    const AssetBundleModuleScriptingClasses& table = GetAssetBundleModuleScriptingClasses();
    EXPECT_EQ(table.assetBundleCreateRequest, ke::AssetBundleCreateRequest::StaticClass());
    EXPECT_EQ(table.assetBundleRequest, ke::AssetBundleRequest::StaticClass());
    EXPECT_EQ(table.assetBundleRecompressOperation, ke::AssetBundleRecompressOperation::StaticClass());
    for (const CapturedLogRecord& record : capture.Records())
        ADD_FAILURE() << record.message;
}

// Every way of loading a bundle answers the bundle or null alike; a request that failed is done
// and has no bundle.
TEST_F(ScriptAssetBundle, LoadsNowOrThroughARequestAndAnswersNullForWhatCannotLoad)
{
    struct Case
    {
        const char* what;
        const char* file;
        bool withCrc;
        UInt32 crcDelta; // added to the right CRC
        bool loads;
    };
    const Case cases[] = {
        {"bundle", "assets", false, 0, true},
        {"bundle with its CRC", "assets", true, 0, true},
        {"bundle with a wrong CRC", "assets", true, 1, false},
        {"missing file", "nowhere", false, 0, false},
    };
    for (bool throughRequest : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (throughRequest ? " through a request" : " now"));
            aotrun::String* path = aotrun::Str(Path(c.file).c_str());
            const UInt32 crc = c.withCrc ? m_Crc + c.crcDelta : 0;
            ke::AssetBundle* bundle = nullptr;
            if (throughRequest)
            {
                ke::AssetBundleCreateRequest* request =
                    c.withCrc ? ke::AssetBundle::LoadFromFileAsync_Internal(path, crc, 0)
                              : ke::AssetBundle::LoadFromFileAsync(path);
                ASSERT_NE(request, nullptr);
                EXPECT_EQ(aotrun::ObjectGetClass(request), ke::AssetBundleCreateRequest::StaticClass());
                bundle = request->get_assetBundle();
                EXPECT_TRUE(request->get_isDone());
                EXPECT_EQ(request->get_assetBundle(), bundle); // asking again answers the same
            }
            else
            {
                bundle = c.withCrc ? ke::AssetBundle::LoadFromFile_Internal(path, crc, 0)
                                   : ke::AssetBundle::LoadFromFile(path);
            }
            ASSERT_EQ(ke::Object::IsAlive(bundle), c.loads);
            if (bundle == nullptr)
                continue;
            EXPECT_EQ(aotrun::ObjectGetClass(bundle), ke::AssetBundle::StaticClass());
            bundle->Unload(true);
            EXPECT_FALSE(ke::Object::IsAlive(bundle));
        }
    }
}

// Loading assets now and through a request answer the same, by name and by type; an empty name
// selects every asset.
TEST_F(ScriptAssetBundle, LoadsAssetsByNameAndTypeNowAndThroughARequest)
{
    ke::AssetBundle* bundle = LoadAssets();
    ASSERT_TRUE(ke::Object::IsAlive(bundle));
    struct Case
    {
        const char* name; // null: LoadAllAssetsOfType
        aotrun::Class* type;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, ke::AssetBundle::StaticClass(), {"asset0", "asset1"}},
        {nullptr, ke::Object::StaticClass(), {"asset0", "asset1"}},
        {nullptr, ke::GameObject::StaticClass(), {}},
        {"", ke::AssetBundle::StaticClass(), {"asset0", "asset1"}},
        {"asset1", ke::AssetBundle::StaticClass(), {"asset1"}},
        {"assets/asset0.asset", ke::Object::StaticClass(), {"asset0"}},
        {"assets/none.asset", ke::Object::StaticClass(), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(all)") + " as " +
                     aotrun::ClassGetName(c.type));
        aotrun::TypeObject* type = BundleScriptTest_TypeOf(c.type);
        ke::AssetBundleRequest* request =
            c.name == nullptr ? bundle->LoadAllAssetsOfTypeAsync(type)
                              : bundle->LoadAssetWithSubAssetsAsync_Internal(aotrun::Str(c.name), type);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(aotrun::ObjectGetClass(request), ke::AssetBundleRequest::StaticClass());
        EXPECT_EQ(BundleScriptTest_Names(request->get_allAssets()), c.expected);
        EXPECT_TRUE(request->get_isDone());
        aotrun::ArrayBase* now = c.name == nullptr
                                     ? bundle->LoadAllAssetsOfType(type)
                                     : bundle->LoadAssetWithSubAssets_Internal(aotrun::Str(c.name), type);
        EXPECT_EQ(BundleScriptTest_Names(now), c.expected);
    }
    bundle->Unload(true);
}

TEST_F(ScriptAssetBundle, RefusalsOfSceneBundlesNullTypesAndGoneObjects)
{
    ke::AssetBundle* assets = LoadAssets();
    ke::AssetBundle* scenes = ke::AssetBundle::LoadFromFile(aotrun::Str(Path("scenes").c_str()));
    ASSERT_TRUE(ke::Object::IsAlive(assets));
    ASSERT_TRUE(ke::Object::IsAlive(scenes));
    aotrun::TypeObject* objectType = BundleScriptTest_TypeOf(ke::Object::StaticClass());
    ke::AssetBundleRequest* orphan = aotrun::New<ke::AssetBundleRequest>(); // no engine operation

    enum class Raises
    {
        InvalidOperation,
        ScriptNullReference, // the script side's own message
        EngineNullReference, // the engine's empty message for a destroyed receiver
        MissingOperation,
    };
    struct Case
    {
        const char* what;
        std::function<void()> call;
        Raises raises;
    };
    const std::vector<Case> cases = {
        {"assets of a scene bundle", [&] { scenes->LoadAllAssetsOfType(objectType); },
         Raises::InvalidOperation},
        {"asset request on a scene bundle", [&] { scenes->LoadAllAssetsOfTypeAsync(objectType); },
         Raises::InvalidOperation},
        {"null type", [&] { assets->LoadAllAssetsOfType(nullptr); }, Raises::ScriptNullReference},
        {"null type in a request", [&] { assets->LoadAllAssetsOfTypeAsync(nullptr); },
         Raises::ScriptNullReference},
        {"request without its operation", [&] { orphan->get_allAssets(); }, Raises::MissingOperation},
        {"unload", [&] { assets->Unload(false); }, Raises::EngineNullReference}, // run after the first unload
        {"assets of an unloaded bundle", [&] { assets->LoadAllAssetsOfType(objectType); },
         Raises::EngineNullReference},
    };
    // Unloaded first: a null type raises on the script side before the engine sees the gone bundle.
    assets->Unload(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        aotrun::Exception* raised = coretests::Raised(c.call);
        ASSERT_NE(raised, nullptr);
        switch (c.raises)
        {
        case Raises::InvalidOperation:
            EXPECT_TRUE(coretests::IsA<aotrun::InvalidOperationException>(raised))
                << coretests::MessageOf(raised);
            EXPECT_EQ(coretests::MessageOf(raised), kAssetBundleStreamedSceneMessage);
            break;
        case Raises::ScriptNullReference:
            EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised));
            EXPECT_EQ(coretests::MessageOf(raised), "The type of the assets to load is null.");
            break;
        case Raises::EngineNullReference:
            EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(raised))
                << coretests::MessageOf(raised);
            EXPECT_NE(coretests::MessageOf(raised), "The type of the assets to load is null.");
            break;
        case Raises::MissingOperation:
            ASSERT_TRUE(coretests::IsA<aotrun::ArgumentNullException>(raised))
                << coretests::MessageOf(raised);
            EXPECT_EQ(coretests::Utf8(static_cast<aotrun::ArgumentException*>(raised)->m_ParamName),
                      "_kovra_self");
            break;
        }
    }
    scenes->Unload(true);
}
