// The instanced property layout: built-in substitution, one record per buffer position, type codes
// and shapes, packed strides, the sort order, merged built-in groups, and the draw arguments with
// their shared sheet reference.
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/InstancedProperties.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr UInt32 kIpFloat = 0, kIpInt = 1, kIpHalf = 3;

InstancedPropertyRecord* IpAdd(InstancedPropertyLayout& layout, const char* name, UInt32 offset,
                               UInt32 typeCode = kIpFloat, UInt32 rows = 1, UInt32 columns = 4, UInt32 stride = 64,
                               UInt8 buffer = 0)
{
    return AddInstancedProperty(layout, FastPropertyName(name), buffer, typeCode, rows, columns, stride, offset);
}
} // namespace

TEST(InstancedPropertyLayout, BuiltinArrayNamesAreRecordedUnderTheBuiltinName)
{
    InstancedPropertyLayout layout;
    const InstancedPropertyRecord* fade = IpAdd(layout, "kovra_LODFadeArray", 0, kIpFloat, 1, 2);
    ASSERT_NE(nullptr, fade);
    EXPECT_EQ(1, fade->builtin);
    EXPECT_STREQ("kovra_LODFade", fade->name.GetName());
    const InstancedPropertyRecord* plain = IpAdd(layout, "kovra_LODFade", 16, kIpFloat, 1, 2);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(kNotBuiltinInstanced, plain->builtin) << "only the array name marks a built-in";
    const InstancedPropertyRecord* matrices = IpAdd(layout, "kovra_ObjectToWorldArray", 32, kIpFloat, 4, 4);
    ASSERT_NE(nullptr, matrices);
    EXPECT_EQ(14, matrices->builtin);
}

TEST(InstancedPropertyLayout, TypeCodesAndShapesGiveStorageKindAndComponents)
{
    struct Case
    {
        UInt32 typeCode, rows, columns;
        bool added;
        InstancedStorage storage;
        InstancedKind kind;
        int components;
    };
    const Case cases[] = {
        {0, 1, 1, true, kInstancedStorageFloat32, kInstancedScalar, 1},
        {0, 1, 3, true, kInstancedStorageFloat32, kInstancedVector, 3},
        {0, 4, 4, true, kInstancedStorageFloat32, kInstancedMatrix, 16},
        {0, 3, 4, true, kInstancedStorageFloat32, kInstancedMatrix, 12},
        {3, 1, 4, true, kInstancedStorageFloat16, kInstancedVector, 4},
        {1, 1, 2, true, kInstancedStorageInt32, kInstancedVector, 2},
        {5, 1, 1, true, kInstancedStorageInt32, kInstancedScalar, 1},
        {2, 1, 4, false, {}, {}, 0},
        {4, 1, 4, false, {}, {}, 0},
        {6, 1, 4, false, {}, {}, 0},
        {0, 16, 16, false, {}, {}, 0}, // 256 components do not fit the record
    };
    for (const Case& c : cases)
    {
        InstancedPropertyLayout layout;
        ScopedLogCapture capture;
        const InstancedPropertyRecord* record = IpAdd(layout, "_IpShape", 0, c.typeCode, c.rows, c.columns);
        ASSERT_EQ(c.added, record != nullptr) << c.typeCode << " " << c.rows << "x" << c.columns;
        if (!c.added)
            continue;
        EXPECT_EQ(c.storage, record->GetStorage());
        EXPECT_EQ(c.kind, record->GetKind());
        EXPECT_EQ(c.components, record->components);
    }
}

TEST(InstancedPropertyLayout, OnePositionPerBufferRecordsSortedByBufferThenOffset)
{
    InstancedPropertyLayout layout;
    ASSERT_NE(nullptr, IpAdd(layout, "_IpB", 16, kIpFloat, 1, 4, 64, 1));
    ASSERT_NE(nullptr, IpAdd(layout, "_IpA", 32, kIpFloat, 1, 4, 64, 0));
    ASSERT_NE(nullptr, IpAdd(layout, "_IpC", 0, kIpFloat, 1, 4, 64, 1));
    ASSERT_NE(nullptr, IpAdd(layout, "_IpD", 0, kIpFloat, 1, 4, 64, 0));
    EXPECT_EQ(nullptr, IpAdd(layout, "_IpE", 16, kIpFloat, 1, 4, 64, 1)) << "buffer 1 offset 16 is taken";
    const char* expected[] = {"_IpD", "_IpA", "_IpC", "_IpB"};
    ASSERT_EQ(4u, layout.records.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(expected[i], layout.records[i].name.GetName()) << i;
}

TEST(InstancedPropertyLayout, PackedStrideWhenNotAStructMember)
{
    InstancedPropertyLayout layout;
    const InstancedPropertyRecord* half3 = IpAdd(layout, "_IpHalf3", 0, kIpHalf, 1, 3, 0);
    ASSERT_NE(nullptr, half3);
    EXPECT_EQ(6, half3->stride);
    const InstancedPropertyRecord* mat = IpAdd(layout, "_IpMat", 8, kIpFloat, 4, 4, 0);
    ASSERT_NE(nullptr, mat);
    EXPECT_EQ(64, mat->stride);
    EXPECT_EQ(112, IpAdd(layout, "_IpStruct", 100, kIpFloat, 1, 1, 112)->stride);
}

TEST(InstancedPropertyLayout, OffsetsAndStridesBeyondSixteenBitsAreRefused)
{
    InstancedPropertyLayout layout;
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, IpAdd(layout, "_IpFar", 70000));
    EXPECT_EQ(nullptr, IpAdd(layout, "_IpWide", 0, kIpFloat, 1, 4, 65536));
    EXPECT_TRUE(layout.records.empty());
    EXPECT_TRUE(capture.Contains("out of range"));
}

