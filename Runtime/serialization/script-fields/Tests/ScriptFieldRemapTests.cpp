// The reference remap pass over script fields: every reference in fields, arrays, lists and nested
// classes reaches the ID functor in field order with the meta flags around it; with write-back the
// answers replace the references, without it the references stay (rewritten from their own IDs).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldPassTestClasses.h"

namespace sftests
{
namespace
{
class RemapTest_Functor : public GenerateIDFunctor
{
public:
    RemapTest_Functor(SInt32 from, SInt32 to) : m_From(from), m_To(to) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID == m_From ? m_To : instanceID;
    }
    std::vector<std::pair<SInt32, UInt32>> seen;

private:
    SInt32 m_From;
    SInt32 m_To;
};

void RemapTest_Run(Referrer* object, GenerateIDFunctor& functor, bool writeBack, UInt32 options = 0)
{
    PPtrRemapTransfer transfer(options, writeBack);
    transfer.SetGenerateIDFunctor(&functor);
    TransferScriptFields(kTransferRemapReferencesOnly, &transfer, object, Referrer::StaticClass(), nullptr);
}

template <class T>
T* RemapTest_Create()
{
    return static_cast<T*>(Object::CreateInstanceOfType(T::GetTypeStatic(), kMemBaseObject));
}

ThingRef* RemapTest_Wrapper(Object* object)
{
    return static_cast<ThingRef*>(ScriptingWrapperForInstanceID(object->GetInstanceID()));
}

// Stored data with no fields: a reading pass then finds nothing but still runs the callbacks.
struct RemapTest_EmptyLayout
{
    template <class T>
    void Transfer(T&)
    {
    }
};

SInt32 RemapTest_ID(ScriptingObjectPtr wrapper)
{
    return GetInstanceIDFromScriptingWrapper(wrapper);
}
} // namespace

TEST(ScriptFieldRemap, EveryReferenceReachesTheFunctorAndWriteBackDecidesWhatIsStored)
{
    InstallScriptFieldPassTables();
    SFPassThing* a = RemapTest_Create<SFPassThing>();
    SFPassThing* b = RemapTest_Create<SFPassThing>();
    const SInt32 idA = a->GetInstanceID();
    const SInt32 idB = b->GetInstanceID();
    for (bool writeBack : {true, false})
    {
        SCOPED_TRACE(writeBack);
        Referrer* object = aotrun::New<Referrer>();
        object->m_Count = 3;
        object->m_Thing = RemapTest_Wrapper(a);
        object->m_Things = Array<ThingRef*>::New(3);
        (*object->m_Things)[0] = RemapTest_Wrapper(a);
        (*object->m_Things)[2] = RemapTest_Wrapper(b);
        object->m_ThingList = aotrun::New<List<ThingRef*>>();
        object->m_ThingList->Add(RemapTest_Wrapper(a));
        object->m_Holder = aotrun::New<RefHolder>();
        object->m_Holder->ref = RemapTest_Wrapper(a);
        object->m_Holders = Array<RefHolder*>::New(2);
        (*object->m_Holders)[0] = aotrun::New<RefHolder>();
        (*object->m_Holders)[0]->ref = RemapTest_Wrapper(b);
        Array<ThingRef*>* things = object->m_Things;

        RemapTest_Functor functor(idA, idB);
        RemapTest_Run(object, functor, writeBack);

        // Field order; a null element is visited as 0; numbers and strings never are.
        const std::vector<std::pair<SInt32, UInt32>> expected = {{idA, 0}, {idA, 0}, {0, 0},   {idB, 0},
                                                                 {idA, 0}, {idA, 0}, {idB, 0}, {0, 0}};
        EXPECT_EQ(functor.seen, expected);
        const SInt32 mappedA = writeBack ? idB : idA;
        EXPECT_EQ(object->m_Count, 3);
        EXPECT_EQ(RemapTest_ID(object->m_Thing), mappedA);
        EXPECT_EQ(object->m_Things, things);
        EXPECT_EQ(RemapTest_ID((*things)[0]), mappedA);
        EXPECT_EQ((*things)[1], nullptr);
        EXPECT_EQ(RemapTest_ID((*things)[2]), idB);
        ASSERT_EQ(object->m_ThingList->get_Count(), 1);
        EXPECT_EQ(RemapTest_ID(object->m_ThingList->get_Item(0)), mappedA);
        EXPECT_EQ(RemapTest_ID(object->m_Holder->ref), mappedA);
        // A null element of a class that holds references is replaced by a new instance either way.
        ASSERT_NE((*object->m_Holders)[1], nullptr);
        EXPECT_EQ((*object->m_Holders)[1]->ref, nullptr);
    }
    DestroyObjectCore(a);
    DestroyObjectCore(b);
}

