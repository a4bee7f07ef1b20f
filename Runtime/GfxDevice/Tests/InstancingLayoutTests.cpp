// Instancing support per renderer, the layout built from a pass's programs (instance limits in
// fixed and dynamic mode, warnings for buffers and members it cannot use, the property kinds),
// buffer preparation with the sizes the device is told, sheets that can be instanced, keywords.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingLayout.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
GraphicsCaps IlCaps(bool instancing, UInt32 maxCB, UInt32 maxDynamic)
{
    GraphicsCaps caps;
    caps.hasInstancing = instancing;
    caps.maxConstantBufferSize = maxCB;
    caps.maxInstancesDynamic = maxDynamic;
    return caps;
}

// Restores the process-wide instancing flags after each test.
class InstancingLayoutTest : public ::testing::Test
{
protected:
    void TearDown() override { ComputeInstancingSupport(IlCaps(false, 0, 0), 4); }
};

// A program whose instanced buffer holds one struct array: members at the given offsets.
GpuProgramParameters IlProgram(int arraySize, int structSize, std::initializer_list<std::pair<const char*, int>> members,
                               const char* buffer = "_IlInstanced")
{
    GpuProgramParameters params;
    const int cb = AddConstantBuffer(params, buffer, 0, arraySize * structSize, kInstancedConstantBufferMode);
    const int array = AddStructParam(params, cb, "_IlArray", 0, arraySize, structSize);
    for (const auto& [name, offset] : members)
        AddValueParam(params, name, offset, 1, 0, 4, cb, array);
    return params;
}

class IlDevice : public RecordingGfxDevice
{
public:
    void SetConstantBuffers(const UInt64* keys, const int* bindPoints, int count, ShaderType stage) override
    {
        RecordingGfxDevice::SetConstantBuffers(keys, bindPoints, count, stage);
        declared.assign(keys, keys + count);
    }
    std::vector<UInt64> declared;
};
} // namespace

TEST_F(InstancingLayoutTest, SupportFlagsPerRenderer)
{
    struct Case
    {
        bool instancing;
        UInt32 maxCB;
        SInt32 renderer;
        UInt32 flags;
    };
    const Case cases[] = {
        {true, 65536, 16, 0x1 | 0x2 | 0x8},
        {true, 65536, 11, 0x1 | 0x2 | 0x4},
        {true, 65536, 17, 0x1 | 0x2 | 0x4},
        {true, 65536, 8, 0x1},
        {true, 0, 16, 0x1},
        {false, 65536, 16, 0},
    };
    for (const Case& c : cases)
    {
        ComputeInstancingSupport(IlCaps(c.instancing, c.maxCB, 500), c.renderer);
        EXPECT_EQ(c.flags, GetInstancingSupportFlags()) << c.renderer;
        EXPECT_EQ((c.flags & 0x6) == 0x6, IsInstanceCountRoundedTo32());
    }
    ComputeInstancingSupport(IlCaps(true, 1 << 20, 500), 16);
    EXPECT_EQ(65536u, GetInstancingMaxConstantBufferSize()) << "limited to 64 KiB";
}

TEST_F(InstancingLayoutTest, DynamicModeFitsTheBufferLimitOrTheInstanceLimit)
{
    const GpuProgramParameters program =
        IlProgram(2, 112, {{"_IlA", 0}, {"_IlB", 16}, {"_IlLast", 96}, {"_IlMiddle", 48}});
    const GpuProgramParameters* stages[kInstancingStageCount] = {&program};
    struct Case
    {
        SInt32 renderer;
        SInt32 maxInstances;
    };
    const Case cases[] = {{16, (65536 - 96) / 112}, {11, 500}};
    for (const Case& c : cases)
    {
        ComputeInstancingSupport(IlCaps(true, 65536, 500), c.renderer);
        InstancingLayout layout;
        SetupInstancingLayout(layout, stages, kInstancingStageCount);
        EXPECT_EQ(1, layout.dynamicCount);
        EXPECT_EQ(c.maxInstances, layout.maxInstances) << c.renderer;
        ASSERT_EQ(1u, layout.lastPropertyOfBuffer.size());
        EXPECT_STREQ("_IlLast", layout.properties.records[layout.lastPropertyOfBuffer[0]].name.GetName());
    }
    EXPECT_EQ(584, (65536 - 96) / 112);
}

