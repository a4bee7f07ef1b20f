// The built-in resource table: its order, the names allowed before registration, look-ups by exact
// class read from a built-in resource file written by the fixture writer, and unloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unistd.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/BuiltinResources.h"
#include "Runtime/Resources/Tests/SceneManagerTestSupport.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

// Stand-ins of the graphics classes under their names and class IDs.
#define BUILTIN_TESTS_CLASS(Identifier, Base)                                                                \
    class BuiltinTests_##Identifier : public Base                                                            \
    {                                                                                                        \
        KOVRA_DECLARE_OBJECT(BuiltinTests_##Identifier, Base)                                                \
        KOVRA_DECLARE_OBJECT_TRANSFERS()                                                                     \
    public:                                                                                                  \
        BuiltinTests_##Identifier(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}         \
        template <class TransferFunction>                                                                    \
        void Transfer(TransferFunction& transfer)                                                            \
        {                                                                                                    \
            Super::Transfer(transfer);                                                                       \
        }                                                                                                    \
    };
BUILTIN_TESTS_CLASS(Texture, NamedObject)
BUILTIN_TESTS_CLASS(Texture2D, BuiltinTests_Texture)
BUILTIN_TESTS_CLASS(Font, NamedObject)
BUILTIN_TESTS_CLASS(Material, NamedObject)
BUILTIN_TESTS_CLASS(Sprite, NamedObject)
#undef BUILTIN_TESTS_CLASS

KOVRA_IMPLEMENT_OBJECT_IN(BuiltinTests_Texture, Texture, "", "Core", 27);
KOVRA_IMPLEMENT_OBJECT_IN(BuiltinTests_Texture2D, Texture2D, "", "Core", 28);
KOVRA_IMPLEMENT_OBJECT_IN(BuiltinTests_Font, Font, "", "Core", 128);
KOVRA_IMPLEMENT_OBJECT_IN(BuiltinTests_Material, Material, "", "Core", 21);
KOVRA_IMPLEMENT_OBJECT_IN(BuiltinTests_Sprite, Sprite, "", "Core", 213);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(BuiltinTests_Texture)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(BuiltinTests_Texture2D)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(BuiltinTests_Font)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(BuiltinTests_Material)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(BuiltinTests_Sprite)

namespace
{
struct BuiltinTests_Registrar
{
    BuiltinTests_Registrar()
    {
        for (TypeDescriptor* type : {&BuiltinTests_Texture::s_Type, &BuiltinTests_Texture2D::s_Type,
                                     &BuiltinTests_Font::s_Type, &BuiltinTests_Material::s_Type,
                                     &BuiltinTests_Sprite::s_Type})
            RegisterNativeType(*type);
    }
};
BuiltinTests_Registrar s_builtinTestsRegistrar;
} // namespace

class BuiltinResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelSerialization();
        char pattern[] = "/tmp/kovra_builtin_XXXXXX";
        m_Directory = mkdtemp(pattern);
        // The default font's three objects and the splash image, under their file IDs.
        std::vector<std::pair<SInt64, Object*>> objects;
        const struct
        {
            SInt64 fileID;
            const TypeDescriptor* type;
            const char* name;
        } made[] = {{10100, &BuiltinTests_Material::s_Type, "Font Material"},
                    {10102, &BuiltinTests_Font::s_Type, "Arial"},
                    {10103, &BuiltinTests_Texture2D::s_Type, "Font Texture"},
                    {10403, &BuiltinTests_Texture2D::s_Type, "Splash"},
                    {10404, &BuiltinTests_Sprite::s_Type, "Splash"},
                    {10001, &BuiltinTests_Texture2D::s_Type, "Soft"}};
        for (const auto& m : made)
        {
            Object* object = Object::CreateInstanceOfType(m.type, kMemBaseObject);
            object->SetName(m.name);
            objects.push_back({m.fileID, object});
        }
        ASSERT_TRUE(WriteLiveObjectFiles(m_Directory, {{"builtin", objects}}));
        for (const auto& entry : objects)
            DestroySingleObject(entry.second);
        InitPathNamePersistentManager();
        GetPersistentManager().SetPathRemap(BuiltinResourceManager::GetResourcePath(), (m_Directory + "/builtin").c_str());
        CreateBuiltinResourceManager();
    }
    void TearDown() override
    {
        GetBuiltinResourceManager().UnloadAllResources();
        DestroyBuiltinResourceManager();
        CleanupPersistentManager();
        unlink((m_Directory + "/builtin").c_str());
        rmdir(m_Directory.c_str());
    }
    std::string m_Directory;
};

