// Program parameters: adding (built-in transform slots, struct members, bad buffer and struct
// indices, the name set), MakeReady's order, counts and size, both writers in golden bytes, and the
// device-side readers of the texture and sampler sections.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
std::vector<UInt32> GpWords(const dynamic_array<UInt8>& bytes)
{
    std::vector<UInt32> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

UInt32 GpBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

void GpAppendFloats(std::vector<UInt32>& words, std::initializer_list<float> values)
{
    for (float v : values)
        words.push_back(GpBits(v));
}

class GpTextureDevice : public RecordingGfxDevice
{
public:
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override
    {
        RecordingGfxDevice::SetTextures(stage, count, bindings);
        received.assign(bindings, bindings + count);
    }
    std::vector<GfxTextureBinding> received;
};
} // namespace

TEST(GpuProgramParameters, MakeReadyOrdersScalarsVectorsMatricesAndCountsThem)
{
    GpuProgramParameters params;
    AddValueParam(params, "_GpF4", 0, 1, 0, 4, -1, -1);
    AddValueParam(params, "_GpF", 16, 1, 0, 1, -1, -1);
    AddMatrixParam(params, "_GpM", 20, 1, 0, 4, 4, -1, -1);
    AddValueParam(params, "_GpF2", 84, 1, 0, 2, -1, -1);
    MakeReady(params);
    const char* order[] = {"_GpF", "_GpF2", "_GpF4", "_GpM"};
    ASSERT_EQ(4u, params.values.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(order[i], params.values[i].name.GetName());
    EXPECT_EQ(1u, params.scalarCount);
    EXPECT_EQ(2u, params.vectorCount);
    EXPECT_EQ(1u, params.matrixCount);
    // (4 + 4) + (4 + 16) + (4 + 16) + (4 + 64) + 4 for the loose section, 12 for the three counts.
    EXPECT_EQ(116u + 4u + 12u, params.bufferSize);
}

TEST(GpuProgramParameters, TransformMatricesFillTheirSlots)
{
    GpuProgramParameters params;
    const int cb = AddConstantBuffer(params, "_GpPerDraw", 3, 256, 0);
    EXPECT_EQ(GpuParamResult::BuiltinOnly,
              AddMatrixParam(params, "kovra_ObjectToWorld", 0, 1, 0, 4, 4, cb, -1, true));
    EXPECT_EQ(GpuParamResult::Added, AddMatrixParam(params, "kovra_MatrixV", 64, 1, 0, 4, 4, -1, -1));
    EXPECT_EQ(0, params.builtinMatrices[0].index);
    EXPECT_EQ(1, params.builtinMatrices[0].flag);
    EXPECT_EQ((3ull << 32) | static_cast<UInt32>(params.constantBuffers[cb].name.index),
              params.builtinMatrices[0].constantBuffer);
    EXPECT_TRUE(params.constantBuffers[cb].values.empty()) << "the device sets the object matrix itself";
    EXPECT_EQ(64, params.builtinMatrices[2].index);
    ASSERT_EQ(1u, params.values.size());
    EXPECT_STREQ("kovra_MatrixV", params.values[0].name.GetName());
    EXPECT_EQ(-1, params.builtinMatrices[1].index);
}

TEST(GpuProgramParameters, ParametersNamingMissingBuffersOrStructsAreRefused)
{
    GpuProgramParameters params;
    const int cb = AddConstantBuffer(params, "_GpInstanced", 0, 1024, 1);
    const int array = AddStructParam(params, cb, "_GpArray", 0, 2, 112);
    ASSERT_EQ(0, array);
    ScopedLogCapture capture;
    EXPECT_EQ(GpuParamResult::BadBufferIndex, AddValueParam(params, "_GpX", 0, 1, 0, 4, 5, -1));
    EXPECT_EQ(GpuParamResult::BadStructIndex, AddValueParam(params, "_GpY", 0, 1, 0, 4, cb, 1));
    EXPECT_EQ(GpuParamResult::BadStructIndex, AddValueParam(params, "_GpZ", 0, 1, 0, 4, -1, 0));
    EXPECT_EQ(-1, AddStructParam(params, 7, "_GpW", 0, 2, 16));
    EXPECT_EQ(4u, capture.Count());
    EXPECT_EQ(GpuParamResult::Added, AddValueParam(params, "_GpMember", 96, 1, 0, 4, cb, array));
    ASSERT_EQ(1u, params.constantBuffers[cb].structs[array].members.size());
    EXPECT_EQ(96, params.constantBuffers[cb].structs[array].members[0].index);
}

TEST(GpuProgramParameters, NameSetHoldsEachNonBuiltinNameOnce)
{
    GpuProgramParameters params;
    PropertyNameSet names;
    AddValueParam(params, "_GpName2", 0, 1, 0, 4, -1, -1, &names);
    AddValueParam(params, "_GpName1", 16, 1, 0, 4, -1, -1, &names);
    AddTextureParam(params, "_GpName2", 0, 0, 2, false, &names);
    AddMatrixParam(params, "kovra_MatrixV", 32, 1, 0, 4, 4, -1, -1, false, &names);
    ASSERT_EQ(2u, names.size());
    EXPECT_TRUE(names[0] < names[1]);
}

TEST(GpuProgramParameters, EmptySetWritesOnlyTheSectionMarkers)
{
    GpuProgramParameters params;
    MakeReady(params);
    ShaderPropertySheet sheet;
    const std::vector<UInt32> expected = {0xFFFF, 0, 0xFFFFFFFF, 0};
    dynamic_array<UInt8> all, properties;
    ASSERT_TRUE(WriteAllParameters(params, {&sheet, nullptr}, all));
    ASSERT_TRUE(WritePropertyParameters(params, sheet, properties));
    EXPECT_EQ(expected, GpWords(all));
    EXPECT_EQ(expected, GpWords(properties));
}

TEST(GpuProgramParameters, WritingBeforeMakeReadyIsRefused)
{
    GpuProgramParameters params;
    AddValueParam(params, "_GpEarly", 0, 1, 0, 4, -1, -1);
    ShaderPropertySheet sheet;
    dynamic_array<UInt8> out;
    ScopedLogCapture capture;
    EXPECT_FALSE(WriteAllParameters(params, {&sheet, nullptr}, out));
    EXPECT_TRUE(out.empty());
}

TEST(GpuProgramParameters, FullWriterGoldenBytes)
{
    GpuProgramParameters params;
    AddValueParam(params, "_GpColors", 0, 3, 0, 4, -1, -1);   // 2 of 3 elements held
    AddValueParam(params, "_GpScale", 48, 0, 0, 1, -1, -1);   // array size 0: one element
    AddValueParam(params, "_GpMissing", 52, 1, 0, 2, -1, -1); // nobody holds it: zeros
    const int perDraw = AddConstantBuffer(params, "_GpPerDraw", 1, 64, 0);
    AddMatrixParam(params, "_GpMat", 0, 1, 0, 4, 4, perDraw, -1);
    AddConstantBuffer(params, "_GpInstanced", 2, 1024, 1);
    AddTextureParam(params, "_GpTex", 3, 5, 2, false);
    AddBufferParam(params, "_GpBuf", 0, 0, 0);
    AddSamplerParam(params, 0xAABBCCDD, 7);
    MakeReady(params);

    ShaderPropertySheet own, global;
    const float colors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    own.SetArray(FastPropertyName("_GpColors"), kShaderPropertyVector, colors, 2);
    global.SetFloat(FastPropertyName("_GpScale"), 0.5f);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(9, 10, 11));
    own.SetMatrix(FastPropertyName("_GpMat"), m);
    own.SetTexture(FastPropertyName("_GpTex"), 77, 2);
    global.SetBuffer(FastPropertyName("_GpBuf"), 0x1234);

    dynamic_array<UInt8> out;
    ASSERT_TRUE(WriteAllParameters(params, {&own, &global}, out));
    std::vector<UInt32> expected;
    expected.push_back(0x00010000u | 0); // _GpScale, sorted first
    GpAppendFloats(expected, {0.5f});
    expected.push_back(0x00010000u | 1); // _GpMissing (float2) before float4
    GpAppendFloats(expected, {0, 0, 0, 0});
    expected.push_back(0x00030000u | 2);
    GpAppendFloats(expected, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0});
    expected.push_back(0xFFFF);
    expected.push_back(0x00010000u | 0);
    for (int i = 0; i < 16; ++i)
        expected.push_back(GpBits(m.m_Data[i]));
    expected.push_back(0xFFFF);
    expected.push_back(0xFFFF); // the instanced buffer is not the full writer's
    expected.insert(expected.end(), {1, 3, 5, 0, 77});
    expected.insert(expected.end(), {0, 0x1234, 0xFFFFFFFF});
    expected.insert(expected.end(), {1, 0xAABBCCDD, 7});
    EXPECT_EQ(expected, GpWords(out));
    EXPECT_LE(out.size(), params.bufferSize);
}

