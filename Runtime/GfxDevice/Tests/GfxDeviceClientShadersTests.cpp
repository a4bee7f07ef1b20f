// Binding passes through the device client, and display lists whose shader values are refreshed
// on every call. Each script runs directly on the oracle device, through the client without a
// thread and through the client with its render thread on a small ring; the device logs (with
// every parameter buffer by content) must be equal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Internal/ShaderPropertySheetStream.h"
#include "Runtime/GfxDevice/Internal/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/ShaderPassData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kShTestRing = 4096;

Matrix4x4f ShTests_Matrix(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = seed + 0.5f * float(i);
    return m;
}

// Programs of three kinds with parameter sets that read from the pass's own sheet, the global
// sheet, the device's built-ins and names nobody holds yet; one set is larger than half the ring.
struct ShTestPasses
{
    GpuProgram vertex, fragment, combined;
    GpuProgramParameters vertexParams, fragmentParams, bigParams;
    ShaderPropertySheet own;

    ShTestPasses()
    {
        combined.m_ProgramCode = kGpuProgramTypeCombined;
        AddValueParam(vertexParams, "_ShScale", 0, 1, 0, 1, -1, -1);   // own sheet
        AddValueParam(vertexParams, "_ShTint", 16, 1, 0, 4, -1, -1);   // global sheet
        AddValueParam(vertexParams, "kovra_SHAr", 32, 1, 0, 4, -1, -1); // device built-in
        AddValueParam(vertexParams, "_ShLate", 48, 2, 0, 4, -1, -1);   // nobody, until later
        AddMatrixParam(vertexParams, "_ShBones", 64, 3, 0, 4, 4, -1, -1); // global holds one of three
        AddTextureParam(vertexParams, "_ShMain", 0, 0, 2, false);        // global sheet
        AddBufferParam(vertexParams, "_ShBuffer", 1, 0, 0);              // global sheet
        MakeReady(vertexParams);
        AddValueParam(fragmentParams, "_ShTint", 0, 1, 0, 4, -1, -1);
        AddValueParam(fragmentParams, "_ShScale", 16, 1, 0, 1, -1, -1);
        AddTextureParam(fragmentParams, "_ShDetail", 1, 1, 2, false); // own sheet
        MakeReady(fragmentParams);
        AddMatrixParam(bigParams, "_ShPalette", 0, 40, 0, 4, 4, -1, -1); // 2560 bytes: streamed
        MakeReady(bigParams);

        own.SetFloat(FastPropertyName("_ShScale"), 2.5f);
        own.SetTexture(FastPropertyName("_ShDetail"), 7, 2);
        std::vector<Matrix4x4f> palette;
        for (int i = 0; i < 40; ++i)
            palette.push_back(ShTests_Matrix(float(i)));
        own.SetArray(FastPropertyName("_ShPalette"), kShaderPropertyMatrix, palette[0].m_Data, 40);
    }

    ShaderPassData Pass(const ShaderPropertySheet* global, bool withBig) const
    {
        ShaderPassData pass;
        pass.stages.programs[kShaderVertex] = const_cast<GpuProgram*>(&vertex);
        pass.stages.parameters[kShaderVertex] = &vertexParams;
        pass.stages.programs[kShaderFragment] = const_cast<GpuProgram*>(&fragment);
        pass.stages.parameters[kShaderFragment] = &fragmentParams;
        if (withBig)
        {
            pass.stages.programs[kShaderGeometry] = const_cast<GpuProgram*>(&combined);
            pass.stages.parameters[kShaderGeometry] = &bigParams;
        }
        // A stage's parameters without its program are not bound.
        pass.stages.parameters[kShaderHull] = &fragmentParams;
        pass.globalProperties = global;
        return pass;
    }
};

// The global sheet in its first state; ShTests_Change gives its later states (values changed in
// place, one name added behind the others so the recorded offsets still hold).
void ShTests_FillGlobal(ShaderPropertySheet& global)
{
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    global.SetVector(FastPropertyName("_ShTint"), tint);
    global.SetArray(FastPropertyName("_ShBones"), kShaderPropertyMatrix, ShTests_Matrix(3.0f).m_Data, 1);
    global.SetTexture(FastPropertyName("_ShMain"), 21, 2);
    global.SetBuffer(FastPropertyName("_ShBuffer"), 101);
}