TEST_F(InstancingLayoutTest, PreparingRoundsTheDeclaredSizeInRoundedMode)
{
    ComputeInstancingSupport(IlCaps(true, 65536, 500), 11);
    const GpuProgramParameters program = IlProgram(2, 112, {{"_IlA", 0}, {"_IlLast", 96}});
    const GpuProgramParameters* stages[1] = {&program};
    InstancingLayout layout;
    SetupInstancingLayout(layout, stages, 1);
    IlDevice device;
    InstancingBuffers buffers;
    ASSERT_TRUE(PrepareInstancingBuffers(layout, device, 70, buffers));
    ASSERT_EQ(1u, buffers.sizes.size());
    EXPECT_EQ(69u * 112 + 112, buffers.sizes[0]) << "the upload covers the instances drawn";
    // 96 instances rounded up: 95 * 112 + 112 = 10752 bytes, declared as 12288.
    ASSERT_EQ(1u, device.declared.size());
    EXPECT_EQ(12288u, device.declared[0] >> 32);
    EXPECT_EQ(layout.buffers[0] & 0xFFFFFFFFu, device.declared[0] & 0xFFFFFFFFu);
    ASSERT_NE(nullptr, buffers.data[0]);
    JobFence none;
    device.UpdateConstantBuffers(none, buffers.data.data(), buffers.keys.data(), buffers.sizes.data(), 1);

    ScopedLogCapture capture;
    EXPECT_FALSE(PrepareInstancingBuffers(layout, device, 0, buffers));
    EXPECT_FALSE(PrepareInstancingBuffers(layout, device, 501, buffers)) << "more than one draw may take";
}

TEST_F(InstancingLayoutTest, FixedModeTakesTheSmallestDeclaredArray)
{
    ComputeInstancingSupport(IlCaps(true, 65536, 500), 16);
    GpuProgramParameters program;
    const int cb = AddConstantBuffer(program, "_IlTwoArrays", 0, 4096, kInstancedConstantBufferMode);
    const int first = AddStructParam(program, cb, "_IlFirst", 0, 32, 64);
    const int second = AddStructParam(program, cb, "_IlSecond", 2048, 24, 16);
    AddMatrixParam(program, "kovra_ObjectToWorldArray", 0, 1, 0, 4, 4, cb, first);
    AddValueParam(program, "_IlColor", 0, 1, 0, 4, cb, second);
    const GpuProgramParameters* stages[1] = {&program};
    InstancingLayout layout;
    SetupInstancingLayout(layout, stages, 1);
    EXPECT_EQ(0, layout.dynamicCount);
    EXPECT_EQ(24, layout.maxInstances);
    EXPECT_EQ(1u << 14, layout.builtinMask);
    ASSERT_EQ(1u, layout.propertyKinds.size());
    EXPECT_EQ(kInstancingPropertyVector, layout.propertyKinds[0].kind);

    IlDevice device;
    InstancingBuffers buffers;
    ASSERT_TRUE(PrepareInstancingBuffers(layout, device, 24, buffers));
    EXPECT_TRUE(device.declared.empty()) << "fixed-size buffers keep their declared size";
    EXPECT_EQ(2048u + 23 * 16 + 16, buffers.sizes[0]);
    JobFence none;
    device.UpdateConstantBuffers(none, buffers.data.data(), buffers.keys.data(), buffers.sizes.data(), 1);
}

TEST_F(InstancingLayoutTest, BuffersAndArraysItCannotUseAreWarnedAboutAndLeftOut)
{
    ComputeInstancingSupport(IlCaps(true, 65536, 500), 16);
    GpuProgramParameters plain;
    const int cb = AddConstantBuffer(plain, "_IlPlain", 0, 256, kInstancedConstantBufferMode);
    AddValueParam(plain, "_IlLoose", 0, 4, 0, 4, cb, -1);
    AddStructParam(plain, cb, "_IlArray", 64, 2, 16);
    GpuProgramParameters single;
    const int cb2 = AddConstantBuffer(single, "_IlSingle", 0, 256, kInstancedConstantBufferMode);
    AddStructParam(single, cb2, "_IlNotArray", 0, 0, 16);
    struct Case
    {
        const GpuProgramParameters* program;
        const char* message;
    };
    const Case cases[] = {
        {&plain, "Instancing: CB '_IlPlain' has non-struct arrays. Ignoring."},
        {&single, "Instancing: Ignore non-array property '_IlNotArray' declared in CB '_IlSingle'."},
    };
    for (const Case& c : cases)
    {
        const GpuProgramParameters* stages[2] = {nullptr, c.program};
        InstancingLayout layout;
        ScopedLogCapture capture;
        SetupInstancingLayout(layout, stages, 2);
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ(c.message, capture.Records()[0].message);
        EXPECT_EQ(-1, layout.maxInstances);
        EXPECT_TRUE(layout.properties.records.empty());
    }
}