TEST_F(BuiltinResourcesTest, TableIsSortedByNameThenClass)
{
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    InitializeBuiltinResources();
    const dynamic_array<BuiltinResourceManager::Entry>& entries = builtins.GetEntries();
    EXPECT_EQ(entries.size(), 62u); // 36 single rows and 26 GUI skin textures
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), BuiltinResourceManager::EntryLess));
    std::set<SInt32> ids;
    for (const BuiltinResourceManager::Entry& entry : entries)
        ids.insert(entry.instanceID);
    EXPECT_EQ(ids.size(), entries.size());
    EXPECT_EQ(Object::IDToPointer(builtins.FindResourceInstanceID(&BuiltinTests_Font::s_Type, "Arial.ttf")),
              nullptr); // registering reads nothing

    // Same name: no class first, then by class ID; names compare byte-wise.
    const BuiltinResourceManager::Entry font{"Arial.ttf", &BuiltinTests_Font::s_Type, 0, 0};
    const BuiltinResourceManager::Entry material{"Arial.ttf", &BuiltinTests_Material::s_Type, 0, 0};
    const BuiltinResourceManager::Entry none{"Arial.ttf", nullptr, 0, 0};
    const BuiltinResourceManager::Entry upper{"Zebra", nullptr, 0, 0};
    const BuiltinResourceManager::Entry lower{"apple", nullptr, 0, 0};
    EXPECT_TRUE(BuiltinResourceManager::EntryLess(material, font));
    EXPECT_FALSE(BuiltinResourceManager::EntryLess(font, material));
    EXPECT_TRUE(BuiltinResourceManager::EntryLess(none, material));
    EXPECT_FALSE(BuiltinResourceManager::EntryLess(material, none));
    EXPECT_FALSE(BuiltinResourceManager::EntryLess(none, none));
    EXPECT_TRUE(BuiltinResourceManager::EntryLess(upper, lower));
}

TEST_F(BuiltinResourcesTest, OnlyTwoNamesMayBeAskedForBeforeRegistration)
{
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    ScopedLogCapture capture;
    EXPECT_EQ(builtins.GetResource(&BuiltinTests_Texture2D::s_Type, "Sphere.fbx"), nullptr);
    EXPECT_EQ(capture.Count(), 0u);
    // Asked for, but the table is still empty.
    EXPECT_EQ(builtins.GetResource(&BuiltinTests_Texture2D::s_Type, "Soft.psd"), nullptr);
    EXPECT_TRUE(capture.Contains("The resource Soft.psd could not be loaded from the resource file!"));
    capture.Clear();
    InitializeBuiltinResources();
    Object* soft = builtins.GetResource(&BuiltinTests_Texture2D::s_Type, "Soft.psd");
    ASSERT_NE(soft, nullptr);
    EXPECT_STREQ(soft->GetName(), "Soft");
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(BuiltinResourcesTest, LookUpsNeedTheExactClass)
{
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    InitializeBuiltinResources();
    Object* font = builtins.GetResource(&BuiltinTests_Font::s_Type, "Arial.ttf");
    Object* material = builtins.GetResource(&BuiltinTests_Material::s_Type, "Arial.ttf");
    Object* texture = builtins.GetResource(&BuiltinTests_Texture2D::s_Type, "Arial.ttf");
    ASSERT_TRUE(font != nullptr && material != nullptr && texture != nullptr);
    EXPECT_STREQ(font->GetName(), "Arial");
    EXPECT_STREQ(material->GetName(), "Font Material");
    EXPECT_STREQ(texture->GetName(), "Font Texture");
    EXPECT_EQ(builtins.GetResource(&BuiltinTests_Font::s_Type, "Arial.ttf"), font); // read once

    struct Case
    {
        const TypeDescriptor* type;
        const char* name;
    };
    const Case failures[] = {
        {&BuiltinTests_Texture::s_Type, "Arial.ttf"}, // a base class finds no entry
        {&BuiltinTests_Texture2D::s_Type, "Cube.fbx"},  // listed under another class
        {&BuiltinTests_Texture2D::s_Type, "arial.ttf"}, // names are case-sensitive
        {&BuiltinTests_Texture2D::s_Type, "EscToExit_back.png"}, // listed, but not in the file
        {&BuiltinTests_Texture2D::s_Type, "Default-Material.mat"}, // allowed early, listed nowhere
    };
    for (const Case& c : failures)
    {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        EXPECT_EQ(builtins.GetResource(c.type, c.name), nullptr);
        EXPECT_TRUE(capture.Contains((std::string("The resource ") + c.name +
                                      " could not be loaded from the resource file!").c_str()));
    }
}

TEST_F(BuiltinResourcesTest, UnloadingOneResourceKeepsItsEntry)
{
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    InitializeBuiltinResources();
    Object* splashTexture = builtins.GetResource(&BuiltinTests_Texture2D::s_Type, "KovraSplash-cube.png");
    Object* splashSprite = builtins.GetResource(&BuiltinTests_Sprite::s_Type, "KovraSplash-cube.png");
    ASSERT_TRUE(splashTexture != nullptr && splashSprite != nullptr);
    const SInt32 textureID = splashTexture->GetInstanceID(), spriteID = splashSprite->GetInstanceID();
    builtins.UnloadResource(&BuiltinTests_Sprite::s_Type, "KovraSplash-cube.png");
    EXPECT_EQ(Object::IDToPointer(spriteID), nullptr);
    EXPECT_EQ(Object::IDToPointer(textureID), splashTexture);
    // The entry stays, naming the destroyed resource, which is not read again.
    EXPECT_EQ(builtins.FindResourceInstanceID(&BuiltinTests_Sprite::s_Type, "KovraSplash-cube.png"), spriteID);
    {
        ScopedLogCapture capture;
        EXPECT_EQ(builtins.GetResource(&BuiltinTests_Sprite::s_Type, "KovraSplash-cube.png"), nullptr);
        EXPECT_TRUE(capture.Contains("The resource KovraSplash-cube.png could not be loaded from the resource file!"));
    }

    builtins.UnloadAllResources();
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    EXPECT_EQ(Object::IDToPointer(spriteID), nullptr);
    EXPECT_TRUE(builtins.GetEntries().empty());
}