void ShTests_Change(ShaderPropertySheet& global, GfxDevice& api, int step)
{
    const float tint[4] = {float(step), 0.5f, -1.0f, 2.0f};
    global.SetVector(FastPropertyName("_ShTint"), tint);
    global.SetArray(FastPropertyName("_ShBones"), kShaderPropertyMatrix, ShTests_Matrix(float(10 * step)).m_Data, 1);
    global.SetTexture(FastPropertyName("_ShMain"), 21 + UInt32(step), 2);
    global.SetBuffer(FastPropertyName("_ShBuffer"), 101 + UInt32(step));
    const float late[8] = {1, 2, 3, 4, 5, 6, 7, float(step)};
    global.SetArray(FastPropertyName("_ShLate"), kShaderPropertyVector, late, 2);
    const float shar[4] = {float(step), 9, 8, 7};
    const int sharIndex = int(UInt32(FastPropertyName("kovra_SHAr").index) & ~kPropertyNameTagMask);
    api.SetBuiltinVectorValue(sharIndex, shar);
}

// The calls one recorded list holds: a pass, state around it, a second pass.
void ShTests_Body(GfxDevice& api, const ShTestPasses& passes, const ShaderPropertySheet* global, bool direct)
{
    api.SetViewport(RectInt{1, 2, 30, 40});
    const ShaderPassData first = passes.Pass(global, true);
    const ShaderPassData second = passes.Pass(global, false);
    if (direct)
        SetShadersOnDevice(api, &first, &passes.own, nullptr);
    else
        api.SetShadersMainThread(&first, &passes.own, nullptr);
    api.SetWireframe(true);
    if (direct)
        SetShadersOnDevice(api, &second, &passes.own, nullptr);
    else
        api.SetShadersMainThread(&second, &passes.own, nullptr);
    api.SetWireframe(false);
}

// The writers read built-ins from the device the main thread talks to.
struct ShTestRig : ClientOracleRig
{
    explicit ShTestRig(ClientOracleMode mode) : ClientOracleRig(mode, kShTestRing) { SetGfxDevice(&Api()); }
    ~ShTestRig() { SetGfxDevice(nullptr); }
};

const char* ShTests_ModeName(ClientOracleMode mode)
{
    return mode == kClientOracleDirect ? "directly" : (mode == kClientOraclePassThrough ? "without a thread" : "with the render thread");
}

std::vector<std::string> ShTests_Shaders(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& record : log)
        if (record.rfind("SetShadersThreadable(", 0) == 0)
            out.push_back(record);
    return out;
}
} // namespace