TEST(InstancedPropertyLayout, GroupsMergeOnlyWhenContiguousInTableOrder)
{
    struct Member
    {
        const char* name;
        UInt32 offset;
        UInt32 columns;
    };
    struct Case
    {
        const char* what;
        std::vector<Member> members;
        UInt32 mergedGroups;
    };
    const Case cases[] = {
        {"first SH group packed", {{"kovra_SHArArray", 0, 4}, {"kovra_SHAgArray", 16, 4}, {"kovra_SHAbArray", 32, 4}}, 0x10},
        {"first SH group with a gap", {{"kovra_SHArArray", 0, 4}, {"kovra_SHAgArray", 16, 4}, {"kovra_SHAbArray", 48, 4}}, 0},
        {"sprite colour before flip", {{"kovra_SpriteRendererColorArray", 0, 4}, {"kovra_SpriteFlipArray", 16, 2}}, 0},
        {"sprite flip then colour", {{"kovra_SpriteFlipArray", 0, 2}, {"kovra_SpriteRendererColorArray", 8, 4}}, 0x4},
        {"group cut short by the record count", {{"_IpOther", 0, 4}, {"kovra_SHBrArray", 16, 4}, {"kovra_SHBgArray", 32, 4}}, 0},
        {"two groups",
         {{"kovra_LightmapSTArray", 0, 4}, {"kovra_DynamicLightmapSTArray", 16, 4}, {"kovra_SHBrArray", 32, 4},
          {"kovra_SHBgArray", 48, 4}, {"kovra_SHBbArray", 64, 4}, {"kovra_SHCArray", 80, 4}},
         0x1000 | 0x80},
    };
    for (const Case& c : cases)
    {
        InstancedPropertyLayout layout;
        for (const Member& m : c.members)
            ASSERT_NE(nullptr, IpAdd(layout, m.name, m.offset, kIpFloat, 1, m.columns, 128)) << c.what;
        MarkMergedBuiltinGroups(layout);
        EXPECT_EQ(c.mergedGroups, layout.mergedGroups) << c.what;
    }
}

TEST(InstancedPropertyLayout, GroupMembersMustShareStrideAndStorage)
{
    InstancedPropertyLayout strides;
    IpAdd(strides, "kovra_LightmapSTArray", 0, kIpFloat, 1, 4, 128);
    IpAdd(strides, "kovra_DynamicLightmapSTArray", 16, kIpFloat, 1, 4, 96);
    MarkMergedBuiltinGroups(strides);
    EXPECT_EQ(0u, strides.mergedGroups);

    InstancedPropertyLayout storages;
    IpAdd(storages, "kovra_SpriteFlipArray", 0, kIpHalf, 1, 2, 128);
    IpAdd(storages, "kovra_SpriteRendererColorArray", 4, kIpFloat, 1, 4, 128);
    MarkMergedBuiltinGroups(storages);
    EXPECT_EQ(0u, storages.mergedGroups);
}

TEST(InstancedDrawArgs, InitRecordsWhatWasSuppliedAndTheOcclusionChannel)
{
    const Vector4f l1[3] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    const Vector4f occlusion = {0.5f, 0.25f, 0, 1};
    struct Case
    {
        bool withL1, withOcclusion;
        UInt32 suppress;
        UInt8 supplied;
        int channel;
    };
    const Case cases[] = {
        {false, false, 0x1004 | 0x10 | 0x80, 0, 2},
        {true, false, 0x1004 | 0x80, 1, 2},
        {true, true, 0x1004 | 0x80, 5, -1},
    };
    for (const Case& c : cases)
    {
        InstancedDrawArgs args;
        args.Init(nullptr, c.withL1 ? l1 : nullptr, nullptr, c.withOcclusion ? &occlusion : nullptr, 2);
        EXPECT_EQ(c.suppress, args.mergeSuppress);
        EXPECT_EQ(c.supplied, args.supplied);
        EXPECT_EQ(c.channel, args.occlusionChannel);
        EXPECT_EQ(c.withL1 ? 2.0f : 0.0f, args.sh[1].x);
        EXPECT_EQ(1.0f, args.sh[6].w) << "SHC keeps the default (0, 0, 0, 1) when L2 is not supplied";
        EXPECT_EQ(c.withOcclusion ? 0.25f : 0.0f, args.probeOcclusion.y);
    }
    InstancedDrawArgs defaults;
    EXPECT_EQ(0x1004u, defaults.mergeSuppress);
    EXPECT_EQ(0, defaults.occlusionChannel);
    EXPECT_EQ(1.0f, defaults.sh[6].w);
}

TEST(InstancedDrawArgs, CopiesShareTheSheetUntilTheLastOneGoes)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::CreateShared();
    // The creation reference is the test's own, so the count stays readable to the end.
    {
        InstancedDrawArgs args;
        args.Init(sheet, nullptr, nullptr, nullptr, -1);
        EXPECT_EQ(2, sheet->GetRefCount());
        InstancedDrawArgs copy(args);
        InstancedDrawArgs assigned;
        assigned = copy;
        assigned = assigned;
        EXPECT_EQ(4, sheet->GetRefCount());
        args.Init(sheet, nullptr, nullptr, nullptr, -1); // re-initialising keeps one reference per holder
        EXPECT_EQ(4, sheet->GetRefCount());
    }
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->Release();
}
