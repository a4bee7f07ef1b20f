// Test support for command-buffer runs: a builder of command bytes in the recorded format, stand-in
// rendering services whose objects are small records keyed by instance ID and which log every call
// they receive, and a fixture that installs both with a recording device.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Internal/CommandBufferFormat.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/Tests/DrawCapturingDevice.h"

class GpuProgramParameters;

// Writes commands: Begin(type) places the type at a multiple of 4 and the payload at its alignment.
class CmdBytes
{
public:
    CmdBytes& Begin(UInt32 type)
    {
        Align(4);
        Put(type);
        const UInt8 alignment = type < kCmdCount ? kCommandPayloadLayouts[type].alignment : 4;
        if (alignment > 1)
            Align(alignment);
        return *this;
    }
    template <class T>
    CmdBytes& Put(T value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    CmdBytes& I32(SInt32 v) { return Put(v); }
    CmdBytes& I16(SInt16 v) { return Put(v); }
    CmdBytes& U8(UInt8 v) { return Put(v); }
    CmdBytes& F32(float v) { return Put(v); }
    CmdBytes& U64(UInt64 v) { return Put(v); }
    CmdBytes& Matrix(const Matrix4x4f& m)
    {
        for (float v : m.m_Data)
            F32(v);
        return *this;
    }
    CmdBytes& Zeros(size_t count)
    {
        bytes.resize(bytes.size() + count, 0);
        return *this;
    }
    CmdBytes& Align(size_t alignment)
    {
        while (bytes.size() % alignment != 0)
            bytes.push_back(0);
        return *this;
    }

    // Common commands.
    CmdBytes& Viewport(int x, int y, int w, int h) { return Begin(kCmdSetViewport).I32(x).I32(y).I32(w).I32(h); }
    CmdBytes& DepthBias(float bias, float slope) { return Begin(kCmdSetGlobalDepthBias).F32(bias).F32(slope); }
    CmdBytes& DrawRenderer(int material, int subMesh, int pass, int entry)
    {
        return Begin(kCmdDrawRenderer).I32(material).I16(SInt16(subMesh)).I16(SInt16(pass)).I32(entry);
    }
    CmdBytes& DrawMesh(const Matrix4x4f& m, int material, int subMesh, int pass, int sheet, int entry)
    {
        return Begin(kCmdDrawMesh).Matrix(m).I32(material).I16(SInt16(subMesh)).I16(SInt16(pass)).I32(sheet).I32(entry);
    }
    CmdBytes& Dispatch(int shader, int kernel, int x, int y, int z)
    {
        return Begin(kCmdDispatchCompute).I32(shader).I32(kernel).I32(x).I32(y).I32(z).I32(0).I32(0);
    }
    CmdBytes& SetRenderTarget(int index, int type, int name, UInt8 colourLoad = 0, UInt8 colourStore = 0)
    {
        return Begin(kCmdSetRenderTarget).I32(index).I32(type).I32(name).I32(0).I32(0).I32(0).U8(colourLoad)
            .U8(colourStore).U8(0).U8(0);
    }
    CmdBytes& Scissor(int x, int y, int w, int h) { return Begin(kCmdEnableScissorRect).I32(x).I32(y).I32(w).I32(h); }
    CmdBytes& GetTemporary(int name)
    {
        return Begin(kCmdGetTemporaryRT).I32(name).Zeros(32).I32(0).Zeros(8).I32(1).U8(0).Zeros(3);
    }
    CmdBytes& ReleaseTemporary(int name) { return Begin(kCmdReleaseTemporaryRT).I32(name); }

    std::vector<UInt8> bytes;
};

// A stand-in object of the subsystems above the device layer.
struct CmdFake
{
    SInt32 id = 0;
    std::string name;
    int mipCount = 1;
    bool renderTexture = false;
    bool randomWrite = false;
    bool depthFormat = false;
    int dimension = kTexDim2D;
    int stereoUsage = 0;
    int filter = 2;
    int shadowMode = 0;
    bool instancing = false;
    int passCount = 2;
    ShaderKeywordSet keywords;
    RenderSurfaceBase colour;
    RenderSurfaceBase depth;
};

class CmdTestServices : public RenderingServices
{
public:
    // Objects: kind 'T' texture, 'R' render texture, 'M' material, 'C' compute shader, 'S' sheet.
    CmdFake& Add(char kind, SInt32 id, const char* name = "")
    {
        CmdFake& fake = objects[std::string(1, kind) + std::to_string(id)];
        fake.id = id;
        fake.name = name;
        fake.renderTexture = kind == 'R';
        return fake;
    }
    CmdFake* Find(char kind, SInt32 id)
    {
        auto it = objects.find(std::string(1, kind) + std::to_string(id));
        return it == objects.end() ? nullptr : &it->second;
    }
    static CmdFake* F(const void* object) { return static_cast<CmdFake*>(const_cast<void*>(object)); }
    static SInt32 IdOf(const void* object) { return object != nullptr ? F(object)->id : 0; }
    template <class T>
    static T* As(CmdFake* fake)
    {
        return reinterpret_cast<T*>(fake);
    }
    void Log(const std::string& text) { calls.push_back(text); }
    std::vector<std::string> CallsNamed(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                out.push_back(call);
        return out;
    }