TEST(GfxDeviceClientShaders, PassesBindTheSameProgramsAndParameterBuffersInAllThreeModes)
{
    ShTestPasses passes;
    std::vector<std::string> logs[3];
    for (ClientOracleMode mode : {kClientOracleDirect, kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(ShTests_ModeName(mode));
        ShTestRig rig(mode);
        ShaderPropertySheet global;
        ShTests_FillGlobal(global);
        for (int step = 1; step <= 3; ++step)
        {
            ShTests_Body(rig.Api(), passes, &global, mode == kClientOracleDirect);
            ShTests_Change(global, rig.Api(), step);
        }
        rig.Api().SyncWithGPU();
        logs[mode] = rig.device->WorkLog();
        EXPECT_EQ(6u, ShTests_Shaders(logs[mode]).size());
    }
    EXPECT_EQ(logs[kClientOracleDirect], logs[kClientOraclePassThrough]);
    EXPECT_EQ(logs[kClientOracleDirect], logs[kClientOracleThreaded]);
    // The buffers follow the sheets: the three rounds bind different values.
    const std::vector<std::string> shaders = ShTests_Shaders(logs[kClientOracleDirect]);
    EXPECT_NE(shaders[0], shaders[2]);
    EXPECT_NE(shaders[2], shaders[4]);
}

TEST(GfxDeviceClientShaders, ARecordedListCalledAgainTakesTheValuesOfEachCall)
{
    ShTestPasses passes;
    std::vector<std::string> direct;
    {
        ShTestRig rig(kClientOracleDirect);
        ShaderPropertySheet global;
        ShTests_FillGlobal(global);
        for (int step = 1; step <= 3; ++step)
        {
            ShTests_Body(rig.Api(), passes, &global, true);
            ShTests_Change(global, rig.Api(), step);
        }
        // A call without a sheet: the global values are missing, built-ins are still the device's.
        ShTests_Body(rig.Api(), passes, nullptr, true);
        rig.Api().SyncWithGPU();
        direct = rig.device->WorkLog();
    }
    ASSERT_EQ(8u, ShTests_Shaders(direct).size());

    for (ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(ShTests_ModeName(mode));
        ShTestRig rig(mode);
        ShaderPropertySheet global;
        ShTests_FillGlobal(global);
        ASSERT_TRUE(rig.client->BeginRecording());
        ShTests_Body(rig.Api(), passes, &global, false);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(rig.client->EndRecording(list, &global)); // executes once
        ASSERT_NE(nullptr, list);
        const ThreadedDisplayList& recorded = static_cast<const ThreadedDisplayList&>(*list);
        // Values from the global sheet, the built-ins and nowhere are patched; the own sheet's are not.
        EXPECT_EQ(0u, recorded.GetPatches(kShaderPropertyFloat).size());
        // Per pass: the tint in both stages, the built-in and the two-element late vector.
        EXPECT_EQ(8u, recorded.GetPatches(kShaderPropertyVector).size());
        EXPECT_EQ(10u, recorded.GetPatchTotal(kShaderPropertyVector));
        EXPECT_EQ(2u, recorded.GetPatches(kShaderPropertyMatrix).size());
        EXPECT_EQ(6u, recorded.GetPatchTotal(kShaderPropertyMatrix));
        EXPECT_EQ(2u, recorded.GetPatches(kShaderPropertyTexture).size());
        EXPECT_EQ(2u, recorded.GetPatches(kShaderPropertyBuffer).size());
        for (int step = 1; step <= 2; ++step)
        {
            ShTests_Change(global, rig.Api(), step);
            list->Call(&global);
        }
        ShTests_Change(global, rig.Api(), 3);
        list->Call(nullptr);
        // Released with calls possibly still queued: each holds its own reference.
        list->Release();
        rig.Api().SyncWithGPU();
        EXPECT_EQ(direct, rig.device->WorkLog());
    }
}

TEST(GfxDeviceClientShaders, StagesWithProgramsAreAnsweredFromTheContextCallsGoTo)
{
    ShTestPasses passes;
    for (ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(ShTests_ModeName(mode));
        ShTestRig rig(mode);
        GfxDeviceClient& client = *rig.client;
        ShaderPassData vertexOnly;
        vertexOnly.stages.programs[kShaderVertex] = &passes.vertex;
        vertexOnly.stages.parameters[kShaderVertex] = &passes.fragmentParams;
        client.SetShadersMainThread(&vertexOnly, &passes.own, nullptr);
        EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
        EXPECT_FALSE(client.IsShaderActive(kShaderFragment));

        ASSERT_TRUE(client.BeginRecording());
        EXPECT_TRUE(client.IsShaderActive(kShaderVertex)) << "a recording starts from the bound stages";
        // One linked program on the geometry stage drives the vertex and fragment stages too.
        ShaderPassData linked;
        linked.stages.programs[kShaderGeometry] = &passes.combined;
        client.SetShadersMainThread(&linked, &passes.own, nullptr);
        EXPECT_TRUE(client.IsShaderActive(kShaderGeometry));
        EXPECT_TRUE(client.IsShaderActive(kShaderFragment));
        client.SetShadersMainThread(&vertexOnly, &passes.own, nullptr);
        client.SetShadersMainThread(&linked, &passes.own, nullptr);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(list));
        // The list ran once and left its stages bound.
        EXPECT_TRUE(client.IsShaderActive(kShaderFragment));
        client.SetShadersMainThread(&vertexOnly, &passes.own, nullptr);
        EXPECT_FALSE(client.IsShaderActive(kShaderFragment));
        list->Call(nullptr);
        EXPECT_TRUE(client.IsShaderActive(kShaderFragment)) << "a call binds the list's stages again";
        EXPECT_FALSE(client.IsShaderActive(kShaderDomain));
        EXPECT_FALSE(client.IsShaderActive(ShaderType(6))) << "outside the six stages";
        list->Release();
        client.SyncWithGPU();
        // One bind, three recorded ones run at the end of the recording, one, the three again.
        EXPECT_EQ(8u, rig.device->CountNamed("SetShadersThreadable"));
    }
}

