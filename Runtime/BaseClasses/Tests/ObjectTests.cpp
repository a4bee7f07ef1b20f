// Registry, flags word, instance-ID map, events, execution restrictions and PPtr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Tests/RecordingTransfer.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

TEST(TypeRegistry, IsARangesHoldForChainsAndFailForSiblings)
{
    TypeRegistry::Finalize(); // records read directly carry their ranges only once numbered
    struct Case
    {
        const TypeDescriptor* type;
        const TypeDescriptor* base;
        bool expected;
    };
    const Case cases[] = {
        {DerivedTestComponent::GetTypeStatic(), TestComponent::GetTypeStatic(), true},
        {DerivedTestComponent::GetTypeStatic(), Kovra::Component::GetTypeStatic(), true},
        {DerivedTestComponent::GetTypeStatic(), Object::GetTypeStatic(), true},
        {TestBehaviour::GetTypeStatic(), Behaviour::GetTypeStatic(), true},
        {Transform::GetTypeStatic(), TestComponent::GetTypeStatic(), false}, // siblings
        {TestComponent::GetTypeStatic(), DerivedTestComponent::GetTypeStatic(),
         false}, // base is not a subclass
        {GameObject::GetTypeStatic(), Kovra::Component::GetTypeStatic(), false},
        {Behaviour::GetTypeStatic(), Transform::GetTypeStatic(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type->className) + " is-a " + c.base->className);
        EXPECT_EQ(c.type->IsDerivedFrom(c.base), c.expected);
    }
    // Each range is contiguous and nested inside its base's range.
    for (UInt32 i = 0; i < TypeRegistry::GetTypeCount(); ++i)
    {
        const TypeDescriptor* t = TypeRegistry::FindByRuntimeTypeIndex(i);
        ASSERT_EQ(t->runtimeTypeIndex, i);
        if (t->base != nullptr)
        {
            EXPECT_GT(t->runtimeTypeIndex, t->base->runtimeTypeIndex);
            EXPECT_LE(t->runtimeTypeIndex + t->descendantCount,
                      t->base->runtimeTypeIndex + t->base->descendantCount);
        }
    }
}

TEST(TypeRegistry, UnregisteredIDsGetOneStablePlaceholderThatMatchesNothing)
{
    const TypeDescriptor* p1 = TypeRegistry::FindByPersistentClassID(1234);
    const TypeDescriptor* p2 = TypeRegistry::FindByPersistentClassID(1234);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1, p2);
    EXPECT_STREQ(p1->className, "[UNREGISTERED]");
    EXPECT_STREQ(p1->moduleName, "undefined");
    EXPECT_EQ(p1->size, -1);
    EXPECT_EQ(p1->runtimeTypeIndex, kUndefinedRuntimeTypeIndex);
    EXPECT_EQ(FindTypeByPersistentTypeID(1234), nullptr); // the placeholder is not a registration
    EXPECT_FALSE(Object::GetTypeStatic()->IsDerivedFrom(p1));
    EXPECT_FALSE(p1->IsDerivedFrom(Object::GetTypeStatic()));
    EXPECT_EQ(TypeRegistry::FindByPersistentClassID(4), Transform::GetTypeStatic());
}

// Files choose their class IDs: a stream of hostile files naming ever new IDs must not grow the
// registry without bound. The first IDs keep records of their own, later ones share one. Records
// live as long as the process, so the bound stays reached for the tests that run after this one.
TEST(TypeRegistry, UnknownIDsPastTheBoundShareOnePlaceholder)
{
    // An ID first named before the bound is reached (well under it: only this test fills it).
    const TypeDescriptor* earlier = TypeRegistry::FindByPersistentClassID(1234);
    ASSERT_EQ(earlier->persistentTypeID, 1234);
    constexpr SInt32 kFirstUnknown = 0x50000000;
    const size_t requested = TypeRegistry::kMaxDistinctPlaceholders + 64;
    std::vector<const TypeDescriptor*> records;
    for (size_t i = 0; i < requested; ++i)
        records.push_back(TypeRegistry::FindByPersistentClassID(kFirstUnknown + static_cast<SInt32>(i)));
    std::vector<const TypeDescriptor*> distinct = records;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_LE(distinct.size(), TypeRegistry::kMaxDistinctPlaceholders + 1);

    const TypeDescriptor* shared = records.back();
    for (size_t i = requested - 64; i < requested; ++i)
        EXPECT_EQ(records[i], shared) << i;
    EXPECT_EQ(shared->persistentTypeID, TypeRegistry::kSharedPlaceholderClassID);
    EXPECT_STREQ(shared->className, "[UNREGISTERED]");
    EXPECT_EQ(shared->factory, nullptr);
    EXPECT_EQ(shared->runtimeTypeIndex, kUndefinedRuntimeTypeIndex);
    // An ID that got its own record keeps it, with its ID, after the bound was reached.
    EXPECT_EQ(TypeRegistry::FindByPersistentClassID(kFirstUnknown), records.front());
    EXPECT_EQ(records.front()->persistentTypeID, kFirstUnknown);
    EXPECT_EQ(TypeRegistry::FindByPersistentClassID(1234), earlier);
    // Registered classes are not affected by the bound.
    EXPECT_EQ(TypeRegistry::FindByPersistentClassID(4), Transform::GetTypeStatic());
}

