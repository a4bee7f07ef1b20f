// Built-in parameter names: lookups through canonical names, aliases and array names, names of IDs
// and array lengths.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace
{
class BuiltinShaderParams : public ::testing::Test
{
protected:
    void SetUp() override { InitBuiltinShaderParamNames(); }
    void TearDown() override { CleanupBuiltinShaderParamNames(); }
};

struct BspTable
{
    const char* label;
    bool (*find)(const char*, int*);
    const char* (*name)(int);
    int count;
};
const BspTable kBspTables[] = {
    {"transform", &FindBuiltinTransformParam, &GetBuiltinTransformParamName, kBuiltinTransformParamCount},
    {"vector", &FindBuiltinVectorParam, &GetBuiltinVectorParamName, kBuiltinVectorParamCount},
    {"matrix", &FindBuiltinMatrixParam, &GetBuiltinMatrixParamName, kBuiltinMatrixParamCount},
    {"texture", &FindBuiltinTextureParam, &GetBuiltinTextureParamName, kBuiltinTextureParamCount},
};
} // namespace

TEST_F(BuiltinShaderParams, EveryCanonicalNameFindsItsOwnId)
{
    for (const BspTable& table : kBspTables)
    {
        for (int id = 0; id < table.count; ++id)
        {
            int found = -1;
            ASSERT_TRUE(table.find(table.name(id), &found)) << table.label << " " << id;
            EXPECT_EQ(id, found) << table.label << " " << table.name(id);
        }
        EXPECT_STREQ("<noninit>", table.name(table.count)) << table.label;
        EXPECT_STREQ("<noninit>", table.name(-1)) << table.label;
    }
}

TEST_F(BuiltinShaderParams, AliasesArraysAndUnknownNames)
{
    const struct
    {
        int table; // index into kBspTables
        const char* name;
        int expectedId; // -1: not built-in
    } cases[] = {
        {1, "kovra_LightColor", 0},
        {1, "kovra_LightColor0", 0},
        {1, "glstate_light2_position", 10},
        {1, "glstate_light3_spotDirection", 19},
        {1, "kovra_CameraWorldClipPlanes", 90},
        {1, "kovra_HalfStereoSeparation", 120},
        {2, "_World2Shadow2", 8},
        {2, "kovra_WorldToShadow", 6},
        {2, "_LightMatrix0", 15},
        {0, "_Object2World", 0},
        {0, "_World2Object", 1},
        {3, "White", -1},
        {3, "grey", 4},
        {3, "", -1},
        {1, "kovra_LightColor8", -1},
        {1, "kovra_LightColo", -1},
        {0, "kovra_MatrixVP", 5},
        {2, "kovra_MatrixVP", 3},
    };
    for (const auto& c : cases)
    {
        int id = -1;
        const bool found = kBspTables[c.table].find(c.name, &id);
        EXPECT_EQ(c.expectedId >= 0, found) << c.name;
        if (c.expectedId >= 0)
        {
            EXPECT_EQ(c.expectedId, id) << c.name;
        }
    }
}

TEST_F(BuiltinShaderParams, ArrayLengthsAreRecordedUnderTheFirstId)
{
    const struct
    {
        int (*length)(int);
        int id;
        int expected;
    } cases[] = {
        {&GetBuiltinVectorArrayLength, 0, 8},    {&GetBuiltinVectorArrayLength, 1, 1},
        {&GetBuiltinVectorArrayLength, 8, 8},    {&GetBuiltinVectorArrayLength, 16, 8},
        {&GetBuiltinVectorArrayLength, 24, 8},   {&GetBuiltinVectorArrayLength, 48, 4},
        {&GetBuiltinVectorArrayLength, 56, 4},   {&GetBuiltinVectorArrayLength, 90, 6},
        {&GetBuiltinVectorArrayLength, 120, 1},  {&GetBuiltinVectorArrayLength, 121, 1},
        {&GetBuiltinMatrixArrayLength, 6, 4},    {&GetBuiltinMatrixArrayLength, 7, 1},
        {&GetBuiltinMatrixArrayLength, 0, 1},    {&GetBuiltinMatrixArrayLength, -3, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.length(c.id)) << c.id;
}

TEST(BuiltinShaderParamsLifetime, NoNameIsBuiltInBeforeInitOrAfterCleanup)
{
    // Other tests of this program may have started the tables already (in any order): begin from a
    // clean-up and leave the tables as they were found.
    int id = -1;
    const bool startedBefore = FindBuiltinVectorParam("_Time", &id);
    CleanupBuiltinShaderParamNames();
    EXPECT_FALSE(FindBuiltinVectorParam("_Time", &id));
    InitBuiltinShaderParamNames();
    InitBuiltinShaderParamNames(); // a second start keeps the tables
    EXPECT_TRUE(FindBuiltinVectorParam("_Time", &id));
    EXPECT_EQ(75, id);
    CleanupBuiltinShaderParamNames();
    EXPECT_FALSE(FindBuiltinVectorParam("_Time", &id));
    if (startedBefore)
        InitBuiltinShaderParamNames();
}