TEST(GfxDeviceClientShaders, ARecordedTextureNoSheetHoldsCannotBeReplayed)
{
    ShTestPasses passes;
    for (ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(ShTests_ModeName(mode));
        ShTestRig rig(mode);
        ASSERT_TRUE(rig.client->BeginRecording());
        // No global sheet: the vertex stage's texture is nobody's, so no patch can refresh it.
        const ShaderPassData pass = passes.Pass(nullptr, false);
        rig.client->SetShadersMainThread(&pass, &passes.own, nullptr);
        GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&passes);
        EXPECT_FALSE(rig.client->EndRecording(list));
        EXPECT_EQ(nullptr, list);
        rig.client->SyncWithGPU();
        EXPECT_EQ(1u, rig.device->CountNamed("SetShadersThreadable")) << "still executed once";
    }
}

TEST(GfxDeviceClientShaders, PatchValuesComeFromTheRightSourceAndNeverFromPastTheSheet)
{
    ShaderPropertySheet sheet;
    const float first[4] = {1, 2, 3, 4};
    sheet.SetVector(FastPropertyName("_ShA"), first);
    sheet.SetArray(FastPropertyName("_ShM"), kShaderPropertyMatrix, ShTests_Matrix(5).m_Data, 1);
    const UInt32 matrixOffset = ShaderPropertyValueOffset(sheet.GetDescriptor(sheet.Find(FastPropertyName("_ShM"), kShaderPropertyMatrix)));

    struct Case
    {
        const char* what;
        int group;
        const char* name;
        UInt32 source;
        UInt16 available, count;
        std::vector<float> expected;
    };
    const Matrix4x4f held = ShTests_Matrix(5);
    std::vector<float> matrixThenZeros(held.m_Data, held.m_Data + 16);
    matrixThenZeros.resize(48, 0.0f);
    const Case cases[] = {
        {"by offset", kShaderPropertyVector, "_ShA", 0, 1, 1, {1, 2, 3, 4}},
        {"by offset, the rest zeros", kShaderPropertyVector, "_ShA", 0, 1, 2, {1, 2, 3, 4, 0, 0, 0, 0}},
        {"by name", kShaderPropertyVector, "_ShA", 0xFFFFFFFFu, 0, 1, {1, 2, 3, 4}},
        {"by name, not held", kShaderPropertyVector, "_ShNone", 0xFFFFFFFFu, 0, 1, {0, 0, 0, 0}},
        {"an offset past the value buffer", kShaderPropertyVector, "_ShA", 96, 1, 1, {0, 0, 0, 0}},
        {"an offset whose elements run past the buffer", kShaderPropertyVector, "_ShA", 0, 6, 6,
         std::vector<float>(24, 0.0f)},
        {"a matrix array the sheet holds one of", kShaderPropertyMatrix, "_ShM", matrixOffset, 1, 3, matrixThenZeros},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpuParamPatch patch;
        patch.name = UInt32(FastPropertyName(c.name).index);
        patch.source = c.source;
        patch.available = c.available;
        patch.count = c.count;
        ASSERT_EQ(c.expected.size() * 4, GetGpuParamPatchValueSize(c.group, patch));
        std::vector<float> out(c.expected.size(), -7.0f);
        ResolveGpuParamPatch(c.group, patch, &sheet, reinterpret_cast<UInt8*>(out.data()));
        EXPECT_EQ(c.expected, out);
    }
}