TEST(GpuProgramParameters, PropertyWriterWritesOnlyWhatTheSheetHoldsWithinTheEstimate)
{
    GpuProgramParameters params;
    AddValueParam(params, "_GpHeld", 0, 1, 0, 4, -1, -1);
    AddValueParam(params, "_GpNotHeld", 16, 1, 0, 4, -1, -1);
    // A mode-1 buffer is skipped by the full writer but written by the property writer: the size
    // estimate must cover it.
    const int modeOne = AddConstantBuffer(params, "_GpModeOne", 1, 4096, 1);
    AddMatrixParam(params, "_GpBig", 0, 60, 0, 4, 4, modeOne, -1);
    const int modeTwo = AddConstantBuffer(params, "_GpModeTwo", 2, 64, 2);
    AddValueParam(params, "_GpHeld", 0, 1, 0, 4, modeTwo, -1);
    AddTextureParam(params, "_GpTex2D", 0, 0, 2, false);
    AddTextureParam(params, "_GpTexAny", 1, 1, 1, false);
    AddTextureParam(params, "_GpTex3D", 2, 2, 3, false);
    AddBufferParam(params, "_GpBufA", 0, 0, 0);
    AddBufferParam(params, "_GpBufB", 1, 0, 0);
    AddSamplerParam(params, 1, 2);
    MakeReady(params);

    ShaderPropertySheet sheet;
    const float v[4] = {1, 2, 3, 4};
    sheet.SetVector(FastPropertyName("_GpHeld"), v);
    std::vector<float> matrices(60 * 16, 2.0f);
    sheet.SetArray(FastPropertyName("_GpBig"), kShaderPropertyMatrix, matrices.data(), 60);
    sheet.SetTexture(FastPropertyName("_GpTex2D"), 5, 3); // dimension mismatch: left out
    sheet.SetTexture(FastPropertyName("_GpTexAny"), 6, 4);
    sheet.SetTexture(FastPropertyName("_GpTex3D"), 0, 3); // empty binding: left out
    sheet.SetBuffer(FastPropertyName("_GpBufB"), 0x99);

    dynamic_array<UInt8> out;
    ASSERT_TRUE(WritePropertyParameters(params, sheet, out));
    EXPECT_LE(out.size(), params.bufferSize);
    const std::vector<UInt32> words = GpWords(out);
    std::vector<UInt32> expected = {0x00010000u | 0};
    GpAppendFloats(expected, {1, 2, 3, 4});
    expected.push_back(0xFFFF);
    expected.push_back(0x003C0000u | 0);
    for (int i = 0; i < 60 * 16; ++i)
        expected.push_back(GpBits(2.0f));
    expected.push_back(0xFFFF);
    expected.push_back(0xFFFF); // mode 2 is skipped
    expected.insert(expected.end(), {1, 1, 1, 0, 6});
    expected.insert(expected.end(), {1, 0x99, 0xFFFFFFFF, 0});
    EXPECT_EQ(expected, words);
}

