// Script assets: their serialized form in the three passes, the class behind the name and the cache
// it holds, the lookups by class and by name, assets made for classes at run time, the serialization
// layer's view of them, and the script-side object of an instance ID for script fields.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"

namespace behaviourtests
{
namespace
{
ScriptAsset* AssetTest_New(const char* className, const char* nameSpace, const char* assembly = "TestScripts.dll")
{
    auto* script =
        static_cast<ScriptAsset*>(Object::CreateInstanceOfType(ScriptAsset::GetTypeStatic(), kMemBaseObject));
    script->SetScriptName(className, nameSpace, assembly);
    return script;
}

void AssetTest_StreamRead(Object& object, const dynamic_array<UInt8>& bytes)
{
    MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
    StreamReadTransfer read(0);
    read.GetCachedReader().InitRead(reader, 0, bytes.size());
    object.VirtualTransfer(read);
    EXPECT_EQ(read.GetCachedReader().End(), bytes.size());
}
} // namespace

TEST(ScriptAsset, SerializedFormInEveryPass)
{
    ScriptAsset* source = AssetTest_New("Outer/Inner", "BehaviourTests", "Game.dll");
    source->SetName("Inner");
    source->SetScriptText("text that a script asset never stores", 37);
    source->SetExecutionOrder(-3);
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(*source);
    // m_Name (4 + 5, aligned to 12), the order, 16 hash bytes, three strings each aligned.
    EXPECT_EQ(bytes.size(), 12u + 4u + 16u + (4u + 12u) + (4u + 16u) + (4u + 8u));

    ScriptAsset* streamed = AssetTest_New("", "", "");
    AssetTest_StreamRead(*streamed, bytes);
    EXPECT_STREQ(streamed->GetName(), "Inner");
    EXPECT_EQ(streamed->GetExecutionOrder(), -3);
    EXPECT_EQ(streamed->GetScriptClassName(), "Outer/Inner");
    EXPECT_EQ(streamed->GetNamespace(), "BehaviourTests");
    EXPECT_EQ(streamed->GetAssemblyName(), "Game.dll");
    EXPECT_TRUE(streamed->GetScriptText().empty());

    TypeTree tree(kMemTypeTree);
    TypeTreeTransfer typeTree(tree, 0, source, sizeof(ScriptAsset));
    source->VirtualTransfer(typeTree);
    EXPECT_STREQ(tree.Root().Type(), "ScriptAsset");
    EXPECT_EQ(tree.Root()->m_Version, 5);
    const struct
    {
        const char* name;
        const char* type;
    } fields[] = {{"m_Name", "string"},          {"m_ExecutionOrder", "int"}, {"m_PropertiesHash", "Hash128"},
                  {"m_ClassName", "string"},     {"m_Namespace", "string"},   {"m_AssemblyName", "string"}};
    TypeTreeIterator field = tree.Root().Children();
    for (const auto& expected : fields)
    {
        ASSERT_FALSE(field.IsNull()) << expected.name;
        EXPECT_STREQ(field.Name(), expected.name);
        EXPECT_STREQ(field.Type(), expected.type);
        if (std::strcmp(expected.name, "m_Name") != 0)
        {
            EXPECT_NE(field->m_MetaFlag & 0x10, 0u) << expected.name;
        }
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    int hashBytes = 0;
    for (TypeTreeIterator byte = tree.Root().Children().Next().Next().Children(); !byte.IsNull(); byte = byte.Next())
    {
        EXPECT_STREQ(byte.Type(), "UInt8");
        EXPECT_EQ(std::string(byte.Name()), "bytes[" + std::to_string(hashBytes++) + "]");
    }
    EXPECT_EQ(hashBytes, 16);

    // The safe reader finds every field the type tree declares at the place the writer put it.
    ScriptAsset* safe = AssetTest_New("", "", "");
    MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
    SafeReadTransfer read(0);
    read.SetupRead(reader, tree.Root(), 0, bytes.size());
    safe->VirtualTransfer(read);
    EXPECT_EQ(safe->GetExecutionOrder(), -3);
    EXPECT_EQ(safe->GetAssemblyName(), "Game.dll");
    EXPECT_EQ(safe->GetNamespace(), "BehaviourTests");

    for (ScriptAsset* script : {source, streamed, safe})
        DestroyObjectImmediate(script);
}

TEST(ScriptAsset, AwakeResolvesTheNameAndHoldsTheSharedCache)
{
    const struct
    {
        const char* what;
        const char* className;
        const char* nameSpace;
        const char* assembly;
        aotrun::Class* klass;
        SInt32 kind;
    } cases[] = {
        {"component", "Recorder", "BehaviourTests", "TestScripts.dll", Recorder::StaticClass(), kScriptKindBehaviour},
        {"bare assembly name", "SettingsRecorder", "BehaviourTests", "TestScripts", SettingsRecorder::StaticClass(),
         kScriptKindScriptableObject},
        {"nested class", "Outer/Inner", "BehaviourTests", "TestScripts.dll", nested::Outer::Inner::StaticClass(),
         kScriptKindBehaviour},
        {"class that does not exist", "Gone", "BehaviourTests", "TestScripts.dll", nullptr, kScriptKindNoClass},
        {"unknown assembly", "Recorder", "BehaviourTests", "Missing.dll", nullptr, kScriptKindNoClass},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptAsset* script = AssetTest_New(c.className, c.nameSpace, c.assembly);
        EXPECT_EQ(script->GetScriptCache(), nullptr);
        script->AwakeWithMode(kDefaultAwakeFromLoad);
        ASSERT_NE(script->GetScriptCache(), nullptr);
        EXPECT_EQ(script->GetScriptCache()->GetClass(), c.klass);
        EXPECT_EQ(GetScriptAssetKind(script), c.kind);
        EXPECT_EQ(GetScriptAssetClass(script), c.klass);
        EXPECT_EQ(FindScriptCache(c.klass), script->GetScriptCache());
        DestroyObjectImmediate(script);
    }
}

TEST(ScriptAsset, CacheIsSharedAndReleasedWithTheAssets)
{
    aotrun::Class* klass = nested::Outer::StaticClass();
    ASSERT_EQ(FindScriptCache(klass), nullptr);
    ScriptAsset* first = AssetTest_New("Outer", "BehaviourTests");
    ScriptAsset* second = AssetTest_New("Outer", "BehaviourTests");
    first->AwakeWithMode(kDefaultAwakeFromLoad);
    second->AwakeWithMode(kDefaultAwakeFromLoad);
    ASSERT_NE(first->GetScriptCache(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(first->GetScriptCache()->GetReferenceCount(), 3);
    // A second awake takes the cache again without keeping the first reference.
    first->AwakeWithMode(kDefaultAwakeFromLoad);
    EXPECT_EQ(first->GetScriptCache()->GetReferenceCount(), 3);
    DestroyObjectImmediate(first);
    EXPECT_EQ(second->GetScriptCache()->GetReferenceCount(), 2);
    DestroyObjectImmediate(second);
    EXPECT_EQ(FindScriptCache(klass), nullptr);
}

TEST(ScriptAsset, LoadedAssetsBuildTheirCacheOnce)
{
    ScriptAsset* script = AssetTest_New("Recorder", "BehaviourTests");
    script->AwakeOnLoadingThread();
    ScriptAssetCache* built = script->GetScriptCache();
    ASSERT_NE(built, nullptr);
    const SInt32 references = built->GetReferenceCount();
    // The main-thread awake that follows a threaded load keeps what the loading thread built.
    script->AwakeWithMode(kAwakeFromLoadAfterLoading);
    EXPECT_EQ(script->GetScriptCache(), built);
    EXPECT_EQ(built->GetReferenceCount(), references);
    DestroyObjectImmediate(script);

    // Loaded objects all wake with the threaded-load bit: one the loading thread did not prepare still
    // gets its cache.
    ScriptAsset* loaded = AssetTest_New("Recorder", "BehaviourTests");
    loaded->AwakeWithMode(kAwakeFromLoadAfterLoading);
    ASSERT_NE(loaded->GetScriptCache(), nullptr);
    EXPECT_EQ(loaded->GetScriptCache()->GetClass(), Recorder::StaticClass());
    DestroyObjectImmediate(loaded);
}

TEST(ScriptAsset, RunTimeAssetsAreFoundByClassAndByName)
{
    ScriptAsset* inner = CreateScriptAssetForClass(nested::Outer::Inner::StaticClass());
    ScriptAsset* global = CreateScriptAssetForClass(GlobalScript::StaticClass());
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(inner->GetScriptClassName(), "Outer/Inner");
    EXPECT_EQ(inner->GetNamespace(), "BehaviourTests");
    EXPECT_EQ(inner->GetAssemblyName(), "TestScripts.dll");
    EXPECT_TRUE(inner->GetScriptText().empty());
    EXPECT_FALSE(inner->GetPropertiesHash().IsValid());
    EXPECT_EQ(inner->GetFullClassName(), "BehaviourTests.Outer/Inner");
    EXPECT_EQ(global->GetFullClassName(), "GlobalScript");
    EXPECT_EQ(GetScriptAssetClass(inner), nested::Outer::Inner::StaticClass());

    EXPECT_EQ(FindScriptAssetForClass(nested::Outer::Inner::StaticClass()), inner);
    EXPECT_EQ(FindScriptAssetForClass(GlobalScript::StaticClass()), global);
    EXPECT_EQ(FindScriptAssetForClass(PlainObject::StaticClass()), nullptr);
    const struct
    {
        const char* name;
        ScriptAsset* found;
    } names[] = {
        {"GlobalScript", global},
        {".GlobalScript", global},
        {"BehaviourTests.GlobalScript", nullptr},
        {"BehaviourTests.Outer/Inner", inner},
        {"Outer/Inner", inner},
        {"Other.Outer/Inner", nullptr},
        {"behaviourtests.Outer/Inner", nullptr},
        {"", nullptr},
    };
    for (const auto& n : names)
        EXPECT_EQ(FindScriptAssetByName(n.name), n.found) << n.name;
    EXPECT_EQ(FindScriptAssetByName(nullptr), nullptr);

    // The scripting manager's list serves every walk: the serialization layer's search for a class's
    // script finds the run-time asset too, so a component made from the class refers to it.
    GameObject* go = CreateGameObject("Script user");
    ScriptBehaviour* user = AddScriptComponent(*go, GlobalScript::StaticClass());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetManagedScriptReference().GetScript(), global->GetInstanceID());
    DestroyObjectImmediate(go);
    DestroyObjectImmediate(inner);
    DestroyObjectImmediate(global);
    EXPECT_EQ(FindScriptAssetForClass(GlobalScript::StaticClass()), nullptr);
}

TEST(ScriptAsset, SerializationSeesScriptAssetsAndTheirCaches)
{
    ScriptAsset* script = AssetTest_New("Recorder", "BehaviourTests");
    script->AwakeWithMode(kDefaultAwakeFromLoad);
    EXPECT_TRUE(IsScriptAssetObject(script));
    TextAsset* text = CreateObjectFromCode<TextAsset>();
    EXPECT_FALSE(IsScriptAssetObject(text));
    EXPECT_EQ(GetScriptAssetClass(text), nullptr);
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    ASSERT_NE(hooks, nullptr);
    EXPECT_EQ(hooks->scriptAssetGetFullClassName(script), "BehaviourTests.Recorder");
    EXPECT_EQ(hooks->scriptCacheGetStatus(hooks->scriptAssetGetScriptCache(script)), kScriptKindBehaviour);
    DestroyObjectImmediate(script);
    DestroyObjectImmediate(text);
}

TEST(ScriptAsset, ScriptObjectOfAnInstanceIDForScriptFields)
{
    GameObject* go = CreateGameObject("Field target");
    ScriptBehaviour* behaviour = AddScriptComponent(*go, Recorder::StaticClass(), "F");
    ASSERT_NE(behaviour, nullptr);
    const SInt32 id = behaviour->GetInstanceID();
    for (UInt32 options : {0u, static_cast<UInt32>(kLoadingModeFindOrLoad)})
    {
        SCOPED_TRACE(options);
        // A script component's script object is its instance.
        EXPECT_EQ(ScriptingObjectFromInstanceIDForTransfer(id, options), behaviour->GetInstance());
        EXPECT_EQ(ScriptingObjectFromInstanceIDForTransfer(0, options), nullptr);
    }
    // The loading thread never loads: an ID that nothing holds reads as null.
    EXPECT_EQ(ScriptingObjectFromInstanceIDForTransfer(987654, kLoadingModeFindOrLoad), nullptr);
    DestroyObjectImmediate(go);
    EXPECT_EQ(ScriptingObjectFromInstanceIDForTransfer(id, kLoadingModeFindOrLoad), nullptr);
    BehaviourTestEvents().clear();
}
} // namespace behaviourtests