TEST(TypeRegistry, PersistentIDsNamesAndPseudoTypes)
{
    EXPECT_EQ(FindTypeByPersistentTypeID(1), GameObject::GetTypeStatic());
    EXPECT_EQ(FindTypeByPersistentTypeID(4), Transform::GetTypeStatic());
    EXPECT_EQ(FindNativeTypeByName("Component"), Kovra::Component::GetTypeStatic());
    EXPECT_EQ(FindNativeTypeByName("NoSuchClass"), nullptr);
    const char* pseudo[] = {"int",
                            "bool",
                            "float",
                            "ScriptObject",
                            "Collision",
                            "Vector3f",
                            "RootMotionData",
                            "Collision2D",
                            "AudioMixerLiveUpdateFloat",
                            "AudioMixerLiveUpdateBool",
                            "Polygon2D",
                            "void"};
    for (int i = 0; i < 12; ++i)
    {
        const TypeDescriptor* t = FindTypeByPersistentTypeID(100000 + i);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_STREQ(t->className, pseudo[i]);
        EXPECT_EQ(t->size, 0);
        EXPECT_EQ(t->factory, nullptr);
    }
}

TEST(TypeRegistry, LateRegistrationIsRefused)
{
    static constinit TypeDescriptor late = {&Object::s_Type,
                                            nullptr,
                                            "LateClass",
                                            "",
                                            "Core",
                                            -1,
                                            16,
                                            true,
                                            nullptr,
                                            0,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            kUndefinedRuntimeTypeIndex,
                                            0,
                                            nullptr,
                                            nullptr};
    TypeRegistry::Finalize();
    ScopedLogCapture capture;
    EXPECT_FALSE(RegisterNativeType(late));
    EXPECT_TRUE(capture.Contains("'LateClass' was registered after the type registry was finalised"));
    EXPECT_FALSE(late.IsRegistered());
}

TEST(Object, ProduceByUnknownClassIDLogsAndCreatesNothing)
{
    const size_t before = Object::GetLoadedObjectCount();
    ScopedLogCapture capture;
    EXPECT_EQ(ProduceObjectByPersistentTypeID(987654), nullptr);
    EXPECT_TRUE(capture.Contains("Could not produce class with ID 987654."));
    // Abstract classes have no factory either.
    EXPECT_EQ(ProduceObjectByPersistentTypeID(-1), nullptr);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
}

TEST(Object, FlagsWordFieldsAreIndependent)
{
    TestComponent* c = CreateObjectFromCode<TestComponent>(kMemGameObject);
    ASSERT_NE(c, nullptr);
    // The instance ID sits right after the vtable pointer.
    SInt32 atOffset8;
    std::memcpy(&atOffset8, reinterpret_cast<const char*>(c) + 8, sizeof(atOffset8));
    EXPECT_EQ(atOffset8, c->GetInstanceID());
    const UInt32 typeIndex = c->GetRuntimeTypeIndex();
    EXPECT_EQ(typeIndex, TestComponent::GetTypeStatic()->runtimeTypeIndex);
    EXPECT_EQ(c->GetMemoryLabel(), kMemGameObject);

    c->SetIsPersistent(true);
    c->SetHideFlags(kHideAndDontSave);
    EXPECT_EQ(c->GetFlagsWord() & 0x7E000u, 0x7A000u); // 61 << 13
    EXPECT_EQ(c->GetHideFlags(), 61u);
    EXPECT_TRUE(c->IsPersistent());
    EXPECT_EQ(c->GetRuntimeTypeIndex(), typeIndex);
    EXPECT_EQ(c->GetMemoryLabel(), kMemGameObject);
    c->SetIsPersistent(false);
    EXPECT_EQ(c->GetHideFlags(), 61u);
    EXPECT_FALSE(c->IsPersistent());
    c->SetHideFlags(0xFFFF); // only 7 bits fit
    EXPECT_EQ(c->GetHideFlags(), 0x7Fu);
    EXPECT_FALSE(c->IsPersistent());
    EXPECT_EQ(c->GetRuntimeTypeIndex(), typeIndex);
    DestroyObjectImmediate(c);
}