TEST(GpuProgramParameters, MultisamplingMismatchBindsTheDefaultTexture)
{
    struct Case
    {
        bool textureMultisampled, samplerMultisampled;
        UInt32 texture, multisampled;
        const char* message;
    };
    const Case cases[] = {
        {true, false, 0, 0, "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use Texture2DMS in the shader."},
        {false, true, 0, 0, "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the bindMS flag on the texture."},
        {true, true, 12, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        GpuProgramParameters params;
        AddTextureParam(params, "_GpMS", 4, 0, 2, c.samplerMultisampled);
        MakeReady(params);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_GpMS"), 12, 2, c.textureMultisampled);
        dynamic_array<UInt8> out;
        ScopedLogCapture capture;
        ASSERT_TRUE(WriteAllParameters(params, {&sheet, nullptr}, out));
        const std::vector<UInt32> words = GpWords(out);
        ASSERT_EQ(1u, words[1]);
        EXPECT_EQ(c.multisampled, words[4]);
        EXPECT_EQ(c.texture, words[5]);
        if (c.message != nullptr)
            EXPECT_TRUE(capture.Contains(c.message));
        else
            EXPECT_EQ(0u, capture.Count());
    }
}

TEST(GpuProgramParameters, ReadersHandTheWholeSectionToTheDevice)
{
    GpuProgramParameters params;
    AddTextureParam(params, "_GpR0", 2, 7, 2, false);
    AddTextureParam(params, "_GpR1", 3, 8, 2, false);
    AddSamplerParam(params, 0x11, 5);
    MakeReady(params);
    ShaderPropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_GpR0"), 40, 2);
    sheet.SetTexture(FastPropertyName("_GpR1"), 41, 2);
    dynamic_array<UInt8> out;
    ASSERT_TRUE(WriteAllParameters(params, {&sheet, nullptr}, out));

    GpTextureDevice device;
    const UInt8* end = out.data() + out.size();
    const UInt8* textures = out.data() + 4; // behind the empty loose section
    const UInt8* buffers = ReadTextureBindings(textures, end, device, kShaderFragment);
    ASSERT_EQ(textures + 4 + 32, buffers);
    ASSERT_EQ(2u, device.received.size());
    EXPECT_EQ(41u, device.received[1].texture);
    EXPECT_EQ(3, device.received[1].bindPoint);
    EXPECT_EQ(8u, device.received[1].samplerSettings);
    const UInt8* samplers = buffers + 4; // the empty buffer section
    EXPECT_EQ(end, ReadSamplerBindings(samplers, end, device, kShaderFragment));
    EXPECT_EQ(1u, device.RecordsNamed("SetTextureSamplerBindings").size());

    // A count that runs past the buffer is refused without calling the device.
    device.ClearRecords();
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, ReadTextureBindings(textures, textures + 20, device, kShaderFragment));
    EXPECT_TRUE(device.Records().empty());
    const UInt32 zero = 0;
    EXPECT_EQ(reinterpret_cast<const UInt8*>(&zero) + 4,
              ReadSamplerBindings(reinterpret_cast<const UInt8*>(&zero), reinterpret_cast<const UInt8*>(&zero) + 4,
                                  device, kShaderFragment));
    EXPECT_TRUE(device.Records().empty()) << "count 0 calls nothing";
}