    Texture* FindTexture(SInt32 id) override { return As<Texture>(Find('T', id) ? Find('T', id) : Find('R', id)); }
    Texture* FindRenderTexture(SInt32 id) override { return As<Texture>(Find('R', id)); }
    Material* FindMaterial(SInt32 id) override { return As<Material>(Find('M', id)); }
    ComputeShader* FindComputeShader(SInt32 id) override { return As<ComputeShader>(Find('C', id)); }
    Shader* GetMaterialShader(Material* m) override { return reinterpret_cast<Shader*>(m); }
    SharedMaterialData* AcquireSharedMaterialData(Material* m) override
    {
        ++materialDataReferences;
        return reinterpret_cast<SharedMaterialData*>(m);
    }
    void ReleaseSharedMaterialData(SharedMaterialData*) override { --materialDataReferences; }
    bool MaterialEnablesInstancing(Material* m) override { return F(m)->instancing; }
    const char* GetMaterialName(Material* m) override { return F(m)->name.c_str(); }
    SInt32 GetMaterialInstanceID(Material* m) override { return F(m)->id; }
    ShaderKeywordSet GetMaterialKeywords(SharedMaterialData* d) override { return F(d)->keywords; }
    ShaderPropertySheet* GetMaterialProperties(SharedMaterialData* d) override
    {
        return reinterpret_cast<ShaderPropertySheet*>(d);
    }
    int GetActivePassCount(Shader* s) override { return s != nullptr ? F(s)->passCount : 0; }
    int ApplyPass(Shader* s, int pass, SharedMaterialData*, ShaderPassContext& context, void* instancingRecord) override
    {
        Log("ApplyPass(" + std::to_string(IdOf(s)) + ", " + std::to_string(pass) + ")");
        keywordsAtPass.push_back(context.keywords);
        if (failPass == pass)
            return -1;
        if (instancingRecord != nullptr)
            std::memcpy(instancingRecord, static_cast<const void*>(instancingStages), sizeof(instancingStages));
        return 7;
    }

    const char* GetPropertyName(SInt32 id) override
    {
        names[id] = "_Prop" + std::to_string(id);
        return names[id].c_str();
    }
    SInt32 GetPropertyNameID(const char* name) override { return std::string(name) == "_MainTex" ? 500 : -1; }
    void SetSheetFloat(ShaderPropertySheet*, SInt32 id, float v) override
    {
        Log("SetFloat(" + std::to_string(id) + ", " + std::to_string(v) + ")");
    }
    void SetSheetVector(ShaderPropertySheet*, SInt32 id, const float* v) override
    {
        Log("SetVector(" + std::to_string(id) + ", " + std::to_string(v[0]) + ")");
    }
    void SetSheetMatrix(ShaderPropertySheet*, SInt32 id, const Matrix4x4f& m) override
    {
        Log("SetMatrix(" + std::to_string(id) + ", " + std::to_string(m.m_Data[0]) + ")");
    }
    void SetSheetTexture(ShaderPropertySheet*, SInt32 id, Texture* t) override
    {
        Log("SetTexture(" + std::to_string(id) + ", " + std::to_string(IdOf(t)) + ")");
    }
    void SetSheetArray(ShaderPropertySheet*, SInt32 id, int kind, const float* values, int count) override
    {
        std::string text = "SetArray(" + std::to_string(id) + ", " + std::to_string(kind) + ", " + std::to_string(count);
        if (count > 0)
            text += ", " + std::to_string(values[0]) + ".." + std::to_string(values[count * (kind == 0 ? 1 : kind == 1 ? 4 : 16) - 1]);
        Log(text + ")");
    }
    bool SheetHasProperty(const ShaderPropertySheet* sheet, SInt32 id) override
    {
        return sheet != nullptr && id == 500 && F(sheet)->name == "hasMainTex";
    }

