// The reference pass: write-back on and off, meta flags of enclosing fields as the functor sees
// them, and the strong-reference collector (cycles, weak references, long chains).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/serialization/ReferenceCollection.h"
#include "Runtime/serialization/RemapTransfer.h"

namespace
{
struct RemapTestLink
{
    PPtr<Object> target;
    static const char* GetTypeString() { return "RemapTestLink"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(target, "target", 0x10);
    }
};
} // namespace

class RemapTestNode : public NamedObject
{
    KOVRA_DECLARE_OBJECT(RemapTestNode, NamedObject)
public:
    RemapTestNode(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void VirtualTransfer(PPtrRemapTransfer& transfer) override
    {
        transfer.TransferRoot(*this, "RemapTestNode");
    }
    template <class T>
    void Transfer(T& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Strong, "m_Strong", kStrongPPtrMask);
        transfer.Transfer(m_Weak, "m_Weak");
        transfer.Transfer(m_Links, "m_Links", kStrongPPtrMask);
        transfer.Transfer(m_Count, "m_Count");
    }
    dynamic_array<PPtr<Object>> m_Strong;
    PPtr<Object> m_Weak;
    dynamic_array<RemapTestLink> m_Links;
    SInt32 m_Count = 0;
};
KOVRA_IMPLEMENT_OBJECT(RemapTestNode, -1);

namespace
{
struct RemapTestRegistrar
{
    RemapTestRegistrar() { RegisterNativeType(RemapTestNode::s_Type); }
} s_remapTestRegistrar;

RemapTestNode* NewNode()
{
    return static_cast<RemapTestNode*>(Object::CreateInstanceOfType(&RemapTestNode::s_Type, kMemBaseObject));
}

class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        return 0;
    }
    std::vector<std::pair<SInt32, UInt32>> seen;
};
} // namespace

TEST(PPtrRemapTransfer, WriteBackAndFlagsOfEnclosingFields)
{
    RemapTestNode* node = NewNode();
    node->m_Strong.push_back(PPtr<Object>(40));
    node->m_Weak = PPtr<Object>(42);
    node->m_Links.push_back(RemapTestLink{PPtr<Object>(44)});
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        RecordingFunctor functor;
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        node->VirtualTransfer(transfer);
        ASSERT_EQ(functor.seen.size(), 3u);
        EXPECT_EQ(functor.seen[0], std::make_pair(SInt32(40), UInt32(kStrongPPtrMask)));
        EXPECT_EQ(functor.seen[1], std::make_pair(SInt32(42), UInt32(0)));
        EXPECT_EQ(
            functor.seen[2],
            std::make_pair(SInt32(44), UInt32(kStrongPPtrMask | 0x10))); // flags of both enclosing fields
        EXPECT_EQ(transfer.GetMetaFlags(), 0u);                          // every push was popped
        // The functor answers 0: with write-back the references become empty, without they stay.
        EXPECT_EQ(node->m_Weak.GetInstanceID(), writeBack ? 0 : 42);
        EXPECT_EQ(node->m_Links[0].target.GetInstanceID(), writeBack ? 0 : 44);
    }
    DeleteObject(node);
}

TEST(CollectReferencedInstanceIDs, FollowsStrongReferencesOnceThroughCycles)
{
    RemapTestNode* a = NewNode();
    RemapTestNode* b = NewNode();
    RemapTestNode* texture = NewNode();
    RemapTestNode* linked = NewNode();
    a->m_Strong.push_back(PPtr<Object>(b));
    b->m_Strong.push_back(PPtr<Object>(a));
    b->m_Weak = PPtr<Object>(texture);
    b->m_Links.push_back(RemapTestLink{PPtr<Object>(linked)});
    a->m_Strong.push_back(PPtr<Object>(123456)); // no such object: not recorded
    IntHashSet ids;
    CollectReferencedInstanceIDs(*a, ids);
    EXPECT_EQ(std::set<SInt32>(ids.begin(), ids.end()),
              (std::set<SInt32>{a->GetInstanceID(), b->GetInstanceID(), linked->GetInstanceID()}));
    for (RemapTestNode* node : {a, b, texture, linked})
        DeleteObject(node);
}

TEST(CollectReferencedInstanceIDs, LongChainsNeedNoDeepStack)
{
    std::vector<RemapTestNode*> chain;
    for (int i = 0; i < 50000; ++i)
        chain.push_back(NewNode());
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->m_Strong.push_back(PPtr<Object>(chain[i + 1]));
    IntHashSet ids;
    CollectReferencedInstanceIDs(*chain[0], ids);
    EXPECT_EQ(ids.size(), chain.size());
    for (RemapTestNode* node : chain)
        DeleteObject(node);
}