TEST(InstanceIDMap, CollidingKeysDeletedSlotsAndGrowth)
{
    InstanceIDToObjectMap map;
    std::vector<Object*> values;
    // Fake object addresses: the map never dereferences its values.
    auto fake = [](SInt32 id)
    { return reinterpret_cast<Object*>(static_cast<intptr_t>(id) * 16 + 0x1000000); };
    for (SInt32 id = -2; id > -4002; id -= 2)
        ASSERT_TRUE(map.Insert(id, fake(id)));
    EXPECT_FALSE(map.Insert(-2, fake(-4))); // a present ID keeps its entry
    EXPECT_EQ(map.Find(-2), fake(-2));
    EXPECT_EQ(map.size(), 2000u);
    // Erase every other entry; lookups past deleted entries still succeed.
    for (SInt32 id = -2; id > -4002; id -= 4)
        ASSERT_TRUE(map.Erase(id));
    for (SInt32 id = -2; id > -4002; id -= 2)
    {
        const bool erased = ((-id - 2) / 2) % 2 == 0;
        ASSERT_EQ(map.Find(id), erased ? nullptr : fake(id)) << id;
    }
    for (SInt32 id = -2; id > -4002; id -= 4)
        ASSERT_TRUE(map.Insert(id, fake(id)));
    for (SInt32 id = -2; id > -4002; id -= 2)
        ASSERT_EQ(map.Find(id), fake(id)) << id;
    EXPECT_EQ(map.Find(7), nullptr);
    EXPECT_FALSE(map.Erase(7));
}