TEST(GpuProgramParameters, FullWriterRecordsWhereValuesNotFromTheOwnSheetWent)
{
    GpuProgramParameters params;
    AddValueParam(params, "_GpOwnValue", 0, 1, 0, 4, -1, -1);
    AddValueParam(params, "_GpGlobalValue", 16, 2, 0, 4, -1, -1);
    AddValueParam(params, "kovra_SHAr", 48, 1, 0, 4, -1, -1);
    AddValueParam(params, "_GpNowhere", 64, 1, 0, 1, -1, -1);
    AddTextureParam(params, "_GpGlobalTex", 2, 6, 2, false);
    AddTextureParam(params, "_GpMissingTex", 3, 7, 2, false);
    AddBufferParam(params, "_GpOwnBuf", 0, 0, 0);
    MakeReady(params);
    ShaderPropertySheet own, global;
    const float v[4] = {1, 2, 3, 4};
    own.SetVector(FastPropertyName("_GpOwnValue"), v);
    own.SetBuffer(FastPropertyName("_GpOwnBuf"), 5);
    global.SetFloat(FastPropertyName("_GpPadding"), 0); // the value below starts at byte 4
    global.SetVector(FastPropertyName("_GpGlobalValue"), v);
    global.SetTexture(FastPropertyName("_GpGlobalTex"), 9, 2);

    GpuParamPatchCollector patches;
    patches.baseOffset = 1000;
    bool unresolved = false;
    dynamic_array<UInt8> out;
    ASSERT_TRUE(WriteAllParameters(params, {&own, &global}, out, &patches, &unresolved));
    EXPECT_TRUE(unresolved) << "a texture nobody holds";

    // Sorted: _GpNowhere (scalar, position 0), then the vectors in declaration order.
    ASSERT_EQ(1u, patches.patches[0].size());
    const GpuParamPatch& nowhere = patches.patches[0][0];
    EXPECT_EQ(1000u + 4, nowhere.offset) << "behind the first header word";
    EXPECT_EQ(0xFFFFFFFFu, nowhere.source);
    EXPECT_EQ(static_cast<UInt32>(FastPropertyName("_GpNowhere").index), nowhere.name);
    EXPECT_EQ(0, nowhere.available);
    EXPECT_EQ(1, nowhere.count);

    ASSERT_EQ(2u, patches.patches[1].size()) << "the own vector is not patched";
    const GpuParamPatch& fallback = patches.patches[1][0];
    EXPECT_EQ(1000u + 8 + 4 + 16 + 4, fallback.offset);
    EXPECT_EQ(4u, fallback.source) << "byte offset in the global sheet";
    EXPECT_EQ(1, fallback.available);
    EXPECT_EQ(2, fallback.count);
    const GpuParamPatch& builtin = patches.patches[1][1];
    EXPECT_EQ(kPropertyNameBuiltinVector, builtin.name & kPropertyNameTagMask);
    EXPECT_EQ(builtin.name & ~kPropertyNameTagMask, builtin.source);
    EXPECT_EQ(3u, patches.totals[1]);

    ASSERT_EQ(1u, patches.patches[3].size());
    EXPECT_EQ(2u, patches.patches[3][0].index);
    EXPECT_EQ(6u, patches.patches[3][0].samplerIndex);
    EXPECT_TRUE(patches.patches[4].empty());
    UInt32 textureId;
    std::memcpy(&textureId, out.data() + (patches.patches[3][0].offset - 1000) + 12, 4);
    EXPECT_EQ(9u, textureId) << "the patch points at the binding";
}