TEST(GfxDeviceClientShaders, PropertySheetsTravelByContentInAllThreeModes)
{
    std::vector<std::string> logs[3];
    for (ClientOracleMode mode : {kClientOracleDirect, kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(ShTests_ModeName(mode));
        ShTestRig rig(mode);
        ShaderPropertySheet sheet;
        sheet.SetFloat(FastPropertyName("_ShScale"), 1.5f);
        const float vectors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        sheet.SetArray(FastPropertyName("_ShPair"), kShaderPropertyVector, vectors, 2);
        sheet.SetMatrix(FastPropertyName("_ShM"), ShTests_Matrix(2));
        sheet.SetTexture(FastPropertyName("_ShMain"), 31, 2, true);
        sheet.SetBuffer(FastPropertyName("_ShBuffer"), 404);
        rig.Api().SetShaderProperties(&sheet);
        // Changed right after the call: the call keeps the values it was made with. The pair
        // grows, so its old bytes stay behind unused in the value buffer.
        const float three[12] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7};
        sheet.SetArray(FastPropertyName("_ShPair"), kShaderPropertyVector, three, 3);
        sheet.SetFloat(FastPropertyName("_ShScale"), -2.0f);
        rig.Api().SetShaderProperties(&sheet);
        std::vector<Matrix4x4f> many(40, ShTests_Matrix(7)); // more than half the ring: streamed
        sheet.SetArray(FastPropertyName("_ShMany"), kShaderPropertyMatrix, many[0].m_Data, 40);
        rig.Api().SetShaderProperties(&sheet);
        sheet.SetFloat(FastPropertyName("_ShScale"), 0.0f);
        rig.Api().SyncWithGPU();
        logs[mode] = rig.device->WorkLog();
        EXPECT_EQ(3u, rig.device->CountNamed("SetShaderProperties"));
    }
    EXPECT_EQ(logs[kClientOracleDirect], logs[kClientOraclePassThrough]);
    EXPECT_EQ(logs[kClientOracleDirect], logs[kClientOracleThreaded]);
}

TEST(GfxDeviceClientShaders, StreamedSheetBytesThatDoNotDescribeASheetAreRefused)
{
    ShaderPropertySheet source;
    const float tint[4] = {1, 2, 3, 4};
    source.SetVector(FastPropertyName("_ShTint"), tint);
    source.SetBuffer(FastPropertyName("_ShBuffer"), 5);
    std::vector<UInt8> good(GetShaderPropertySheetStreamSize(source));
    WriteShaderPropertySheetStream(source, good.data());
    ASSERT_EQ(32u + 8u * 2u + 20u, good.size());
    {
        ShaderPropertySheet copy;
        ASSERT_TRUE(ReadShaderPropertySheetStream(copy, good.data(), good.size()));
        EXPECT_EQ(source.GetHash(), copy.GetHash()) << "names, layout and values rebuilt alike";
    }
    struct Case
    {
        const char* what;
        size_t at;    // byte to change (or the length to cut to when cut is set)
        UInt32 word;
        bool cut;
    };
    const Case cases[] = {
        {"shorter than its bounds and hashes", 20, 0, true},
        {"cut inside its values", good.size() - 12, 0, true},
        {"bounds that go down", 4 * 3, 0, false},
        {"a first bound that is not 0", 0, 1, false},
        {"a value offset past the values", 24 + 8, 16u | (1u << 20), false},
        {"a value of no elements", 24 + 8, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<UInt8> bytes = good;
        if (c.cut)
            bytes.resize(c.at);
        else
            std::memcpy(bytes.data() + c.at, &c.word, 4);
        ShaderPropertySheet copy;
        EXPECT_FALSE(ReadShaderPropertySheetStream(copy, bytes.data(), bytes.size()));
        EXPECT_TRUE(copy.IsEmpty());
    }
}
