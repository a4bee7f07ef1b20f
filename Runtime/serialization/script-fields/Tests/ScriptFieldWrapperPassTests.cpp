// Wrapped engine values (curve, gradient, rect offset, GUI style) in the safe-read and remap
// passes: read from what the stream writer wrote (described by the script type tree) into default
// values, so whatever is not stored is reset; the style's nine references through the ID functor.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/RemapTransfer.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldPassTestClasses.h"

namespace sftests
{
namespace
{
template <class T>
T* WrapPass_New()
{
    T* wrapper = aotrun::New<T>();
    wrapper->Ctor();
    return wrapper;
}

// Safe-reads bytes described by tree into object's fields.
void WrapPass_SafeRead(Wrapped* object, const TypeTree& tree, const dynamic_array<UInt8>& bytes)
{
    MemoryBufferReader reader(bytes.data(), bytes.size(), 64);
    SafeReadTransfer transfer(0);
    transfer.SetupRead(reader, tree.Root(), 0, bytes.size());
    transfer.BeginTransfer(tree.Root().Name(), "Wrapped", nullptr, true);
    TransferScriptFields(kTransferSafeRead, &transfer, object, Wrapped::StaticClass(), nullptr);
    transfer.EndTransfer();
}

// A rect offset stored without its top.
struct WrapPass_OffsetWithoutTop
{
    SInt32 m_Left = 0, m_Right = 0, m_Bottom = 0;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};
struct WrapPass_OnlyOffset
{
    WrapPass_OffsetWithoutTop m_Offset;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

class WrapPass_Functor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override
    {
        seen.push_back(instanceID);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<SInt32> seen;
};
} // namespace

TEST(ScriptFieldWrapperPasses, SafeReadOfStreamWrittenWrappersReproducesThemAndFinishesEachStyle)
{
    InstallScriptFieldPassTables();
    Wrapped* source = aotrun::New<Wrapped>();
    source->m_Offset = WrapPass_New<RectOffsetWrapper>();
    *source->m_Offset->m_Ptr = ::RectOffset{1, 2, 3, 4};
    source->m_Style = WrapPass_New<StyleWrapper>();
    source->m_Style->m_Ptr->m_Name = "Box";
    source->m_Style->m_Ptr->m_Normal.m_Background = 1234;
    source->m_Style->m_Ptr->m_Font = 77;
    source->m_Style->m_Ptr->m_RichText = false;
    source->m_Style->m_Ptr->m_FixedWidth = 10.0f;
    source->m_Styles = aotrun::New<List<StyleWrapper*>>();
    for (int i = 0; i < 2; ++i)
    {
        StyleWrapper* style = WrapPass_New<StyleWrapper>();
        style->m_Ptr->m_FontSize = 20 + i;
        source->m_Styles->Add(style);
    }
    const dynamic_array<UInt8> bytes = StreamWriteScriptFieldsOf(source, Wrapped::StaticClass());
    TypeTree tree;
    {
        TypeTreeTransfer transfer(tree, 0);
        transfer.BeginTransfer("Base", "Wrapped", nullptr, 0);
        TransferScriptFields(kTransferTypeTree, &transfer, nullptr, Wrapped::StaticClass(), nullptr);
        transfer.EndTransfer();
    }

    Wrapped* target = aotrun::New<Wrapped>();
    RectOffsetWrapper* keptOffset = WrapPass_New<RectOffsetWrapper>();
    *keptOffset->m_Ptr = ::RectOffset{9, 9, 9, 9};
    target->m_Offset = keptOffset;
    WrapPass_SafeRead(target, tree, bytes);

    EXPECT_EQ(target->m_Offset, keptOffset); // the wrapper is kept, its value replaced
    EXPECT_EQ(keptOffset->m_Ptr->m_Left, 1);
    EXPECT_EQ(keptOffset->m_Ptr->m_Bottom, 4);
    ASSERT_NE(target->m_Style, nullptr); // null field, stored value: a new wrapper
    EXPECT_EQ(target->m_Style->m_Ptr->m_Name, "Box");
    EXPECT_EQ(target->m_Style->m_Ptr->m_Normal.m_Background, 1234);
    EXPECT_EQ(target->m_Style->m_Ptr->m_Font, 77);
    EXPECT_FALSE(target->m_Style->m_Ptr->m_RichText);
    EXPECT_EQ(target->m_Style->m_Ptr->m_FixedWidth, 10.0f);
    EXPECT_EQ(target->m_Style->m_AfterDeserializeCalls, 1);
    ASSERT_NE(target->m_Curve, nullptr); // stored (as a default curve): created
    ASSERT_NE(target->m_Styles, nullptr);
    ASSERT_EQ(target->m_Styles->get_Count(), 2);
    for (int i = 0; i < 2; ++i)
    {
        StyleWrapper* style = target->m_Styles->get_Item(i);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->m_Ptr->m_FontSize, 20 + i);
        EXPECT_EQ(style->m_AfterDeserializeCalls, 1);
    }
}

TEST(ScriptFieldWrapperPasses, SafeReadResetsWhatTheStoredValueLacksAndLeavesUnstoredFieldsAlone)
{
    InstallScriptFieldPassTables();
    WrapPass_OnlyOffset stored;
    stored.m_Offset.m_Left = 1;
    stored.m_Offset.m_Right = 2;
    stored.m_Offset.m_Bottom = 4;
    TypeTree tree;
    GenerateTypeTreeForValue(stored, tree, 0, "Wrapped");
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(stored);

    Wrapped* target = aotrun::New<Wrapped>();
    target->m_Offset = WrapPass_New<RectOffsetWrapper>();
    *target->m_Offset->m_Ptr = ::RectOffset{9, 9, 9, 9};
    WrapPass_SafeRead(target, tree, bytes);
    EXPECT_EQ(target->m_Offset->m_Ptr->m_Left, 1);
    EXPECT_EQ(target->m_Offset->m_Ptr->m_Top, 0); // the default of a new offset, not the old 9
    EXPECT_EQ(target->m_Offset->m_Ptr->m_Bottom, 4);
    EXPECT_EQ(target->m_Curve, nullptr); // not stored: stays null
    EXPECT_EQ(target->m_Style, nullptr);
    EXPECT_EQ(target->m_Styles, nullptr);
}

TEST(ScriptFieldWrapperPasses, RemapVisitsTheNineStyleReferencesOfFieldsAndElements)
{
    InstallScriptFieldPassTables();
    for (bool writeBack : {true, false})
    {
        SCOPED_TRACE(writeBack);
        Wrapped* object = aotrun::New<Wrapped>();
        object->m_Styles = aotrun::New<List<StyleWrapper*>>();
        StyleWrapper* style = WrapPass_New<StyleWrapper>();
        style->m_Ptr->m_Normal.m_Background = 5;
        style->m_Ptr->m_OnFocused.m_Background = 6;
        style->m_Ptr->m_Font = 7;
        object->m_Styles->Add(style);
        object->m_Styles->Add(nullptr);

        WrapPass_Functor functor;
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        TransferScriptFields(kTransferRemapReferencesOnly, &transfer, object, Wrapped::StaticClass(),
                             nullptr);

        // The null m_Style field: nine zeros; then the list's style and its null element.
        std::vector<SInt32> expected(9, 0);
        const std::vector<SInt32> first = {5, 0, 0, 0, 0, 0, 0, 6, 7};
        expected.insert(expected.end(), first.begin(), first.end());
        expected.insert(expected.end(), 9, 0);
        EXPECT_EQ(functor.seen, expected);
        ASSERT_NE(object->m_Style, nullptr); // a new style with the default value
        EXPECT_EQ(object->m_Style->m_Ptr->m_FontSize, 0);
        const SInt32 shift = writeBack ? 1000 : 0;
        EXPECT_EQ(style->m_Ptr->m_Normal.m_Background, 5 + shift);
        EXPECT_EQ(style->m_Ptr->m_OnFocused.m_Background, 6 + shift);
        EXPECT_EQ(style->m_Ptr->m_Font, 7 + shift);
        ASSERT_EQ(object->m_Styles->get_Count(), 2);
        EXPECT_NE(object->m_Styles->get_Item(1), nullptr); // the null element got a wrapper
    }
}
} // namespace sftests