    int AddRendererNode(RenderNodeQueue&, SInt32 id) override
    {
        if (Find('N', id) == nullptr)
            return -2;
        Log("AddRendererNode(" + std::to_string(id) + ")");
        return nextNode++;
    }
    int AddMeshNode(RenderNodeQueue&, SInt32 id) override
    {
        Log("AddMeshNode(" + std::to_string(id) + ")");
        return nextNode++;
    }
    bool IsMesh(SInt32 id) override { return Find('H', id) != nullptr; }
    void GetNodeTransform(RenderNodeQueue&, int, Matrix4x4f* m, UInt32* type) override
    {
        m->SetIdentity();
        *type = 0;
    }
    void GetNodeSubMeshes(RenderNodeQueue&, int, int* first, int* count) override
    {
        *first = nodeFirstSubMesh;
        *count = nodeSubMeshCount;
    }
    void CallNodeDraw(RenderNodeQueue&, int node, int state, int subMesh) override
    {
        Log("CallNodeDraw(" + std::to_string(node) + ", " + std::to_string(state) + ", " + std::to_string(subMesh) + ")");
    }
    bool PrepareNodeMesh(RenderNodeQueue&, int node, int, int subMesh, PreparedMeshDraw* out) override
    {
        Log("PrepareNodeMesh(" + std::to_string(node) + ", " + std::to_string(subMesh) + ")");
        out->range.indexCount = 6;
        out->indexBuffer = preparedIndexBuffer;
        return true;
    }

    TextureID GetTextureID(Texture* t) override { return TextureID(IdOf(t) + 1000); }
    int GetMipCount(Texture* t) override { return F(t)->mipCount; }
    int GetDimension(Texture* t) override { return F(t)->dimension; }
    bool IsRenderTexture(Texture* t) override { return F(t)->renderTexture; }
    bool IsRandomWriteEnabled(Texture* t) override { return F(t)->randomWrite; }
    int GetStereoUsage(Texture* t) override { return F(t)->stereoUsage; }
    const char* GetTextureName(Texture* t) override { return F(t)->name.c_str(); }
    Texture* GetActiveRenderTexture(int index) override { return index == 0 ? activeTexture : nullptr; }
    Texture* GetCreated(Texture* t) override { return t; }
    RenderSurfaceHandle GetColorSurface(Texture* t) override { return &F(t)->colour; }
    RenderSurfaceHandle GetDepthSurface(Texture* t) override { return &F(t)->depth; }
    void CreateRenderTargetSetup(Texture* t, int mip, int, int, UInt32, RenderTargetSetup* out) override
    {
        out->colourCount = 1;
        out->colour[0] = t != nullptr ? &F(t)->colour : nullptr;
        out->colourLoadAction[0] = kGfxLoadActionClear;
        out->colourStoreAction[0] = kGfxStoreActionResolve;
        out->mipLevel = mip;
    }
    void ActivateSetup(const RenderTargetSetup& setup, Texture* const* textures, int count, UInt32) override
    {
        lastSetup = setup;
        activeTexture = count > 0 ? textures[0] : nullptr;
        Log("ActivateSetup(" + std::to_string(IdOf(activeTexture)) + ", load " +
            std::to_string(setup.colourLoadAction[0]) + ", store " + std::to_string(setup.colourStoreAction[0]) + ")");
    }
    void SetActiveSurfaces(int count, const RenderSurfaceHandle*, RenderSurfaceHandle, Texture* const* textures, int, int,
                           int, UInt32) override
    {
        activeTexture = count > 0 ? textures[0] : nullptr;
        Log("SetActiveSurfaces(" + std::to_string(count) + ", " + std::to_string(IdOf(activeTexture)) + ")");
    }
    bool HasDepthFormat(Texture* t) override { return F(t)->depthFormat; }
    int GetFilterMode(Texture* t) override { return F(t)->filter; }
    void SetFilterMode(Texture* t, int mode) override { F(t)->filter = mode; }
    void SetShadowSamplingMode(Texture* t, int mode) override { F(t)->shadowMode = mode; }
    Texture* GetTempBuffer(const TempRenderTextureDesc& desc) override
    {
        CmdFake& fake = Add('R', 900 + int(pool.size()), "temp");
        pool.push_back(fake.id);
        Log("GetTempBuffer(stereo " + std::to_string(desc.stereoUsage) + ") -> " + std::to_string(fake.id));
        return As<Texture>(&fake);
    }
    void ReleaseTempBuffer(Texture* t) override { Log("ReleaseTempBuffer(" + std::to_string(IdOf(t)) + ")"); }
    void Blit(ShaderPassContext&, Texture* s, Texture* d, int slice, const float* scale, const float*, UInt32 flags) override
    {
        Log("Blit(" + std::to_string(IdOf(s)) + ", " + std::to_string(IdOf(d)) + ", slice " + std::to_string(slice) +
            ", scale " + std::to_string(scale[0]) + ", flags " + std::to_string(flags) + ")");
    }
    void BlitWithMaterial(ShaderPassContext&, Texture* s, Texture* d, int slice, SharedMaterialData* m, Shader*,
                          const char* name, int pass, UInt32 flags) override
    {
        Log("BlitWithMaterial(" + std::to_string(IdOf(s)) + ", " + std::to_string(IdOf(d)) + ", slice " +
            std::to_string(slice) + ", material " + std::to_string(IdOf(m)) + ", " + name + ", pass " +
            std::to_string(pass) + ", flags " + std::to_string(flags) + ")");
    }
    bool HasCurrentCamera() override { return !builtins.empty(); }
    Texture* GetCameraBuiltinRenderTexture(int type) override
    {
        auto it = builtins.find(type);
        return it == builtins.end() ? nullptr : As<Texture>(Find('R', it->second));
    }
    void SetComputeTexture(ComputeShader*, int kernel, SInt32 name, TextureID texture, int, int mip, bool notRW) override
    {
        Log("SetComputeTexture(" + std::to_string(kernel) + ", " + std::to_string(name) + ", " + std::to_string(texture) +
            ", mip " + std::to_string(mip) + ", " + std::to_string(notRW) + ")");
    }
    void Dispatch(ComputeShader* c, int kernel, int x, int y, int z, ShaderPassContext&) override
    {
        Log("Dispatch(" + std::to_string(IdOf(c)) + ", " + std::to_string(kernel) + ", " + std::to_string(x) + ", " +
            std::to_string(y) + ", " + std::to_string(z) + ")");
    }
    PluginEventFunc ResolvePluginEvent(UInt64 handle) override { return handle == 77 ? pluginEvent : nullptr; }
    PluginEventAndDataFunc ResolvePluginEventAndData(UInt64 handle) override
    {
        return handle == 78 ? pluginEventAndData : nullptr;
    }
    void UpdateDeviceViewProjection(GfxDevice& device) override
    {
        Log("UpdateDeviceViewProjection");
        RenderingServices::UpdateDeviceViewProjection(device);
    }