TEST(ScriptFieldRemap, DestroyedObjectsBecomeNullAndNullFieldsFollowWriteBack)
{
    InstallScriptFieldPassTables();
    SFPassThing* gone = RemapTest_Create<SFPassThing>();
    for (bool writeBack : {true, false})
    {
        SCOPED_TRACE(writeBack);
        Referrer* object = aotrun::New<Referrer>();
        SFPassThing* thing = RemapTest_Create<SFPassThing>();
        object->m_Thing = RemapTest_Wrapper(thing);
        object->m_Things = Array<ThingRef*>::New(0);
        DestroyObjectCore(thing);
        ASSERT_NE(object->m_Thing, nullptr);

        RemapTest_Functor functor(0, gone->GetInstanceID());
        RemapTest_Run(object, functor, writeBack);
        // The destroyed object's wrapper gives ID 0; without write-back the field gets its own ID's
        // wrapper back, which for 0 is null. With write-back the functor's answer (gone) is stored.
        if (writeBack)
        {
            EXPECT_EQ(RemapTest_ID(object->m_Thing), gone->GetInstanceID());
        }
        else
        {
            EXPECT_EQ(object->m_Thing, nullptr);
        }
        // The empty array was never handed to the functor: m_Thing and the holder's reference only.
        ASSERT_EQ(functor.seen.size(), 2u);
        // Null array and list fields: an empty array or list with write-back, still null without.
        EXPECT_EQ(object->m_Holders != nullptr, writeBack);
        if (writeBack)
        {
            EXPECT_EQ(object->m_Holders->Length(), 0u);
        }
        EXPECT_EQ(object->m_ThingList != nullptr, writeBack);
        if (writeBack)
        {
            EXPECT_EQ(object->m_ThingList->get_Count(), 0);
        }
        ASSERT_NE(object->m_Holder, nullptr); // created in both modes
    }
    DestroyObjectCore(gone);
}

TEST(ScriptFieldRemap, FieldMetaFlagsAreAddedToTheEnclosingOnesForThatFieldOnly)
{
    InstallScriptFieldPassTables();
    SFPassThing* a = RemapTest_Create<SFPassThing>();
    Referrer* object = aotrun::New<Referrer>();
    object->m_Thing = RemapTest_Wrapper(a);
    object->m_Things = Array<ThingRef*>::New(2);
    (*object->m_Things)[0] = RemapTest_Wrapper(a);
    object->m_Holder = aotrun::New<RefHolder>();

    const ConverterTable* table = GetConverterTable(kTransferRemapReferencesOnly);
    ASSERT_NE(table, nullptr);
    SerializationCommandList list;
    const ScriptFieldCompileContext context = {Referrer::StaticClass(), 0, kTransferRemapReferencesOnly,
                                               table};
    CompileScriptClassCommands(context, list, false, nullptr);
    int flagged = 0;
    for (SerializationCommand& command : list.commands)
    {
        const UInt32 flags = std::strcmp(command.name, "m_Thing") == 0    ? 0x40u
                             : std::strcmp(command.name, "m_Things") == 0 ? 0x200u
                                                                          : 0u;
        if (flags != 0)
        {
            command.metaFlags = flags;
            ++flagged;
        }
    }
    ASSERT_EQ(flagged, 2);

    RemapTest_Functor functor(0, 0);
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.PushMetaFlag(0x1);
    CommandExecutionState state;
    state.base = object;
    state.klass = Referrer::StaticClass();
    state.transfer = &transfer;
    RunScriptCommands(list.commands.data(), list.commands.data() + list.commands.size(), state);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x1u); // every push was popped

    const SInt32 id = a->GetInstanceID();
    const std::vector<std::pair<SInt32, UInt32>> expected = {{id, 0x41}, {id, 0x201}, {0, 0x201}, {0, 0x1}};
    EXPECT_EQ(functor.seen, expected);
    DestroyObjectCore(a);
}