TEST(Object, EventsAreCalledOnDestroyAndRemovableDuringInvoke)
{
    struct Recorder
    {
        std::vector<int> kinds;
        Object* other = nullptr;
        void (*otherCallback)(void*, Object*, int) = nullptr;
    };
    static auto record = [](void* user, Object*, int kind)
    {
        Recorder* r = static_cast<Recorder*>(user);
        r->kinds.push_back(kind);
    };
    static auto removeOther = [](void* user, Object* sender, int kind)
    {
        Recorder* r = static_cast<Recorder*>(user);
        r->kinds.push_back(100 + kind);
        sender->RemoveEvent(r->otherCallback, r);
    };
    TestComponent* c = CreateObjectFromCode<TestComponent>();
    Recorder a, b;
    b.otherCallback = +record;
    c->AddEvent(+removeOther, &b);
    c->AddEvent(+record, &b); // removed by the first listener before its turn
    c->AddEvent(+record, &a);
    c->AddEvent(+record, &a); // duplicate kept once
    c->InvokeEvent(kObjectEventBecameVisible);
    EXPECT_EQ(a.kinds, std::vector<int>({0}));
    EXPECT_EQ(b.kinds, std::vector<int>({100}));
    EXPECT_FALSE(c->HasEvent(+record, &b));
    const SInt32 id = c->GetInstanceID();
    DestroyObjectImmediate(c);
    EXPECT_EQ(a.kinds, std::vector<int>({0, 2}));
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(Object, ExecutionRestrictionDefersImmediateDestruction)
{
    TestComponent* c = CreateObjectFromCode<TestComponent>();
    const SInt32 id = c->GetInstanceID();
    const UInt32 outer = SetExecutionRestrictions(kDisallowMessagesToScripts);
    EXPECT_EQ(outer, 0u);
    {
        DisallowImmediateDestructionScope scope;
        EXPECT_EQ(GetExecutionRestrictions(), kDisallowMessagesToScripts | kDisallowImmediateDestruction);
        DestroyObjectImmediate(c);
        EXPECT_EQ(Object::IDToPointer(id), c); // still alive while restricted
    }
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(SetExecutionRestrictions(outer), kDisallowMessagesToScripts);
}

TEST(Object, FindAllObjectsOfTypeIncludesSubclassesSorted)
{
    TestComponent* a = CreateObjectFromCode<TestComponent>();
    DerivedTestComponent* b = CreateObjectFromCode<DerivedTestComponent>();
    NeedsTestComponent* n = CreateObjectFromCode<NeedsTestComponent>();
    dynamic_array<Object*> found;
    Object::FindAllObjectsOfType(TestComponent::GetTypeStatic(), found, true);
    ASSERT_EQ(found.size(), 2u);
    // Sorted by instance ID: b was created later, so its (negative) ID is smaller.
    EXPECT_EQ(found[0], b);
    EXPECT_EQ(found[1], a);
    DestroyObjectImmediate(a);
    DestroyObjectImmediate(b);
    DestroyObjectImmediate(n);
}

namespace
{
SInt32 s_pptrTestFileToInstance(const FileLocalIdentifier& id)
{
    return id.fileID == 3 ? static_cast<SInt32>(id.pathID) : 0;
}
void s_pptrTestInstanceToFile(SInt32 instanceID, FileLocalIdentifier* out)
{
    out->fileID = 3;
    out->pathID = instanceID;
}
} // namespace

TEST(PPtr, TransferRoundTripWithAndWithoutFileIdentifiers)
{
    static const PersistentManagerHooks hooks = {nullptr, s_pptrTestInstanceToFile, s_pptrTestFileToInstance,
                                                 nullptr};
    SetPersistentManagerHooks(&hooks);
    TestComponent* c = CreateObjectFromCode<TestComponent>();
    struct Case
    {
        UInt32 flags;
        SInt32 id;
    };
    const Case cases[] = {{0, c->GetInstanceID()},
                          {kTransferReadWriteFromSerializedFile, c->GetInstanceID()},
                          {0, 0},
                          {kTransferReadWriteFromSerializedFile, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.flags);
        PPtr<TestComponent> source(k.id);
        RecordingTransfer writer(k.flags);
        source.Transfer(writer);
        ASSERT_EQ(writer.names, std::vector<std::string>({"m_FileID", "m_PathID"}));
        EXPECT_EQ(writer.metas[0], 0x800001u);
        PPtr<TestComponent> target(12345);
        RecordingTransfer reader(k.flags);
        reader.StartReading(writer);
        target.Transfer(reader);
        EXPECT_EQ(target.GetInstanceID(), k.id == 0 && k.flags != 0 ? 0 : k.id);
        EXPECT_EQ(static_cast<TestComponent*>(target), k.id == 0 ? nullptr : c);
    }
    SetPersistentManagerHooks(nullptr);
    // A reference to a destroyed object, or to an object of another class, reads as null.
    PPtr<TestComponent> ref(c);
    PPtr<Transform> wrongClass(c->GetInstanceID());
    EXPECT_EQ(static_cast<Transform*>(wrongClass), nullptr);
    DestroyObjectImmediate(c);
    EXPECT_EQ(static_cast<TestComponent*>(ref), nullptr);
}

TEST(Transfer, GameObjectAndTransformFieldOrder)
{
    GameObject* go = CreateGameObject("Named");
    RecordingTransfer writer(0);
    go->Transfer(writer);
    EXPECT_EQ(writer.names,
              std::vector<std::string>({"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}));
    Transform* t = go->GetTransformPtr();
    RecordingTransfer tw(0);
    t->Transfer(tw);
    ASSERT_GE(tw.names.size(), 5u);
    EXPECT_EQ(tw.names[0], "m_GameObject");
    EXPECT_EQ(tw.names[1], "m_FileID");
    RecordingTransfer copy(0x4000); // object copies skip the game object and the tree links
    t->Transfer(copy);
    EXPECT_EQ(copy.names[0], "m_LocalRotation");
    EXPECT_EQ(std::count(copy.names.begin(), copy.names.end(), "m_Children"), 0);
    DestroyObjectImmediate(go);
}

TEST(Transfer, LayerMaskRoundTripsItsBits)
{
    BitField mask;
    mask.m_Bits = (1u << 0) | (1u << 31);
    RecordingTransfer writer(0);
    mask.Transfer(writer);
    EXPECT_EQ(writer.names, std::vector<std::string>({"m_Bits"}));
    BitField read;
    RecordingTransfer reader(0);
    reader.StartReading(writer);
    read.Transfer(reader);
    EXPECT_TRUE(read.Contains(31));
    EXPECT_TRUE(read.Contains(0));
    EXPECT_FALSE(read.Contains(1));
    EXPECT_FALSE(read.Contains(32));
}