    std::map<std::string, CmdFake> objects;
    std::map<SInt32, std::string> names;
    std::map<int, SInt32> builtins; // built-in type -> render texture id
    std::vector<std::string> calls;
    std::vector<ShaderKeywordSet> keywordsAtPass;
    std::vector<SInt32> pool;
    Texture* activeTexture = nullptr;
    RenderTargetSetup lastSetup;
    int materialDataReferences = 0;
    int failPass = -100;
    GfxBuffer* preparedIndexBuffer = nullptr;
    // The stage programs a pass hands the instanced draws (all null: the pass cannot be instanced).
    const GpuProgramParameters* instancingStages[6] = {};
    int nextNode = 0;
    int nodeFirstSubMesh = 0;
    int nodeSubMeshCount = 0;
    PluginEventFunc pluginEvent = nullptr;
    PluginEventAndDataFunc pluginEventAndData = nullptr;
};

class CmdTestDevice : public DrawCapturingDevice
{
public:
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, UInt32 type) override
    {
        DrawCapturingDevice::SetWorldMatrixAndType(matrix, type);
        transformTypes.push_back(type);
    }
    std::vector<UInt32> transformTypes;
};

class CommandBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousServices = SetRenderingServices(&services);
        SetGfxDevice(&device);
        ClearLogMessageOnceHistory();
        buffer.m_Name = "TestBuffer";
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetRenderingServices(m_PreviousServices);
        device.ReleaseDeviceResources();
    }
    // Runs the bytes as the buffer's commands with a fresh state.
    void Run(const CmdBytes& commands, UInt32 noRestore = 0, SInt32 queueType = kCommandBufferGraphicsQueue)
    {
        buffer.SetCommands(commands.bytes.data(), commands.bytes.size());
        device.ClearRecords();
        services.calls.clear();
        ExecuteCommandBuffer(buffer, context, queue, noRestore, nullptr, queueType, nullptr);
    }
    std::vector<std::string> DeviceRecordsNamed(const char* name) const { return device.RecordsNamed(name); }

    CmdTestServices services;
    CmdTestDevice device;
    RenderingCommandBuffer buffer{kMemDefault};
    ShaderPassContext context;
    RenderNodeQueue queue; // the test services stand for the nodes
    RenderingServices* m_PreviousServices = nullptr;
};