TEST(ScriptFieldRemap, AReferenceOfTheWrongClassIsStoredAsNullAndLoggedOnce)
{
    InstallScriptFieldPassTables();
    SFPassThing* thing = RemapTest_Create<SFPassThing>();
    SFPassOther* other = RemapTest_Create<SFPassOther>();
    ClearLogMessageOnceHistory();
    ScopedLogCapture log;
    for (int run = 0; run < 2; ++run)
    {
        Referrer* object = aotrun::New<Referrer>();
        object->m_Thing = RemapTest_Wrapper(thing);
        RemapTest_Functor functor(thing->GetInstanceID(), other->GetInstanceID());
        RemapTest_Run(object, functor, true);
        EXPECT_EQ(object->m_Thing, nullptr);
    }
    EXPECT_EQ(log.Count(), 1u);
    DestroyObjectCore(thing);
    DestroyObjectCore(other);
}
TEST(ScriptFieldPassCallbacks, EachPassCallsTheCallbacksItsRuleAllows)
{
    InstallScriptFieldPassTables();
    struct CallbackCase
    {
        const char* pass;
        bool writeBack;
        UInt32 options;
        int before;
        int after;
    };
    const CallbackCase cases[] = {
        {"safe read", false, 0, 0, 1},
        {"safe read", false, kDontCallSerializationCallbacks, 0, 0},
        {"remap", true, 0, 1, 1},
        {"remap", false, 0, 1, 0},
        {"remap", true, kDontCallSerializationCallbacks, 0, 1},
    };
    for (const CallbackCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.pass << " writeBack " << c.writeBack << " options " << c.options);
        Counted* object = aotrun::New<Counted>();
        if (std::strcmp(c.pass, "remap") == 0)
        {
            RemapTest_Functor functor(0, 0);
            PPtrRemapTransfer transfer(c.options, c.writeBack);
            transfer.SetGenerateIDFunctor(&functor);
            TransferScriptFields(kTransferRemapReferencesOnly, &transfer, object, Counted::StaticClass(),
                                 nullptr);
            EXPECT_EQ(functor.seen.size(), 1u); // m_Thing; the int is not visited
        }
        else
        {
            TypeTree tree;
            RemapTest_EmptyLayout nothing;
            GenerateTypeTreeForValue(nothing, tree, 0, "Counted");
            const UInt8 bytes[4] = {};
            MemoryBufferReader reader(bytes, sizeof(bytes), 64);
            SafeReadTransfer transfer(c.options);
            transfer.SetupRead(reader, tree.Root(), 0, sizeof(bytes));
            transfer.BeginTransfer(tree.Root().Name(), "Counted", nullptr, true);
            TransferScriptFields(kTransferSafeRead, &transfer, object, Counted::StaticClass(), nullptr);
            transfer.EndTransfer();
        }
        EXPECT_EQ(object->before, c.before);
        EXPECT_EQ(object->after, c.after);
    }
}
} // namespace sftests