TEST(GpuProgramParameters, FullWriterTakesBuiltinsFromTheDeviceTables)
{
    GpuProgramParameters params;
    AddValueParam(params, "kovra_SHAr", 0, 1, 0, 4, -1, -1);
    AddValueParam(params, "kovra_SHAg", 16, 1, 0, 1, -1, -1); // a float reads the first component
    AddMatrixParam(params, "kovra_MatrixV", 32, 1, 0, 4, 4, -1, -1);
    MakeReady(params);
    const FastPropertyName shar("kovra_SHAr"), shag("kovra_SHAg"), view("kovra_MatrixV");
    ASSERT_EQ(kPropertyNameBuiltinVector, static_cast<UInt32>(shar.index) & kPropertyNameTagMask);
    ASSERT_EQ(kPropertyNameBuiltinMatrix, static_cast<UInt32>(view.index) & kPropertyNameTagMask);
    auto tableIndex = [](FastPropertyName name) { return int(UInt32(name.index) & ~kPropertyNameTagMask); };

    RecordingGfxDevice device;
    const float sharValue[4] = {1, 2, 3, 4}, shagValue[4] = {5, 6, 7, 8};
    Matrix4x4f viewValue;
    for (int i = 0; i < 16; ++i)
        viewValue.m_Data[i] = float(10 + i);
    ASSERT_TRUE(device.SetBuiltinVectorValue(tableIndex(shar), sharValue));
    ASSERT_TRUE(device.SetBuiltinVectorValue(tableIndex(shag), shagValue));
    ASSERT_TRUE(device.SetBuiltinMatrixValue(tableIndex(view), viewValue));

    struct Case
    {
        const char* what;
        bool withDevice;
    };
    for (const Case& c : {Case{"the device's values", true}, Case{"zeros without a device", false}})
    {
        SCOPED_TRACE(c.what);
        SetGfxDevice(c.withDevice ? &device : nullptr);
        ShaderPropertySheet own;
        GpuParamPatchCollector patches;
        dynamic_array<UInt8> out;
        ASSERT_TRUE(WriteAllParameters(params, {&own, nullptr}, out, &patches));
        SetGfxDevice(nullptr);
        // Sorted: the float, the vector, then the matrix; each behind its header word.
        std::vector<UInt32> expected;
        expected.push_back(0x00010000u | 0);
        GpAppendFloats(expected, {c.withDevice ? 5.0f : 0.0f});
        expected.push_back(0x00010000u | 1);
        if (c.withDevice)
            GpAppendFloats(expected, {1, 2, 3, 4});
        else
            GpAppendFloats(expected, {0, 0, 0, 0});
        expected.push_back(0x00010000u | 2);
        for (int i = 0; i < 16; ++i)
            expected.push_back(GpBits(c.withDevice ? float(10 + i) : 0.0f));
        const std::vector<UInt32> words = GpWords(out);
        ASSERT_GE(words.size(), expected.size());
        EXPECT_EQ(expected, std::vector<UInt32>(words.begin(), words.begin() + expected.size()));
        // Built-ins stay patched either way: a recorded buffer is refreshed with later values.
        EXPECT_EQ(patches.patches[0].size() + patches.patches[1].size() + patches.patches[2].size(), 3u);
    }
}
