// The compiled command lists of a fixture class: which fields qualify, their order, the row flags
// and the nested counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

namespace sftests
{
namespace
{
struct FrameExpectedCommand
{
    const char* name;
    UInt32 metaFlags;
    SInt32 nestedCount;
};

SerializationCommandList FrameTest_Compile(ScriptingClassPtr klass, ScriptTransferKind key)
{
    InstallScriptFieldTestTables();
    SerializationCommandList list;
    ScriptFieldCompileContext context = {klass, 0, key, GetConverterTable(key)};
    CompileScriptClassCommands(context, list, false, nullptr);
    return list;
}
} // namespace

TEST(ScriptFieldFrame, MixedClassCompilesQualifyingFieldsBaseFirstInDeclarationOrder)
{
    const FrameExpectedCommand expected[] = {
        {"m_BaseValue", 0, 0},
        {"m_Flag", kBoolByteFlag, 0},
        {"m_Count", 0, 0},
        {"m_Short", 0, 0},
        {"m_Speed", 0, 0},
        {"m_Name", 0, 0},
        {"m_Pos", 0, 0},
        {"m_Ints", 0, 0},
        {"m_List", 0, 0},
        {"m_Inner", 0, 2},
        {"a", 0, 0},
        {"b", 0, 0},
        {"m_Node", 0, 1}, // "self" is of its own, non-engine class: skipped
        {"value", 0, 0},
        {"m_Nodes", 0, 1},
        {"value", 0, 0},
        {"m_Ref", 0, 0},
        {"m_Kept", 0, 0}, // private with SerializeField; m_Hidden, m_ReadOnly, m_Loose, s_Static skipped
        {"m_Wide", 0, 0},
    };
    for (ScriptTransferKind key : {kTransferStreamRead, kTransferStreamWrite})
    {
        SerializationCommandList list = FrameTest_Compile(Mixed::StaticClass(), key);
        ASSERT_EQ(list.commands.size(), std::size(expected)) << "key " << key;
        for (size_t i = 0; i < std::size(expected); ++i)
        {
            EXPECT_STREQ(list.commands[i].name, expected[i].name) << i;
            EXPECT_EQ(list.commands[i].metaFlags, expected[i].metaFlags) << expected[i].name;
            EXPECT_EQ(list.commands[i].nestedCount, expected[i].nestedCount) << expected[i].name;
        }
        const ConverterTable& table = *GetConverterTable(key);
        EXPECT_EQ(list.commands[7].function, table.transferList);  // array
        EXPECT_EQ(list.commands[8].function, table.transferList);  // generic list
        EXPECT_EQ(list.commands[9].function, table.nestedClassRow.transferValue);
        EXPECT_EQ(list.commands[14].elementFunction, table.nestedClassRow.transferArray);
        EXPECT_EQ(list.commands[16].function, table.engineObjectRow.transferValue);
        EXPECT_EQ(list.commands[9].isValueType, 1);
        EXPECT_EQ(list.commands[12].isValueType, 0);
    }
}

TEST(ScriptFieldFrame, RowLookupMatchesByIdentityAndEngineObjectsBySubclass)
{
    InstallScriptFieldTestTables();
    const ConverterTable& table = *GetConverterTable(kTransferStreamRead);
    const ScriptFieldClasses& classes = GetScriptFieldClasses();
    EXPECT_EQ(FindConverterRow(table, classes.rowClasses[kRowBoolean], nullptr)->metaFlags, kBoolByteFlag);
    EXPECT_EQ(FindConverterRow(table, classes.rowClasses[kRowByte], nullptr)->metaFlags, 0u);
    EXPECT_EQ(FindConverterRow(table, classes.rowClasses[kRowByte], nullptr)->transferValue,
              FindConverterRow(table, classes.rowClasses[kRowBoolean], nullptr)->transferValue);
    EXPECT_EQ(FindConverterRow(table, classes.rowClasses[kRowChar], nullptr)->metaFlags, kCharPropertyMask);
    EXPECT_EQ(FindConverterRow(table, Mixed::StaticClass(), nullptr), &table.engineObjectRow);
    EXPECT_EQ(FindConverterRow(table, Node::StaticClass(), nullptr), nullptr);
    EXPECT_EQ(FindConverterRow(table, nullptr, nullptr), nullptr);
}

TEST(ScriptFieldFrame, RegisteringATableAgainReplacesIt)
{
    InstallScriptFieldTestTables();
    ConverterTable* first = new ConverterTable();
    RegisterConverterTable(40, first);
    EXPECT_EQ(GetConverterTable(40), first);
    ConverterTable* second = new ConverterTable();
    RegisterConverterTable(40, second); // the first is released, not leaked (ASan checks)
    EXPECT_EQ(GetConverterTable(40), second);
    EXPECT_EQ(GetConverterTable(39), nullptr);
    RegisterConverterTable(40, nullptr);
}
} // namespace sftests