TEST_F(InstancingLayoutTest, SheetsCanBeInstancedOnlyWithPlainMatchingValues)
{
    ComputeInstancingSupport(IlCaps(true, 65536, 500), 16);
    GpuProgramParameters program = IlProgram(2, 32, {{"_IlTint", 0}, {"_IlOffset", 16}});
    AddValueParam(program, "_IlGlobal", 0, 1, 0, 4, -1, -1);
    const GpuProgramParameters* stages[1] = {&program};
    InstancingLayout layout;
    SetupInstancingLayout(layout, stages, 1);
    ASSERT_EQ(3u, layout.propertyKinds.size());

    const float v[4] = {1, 2, 3, 4};
    struct Case
    {
        const char* what;
        void (*fill)(ShaderPropertySheet&, const float*);
        bool instanceable;
    };
    const Case cases[] = {
        {"empty", [](ShaderPropertySheet&, const float*) {}, true},
        {"instanced vector", [](ShaderPropertySheet& s, const float* x) { s.SetVector(FastPropertyName("_IlTint"), x); }, true},
        {"unused float", [](ShaderPropertySheet& s, const float*) { s.SetFloat(FastPropertyName("_IlUnused"), 1); }, true},
        {"instanced name as a float", [](ShaderPropertySheet& s, const float*) { s.SetFloat(FastPropertyName("_IlTint"), 1); }, false},
        {"shared value", [](ShaderPropertySheet& s, const float* x) { s.SetVector(FastPropertyName("_IlGlobal"), x); }, false},
        {"float array", [](ShaderPropertySheet& s, const float* x) { s.SetArray(FastPropertyName("_IlUnused"), kShaderPropertyFloat, x, 2); }, false},
        {"texture", [](ShaderPropertySheet& s, const float*) { s.SetTexture(FastPropertyName("_IlTex"), 3, 2); }, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        c.fill(sheet, v);
        EXPECT_EQ(c.instanceable, CanInstanceSheet(layout, sheet)) << c.what;
    }
}

TEST(InstancingKeywords, ModesSetOneKeywordAndKeepTheOthers)
{
    const UInt64 instancing = 1ull << kKeywordInstancingOn, procedural = 1ull << kKeywordProceduralInstancingOn;
    UInt64 word = 0xF0ull | instancing;
    SetInstancingKeywords(word, 2);
    EXPECT_EQ(0xF0ull | procedural, word);
    SetInstancingKeywords(word, 1);
    EXPECT_EQ(0xF0ull | instancing, word);
    SetInstancingKeywords(word, 0);
    EXPECT_EQ(0xF0ull, word);
    EXPECT_STREQ("kovra_BaseInstanceID", GetBaseInstanceIDName().GetName());
}

TEST_F(InstancingLayoutTest, BufferSizesCoverEveryRecordAndBuffersWithoutRecordsNeedNone)
{
    ComputeInstancingSupport(IlCaps(true, 65536, 500), 8);
    GpuProgramParameters program;
    // Two arrays from data whose strides disagree: the first array's elements reach furthest.
    const int cb = AddConstantBuffer(program, "_IlOdd", 0, 2048, kInstancedConstantBufferMode);
    const int wide = AddStructParam(program, cb, "_IlWide", 0, 10, 100);
    const int narrow = AddStructParam(program, cb, "_IlNarrow", 50, 10, 60);
    AddValueParam(program, "_IlScalar", 0, 1, 0, 1, cb, wide);
    AddValueParam(program, "_IlVector", 0, 1, 0, 4, cb, narrow);
    // A buffer whose only struct is not an array is listed but holds no record.
    const int empty = AddConstantBuffer(program, "_IlEmpty", 1, 64, kInstancedConstantBufferMode);
    AddStructParam(program, empty, "_IlNotArray", 0, 0, 16);
    const GpuProgramParameters* stages[1] = {&program};
    InstancingLayout layout;
    ScopedLogCapture capture;
    SetupInstancingLayout(layout, stages, 1);
    ASSERT_EQ(10, layout.maxInstances);
    ASSERT_EQ(2u, layout.buffers.size());
    EXPECT_EQ(kNoInstancedRecord, layout.lastPropertyOfBuffer[1]);

    IlDevice device;
    InstancingBuffers buffers;
    ASSERT_TRUE(PrepareInstancingBuffers(layout, device, 10, buffers));
    EXPECT_EQ(9u * 100 + 4, buffers.sizes[0]) << "not 9 * 60 + 66 from the record that ends last";
    EXPECT_EQ(0u, buffers.sizes[1]);
    JobFence none;
    device.UpdateConstantBuffers(none, buffers.data.data(), buffers.keys.data(), buffers.sizes.data(), 2);
}
