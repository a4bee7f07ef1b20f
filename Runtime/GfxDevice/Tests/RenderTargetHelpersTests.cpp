// Render-target activation with one-shot surface actions, the memoryless rule, the clear fallback
// (device clear, scissored clear, clear-shader quad) and the blit quad's vertices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTargetHelpers.h"
#include "Runtime/GfxDevice/RenderingServices.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// A clear shader with a configurable pass count; ApplyPass records the pass it was asked for.
class RtHelpersServices : public RenderingServices
{
public:
    Shader* GetClearShader() override { return hasClearShader ? reinterpret_cast<Shader*>(this) : nullptr; }
    int GetActivePassCount(Shader*) override { return clearPassCount; }
    int ApplyPass(Shader*, int pass, SharedMaterialData*, ShaderPassContext& context, void*) override
    {
        appliedPasses.push_back(pass);
        insideDuringPass = context.insideCommandBuffer;
        return 0;
    }
    bool hasClearShader = true;
    int clearPassCount = 8;
    std::vector<int> appliedPasses;
    UInt8 insideDuringPass = 0;
};

// Keeps the vertex bytes of every DrawBuffers call.
class RtHelpersDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* decl) override
    {
        RecordingGfxDevice::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, decl);
        const std::vector<UInt8>& memory = BufferMemory(streams[0].buffer);
        const size_t first = size_t(ranges[0].firstVertex + ranges[0].baseVertex) * streams[0].stride;
        drawnBytes.assign(memory.begin() + first, memory.begin() + first + size_t(ranges[0].vertexCount) * streams[0].stride);
        drawnStride = streams[0].stride;
    }
    std::vector<UInt8> drawnBytes;
    UInt32 drawnStride = 0;
};

class RenderTargetHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        m_Previous = SetRenderingServices(&services);
        ClearLogMessageOnceHistory();
    }
    void TearDown() override
    {
        SetRenderingServices(m_Previous);
        device.ReleaseDeviceResources();
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Activates a width x height colour target at mip 0.
    void BindTarget(UInt16 width, UInt16 height, int mip = 0)
    {
        target.width = width;
        target.height = height;
        target.loadAction = 0;
        RenderSurfaceHandle colour[1] = {&target};
        SetRenderTargetsFromSurfaces(device, 1, colour, nullptr, mip, 0, 0, 0);
        device.ClearRecords();
    }

    RtHelpersDevice device;
    RtHelpersServices services;
    RenderSurfaceBase target;
    ShaderPassContext context;
    GraphicsCaps m_SavedCaps;
    RenderingServices* m_Previous = nullptr;
};
} // namespace

TEST_F(RenderTargetHelpersTest, MemorylessSurfacesDropOnlyLoadAndStoreOfContents)
{
    struct Case
    {
        bool colour;
        bool memoryless;
        UInt8 load, store;
        UInt8 expectLoad, expectStore;
        const char* expectMessage; // null: no message
    };
    const Case cases[] = {
        {true, true, 1, 1, 1, 1, nullptr},
        {true, true, 0, 3, 2, 3, "Ignoring color surface load action as it is memoryless"},
        {true, true, 2, 0, 2, 3, "Ignoring color surface store action as it is memoryless"},
        {true, false, 0, 0, 0, 0, nullptr},
        {false, true, 0, 2, 2, 2, "Ignoring depth surface load action as it is memoryless"},
        {false, true, 1, 0, 1, 3, "Ignoring depth surface store action as it is memoryless"},
        {false, false, 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << " memoryless " << c.memoryless << " load "
                                        << int(c.load) << " store " << int(c.store));
        ClearLogMessageOnceHistory();
        RenderSurfaceBase surface;
        surface.flags = c.memoryless ? UInt32(kSurfaceMemoryless) : 0u;
        RenderTargetSetup setup;
        if (c.colour)
        {
            setup.colourCount = 1;
            setup.colour[0] = &surface;
            setup.colourLoadAction[0] = c.load;
            setup.colourStoreAction[0] = c.store;
        }
        else
        {
            setup.depth = &surface;
            setup.depthLoadAction = c.load;
            setup.depthStoreAction = c.store;
        }
        ScopedLogCapture log;
        ApplyMemorylessActions(setup);
        EXPECT_EQ(int(c.colour ? setup.colourLoadAction[0] : setup.depthLoadAction), int(c.expectLoad));
        EXPECT_EQ(int(c.colour ? setup.colourStoreAction[0] : setup.depthStoreAction), int(c.expectStore));
        if (c.expectMessage == nullptr)
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Records()[0].message, c.expectMessage);
            EXPECT_EQ(LogTypeFromMode(log.Records()[0].mode), kLogTypeWarning);
        }
        // Each text is logged once while the de-duplication set lives.
        ScopedLogCapture again;
        if (c.colour)
            setup.colourLoadAction[0] = c.load, setup.colourStoreAction[0] = c.store;
        else
            setup.depthLoadAction = c.load, setup.depthStoreAction = c.store;
        ApplyMemorylessActions(setup);
        EXPECT_EQ(again.Count(), 0u);
    }
}

TEST_F(RenderTargetHelpersTest, PendingSurfaceActionsApplyToOneActivation)
{
    RenderSurfaceBase colour;
    colour.loadAction = kGfxLoadActionDontCare;
    colour.storeAction = kGfxStoreActionDontCare;
    RenderSurfaceBase depth;
    depth.isColor = false;
    depth.loadAction = kGfxLoadActionClear;
    RenderSurfaceBase memoryless;
    memoryless.flags = kSurfaceMemoryless;
    memoryless.loadAction = kGfxLoadActionClear;
    memoryless.storeAction = kGfxStoreActionDontCare;

    RenderSurfaceHandle colours[2] = {&colour, &memoryless};
    SetRenderTargetsFromSurfaces(device, 2, colours, &depth, 1, 2, 3, 0);
    const RenderTargetSetup& first = device.GetLastRenderTargets();
    EXPECT_EQ(first.colourCount, 2);
    EXPECT_EQ(first.colourLoadAction[0], kGfxLoadActionDontCare);
    EXPECT_EQ(first.colourStoreAction[0], kGfxStoreActionDontCare);
    EXPECT_EQ(first.colourLoadAction[1], kGfxLoadActionClear);
    EXPECT_EQ(first.depthLoadAction, kGfxLoadActionClear);
    EXPECT_EQ(first.mipLevel, 1);
    EXPECT_EQ(first.cubeFace, 2);
    EXPECT_EQ(first.depthSlice, 3);

    SetRenderTargetsFromSurfaces(device, 2, colours, &depth, 0, 0, 0, 0);
    const RenderTargetSetup& second = device.GetLastRenderTargets();
    EXPECT_EQ(second.colourLoadAction[0], kGfxLoadActionLoad);
    EXPECT_EQ(second.colourStoreAction[0], kGfxStoreActionStore);
    EXPECT_EQ(second.depthLoadAction, kGfxLoadActionLoad);
    // A memoryless surface keeps its actions: it can never load or store.
    EXPECT_EQ(second.colourLoadAction[1], kGfxLoadActionClear);
    EXPECT_EQ(second.colourStoreAction[1], kGfxStoreActionDontCare);
}

TEST_F(RenderTargetHelpersTest, ViewportCoversTheActiveMipLevel)
{
    struct Case
    {
        UInt16 width, height;
        int mip;
        RectInt viewport;
        bool whole;
    };
    const Case cases[] = {
        {64, 32, 0, {0, 0, 64, 32}, true},  {64, 32, 0, {0, 0, 32, 32}, false}, {64, 32, 0, {1, 0, 64, 32}, false},
        {64, 32, 1, {0, 0, 32, 16}, true},  {64, 32, 1, {0, 0, 64, 32}, false}, {4, 2, 3, {0, 0, 1, 1}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mip " << c.mip);
        BindTarget(c.width, c.height, c.mip);
        device.SetViewport(c.viewport);
        EXPECT_EQ(IsViewportWholeTarget(device), c.whole);
    }
}

TEST_F(RenderTargetHelpersTest, ClearChoosesDeviceClearScissoredClearOrQuad)
{
    struct Case
    {
        const char* name;
        RectInt viewport;
        bool scissorBefore;
        bool respectsScissor;
        bool alwaysQuad;
        int stereoMode;
        UInt32 eyeMask;
        const char* expected; // records of interest, in order
    };
    const RectInt whole = {0, 0, 64, 64};
    const RectInt half = {0, 0, 32, 64};
    const Case cases[] = {
        {"whole", whole, false, true, false, 0, 3, "Clear"},
        {"half, scissor off", half, false, true, false, 0, 3, "SetScissorRect Clear DisableScissor"},
        {"half, scissor on", half, true, true, false, 0, 3, "SetScissorRect Clear SetScissorRect"},
        {"half, no scissored clear", half, false, false, false, 0, 3, "ImmediateBegin"},
        {"forced quad", whole, false, true, true, 0, 3, "ImmediateBegin"},
        {"stereo one eye", whole, false, true, false, 1, 1, "ImmediateBegin"},
        {"stereo both eyes", whole, false, true, false, 1, 3, "Clear"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().clearRespectsScissor = c.respectsScissor;
        GetGraphicsCaps().clearAlwaysWithQuad = c.alwaysQuad;
        device.SetSinglePassStereo(c.stereoMode);
        device.SetStereoActiveEyeMask(c.eyeMask);
        BindTarget(64, 64);
        device.SetViewport(c.viewport);
        const RectInt previousScissor = {5, 6, 7, 8};
        if (c.scissorBefore)
            device.SetScissorRect(previousScissor);
        else
            device.DisableScissor();
        device.ClearRecords();
        services.appliedPasses.clear();

        const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        ClearWithFallback(device, kGfxClearColor | kGfxClearStencil, colour, 1.0f, 0, context);

        std::string got;
        for (const std::string& record : device.Records())
        {
            const std::string name = record.substr(0, record.find('('));
            if (name == "Clear" || name == "SetScissorRect" || name == "DisableScissor" || name == "ImmediateBegin")
                got += (got.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(got, c.expected);
        if (std::string(c.expected) == "ImmediateBegin")
        {
            ASSERT_EQ(services.appliedPasses.size(), 1u);
            EXPECT_EQ(services.appliedPasses[0], int(kGfxClearColor | kGfxClearStencil));
            EXPECT_EQ(services.insideDuringPass, 1);
            EXPECT_EQ(context.insideCommandBuffer, 0);
            EXPECT_EQ(device.RecordsNamed("ImmediateVertex").size(), 4u);
        }
        if (c.scissorBefore)
        {
            EXPECT_TRUE(device.IsScissorEnabled());
            EXPECT_EQ(device.GetScissorRect(), previousScissor);
        }
        else
            EXPECT_FALSE(device.IsScissorEnabled());
        const std::vector<std::string> scissors = device.RecordsNamed("SetScissorRect");
        // The clear is limited to the viewport.
        if (!scissors.empty())
        {
            EXPECT_EQ(scissors[0], "SetScissorRect({0 0 32 64})");
        }
    }
}

TEST_F(RenderTargetHelpersTest, QuadClearRestoresMatricesAndNeedsEightPasses)
{
    GetGraphicsCaps().clearAlwaysWithQuad = true;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f world;
    world.SetScale(Vector3f(2, 2, 2));
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const float colour[4] = {1, 0, 0, 1};

    ClearWithFallback(device, kGfxClearAll, colour, 1.0f, 0, context);
    EXPECT_EQ(services.appliedPasses.size(), 1u);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetViewMatrix(), view, 0.0f));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetWorldMatrix(), world, 0.0f));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetProjectionMatrix(), projection, 0.0f));

    for (int passes : {7, 9})
    {
        services.clearPassCount = passes;
        device.ClearRecords();
        ClearWithFallback(device, kGfxClearAll, colour, 1.0f, 0, context);
        EXPECT_TRUE(device.RecordsNamed("ImmediateBegin").empty());
    }
    services.hasClearShader = false;
    ClearWithFallback(device, kGfxClearAll, colour, 1.0f, 0, context);
    EXPECT_TRUE(device.RecordsNamed("ImmediateBegin").empty());
    EXPECT_EQ(services.appliedPasses.size(), 1u);
}

TEST_F(RenderTargetHelpersTest, BlitQuadWritesTheRectangleAndFlipsV)
{
    struct Case
    {
        bool flip;
        float u, v, w, h;
    };
    const Case cases[] = {{false, 0, 0, 1, 1}, {true, 0, 0, 1, 1}, {false, 0.25f, 0.5f, 0.5f, 0.25f},
                          {true, 0.25f, 0.5f, 0.5f, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flip " << c.flip << " u " << c.u << " v " << c.v);
        ASSERT_TRUE(WriteBlitQuad(device, c.flip, c.u, c.v, c.w, c.h));
        DrawBlitQuad(device, 0x9);
        ASSERT_EQ(device.drawnStride, sizeof(BlitQuadVertex));
        // Quads are drawn as two triangles over the 4 written corners.
        ASSERT_GE(device.drawnBytes.size(), 4 * sizeof(BlitQuadVertex));
        BlitQuadVertex quad[4];
        std::memcpy(quad, device.drawnBytes.data(), sizeof(quad));
        const float bottom = c.flip ? c.v + c.h : c.v;
        const float top = c.flip ? c.v : c.v + c.h;
        const BlitQuadVertex expected[4] = {{0, 0, 0.1f, c.u, bottom},
                                            {0, 1, 0.1f, c.u, top},
                                            {1, 1, 0.1f, c.u + c.w, top},
                                            {1, 0, 0.1f, c.u + c.w, bottom}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(quad[i].x, expected[i].x);
            EXPECT_EQ(quad[i].y, expected[i].y);
            EXPECT_EQ(quad[i].z, expected[i].z);
            EXPECT_EQ(quad[i].u, expected[i].u);
            EXPECT_EQ(quad[i].v, expected[i].v);
        }
    }
}

namespace
{
// Reports more bound colour surfaces than a caller has room for.
class RtHelpersManyTargetsDevice : public RecordingGfxDevice
{
public:
    int GetActiveRenderTargetCount() override { return 12; }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return &surface; }
    RenderSurfaceBase surface;
};
} // namespace

TEST(RenderTargetHelpers, ActiveTargetsNeverExceedEightSurfaces)
{
    RtHelpersManyTargetsDevice device;
    RenderSurfaceHandle colour[9] = {};
    RenderSurfaceHandle sentinel = reinterpret_cast<RenderSurfaceHandle>(&device);
    colour[8] = sentinel;
    RenderSurfaceHandle depth = sentinel;
    EXPECT_EQ(device.GetActiveRenderTargets(colour, depth), 8);
    EXPECT_EQ(colour[7], &device.surface);
    EXPECT_EQ(colour[8], sentinel);
    EXPECT_EQ(depth, nullptr);
}

TEST(WriteStageParameters, EachPresentStageGetsItsOwnValuesAfterTheBufferHasGrown)
{
    // Stage 1 reads a vector, stage 4 a float (held only by the fallback sheet); the others are absent.
    GpuProgramParameters vertex, hull;
    AddValueParam(vertex, "_WspColor", 0, 1, 0, 4, -1, -1);
    AddValueParam(hull, "_WspScale", 0, 1, 0, 1, -1, -1);
    MakeReady(vertex);
    MakeReady(hull);
    ShaderPropertySheet sheet, fallback;
    const float colour[4] = {1, 2, 3, 4};
    sheet.SetVector(FastPropertyName("_WspColor"), colour);
    fallback.SetFloat(FastPropertyName("_WspScale"), 0.25f);
    int programMarkers[2];
    const PassStageEntry vertexEntry{reinterpret_cast<GpuProgram*>(&programMarkers[0]), &vertex};
    const PassStageEntry hullEntry{reinterpret_cast<GpuProgram*>(&programMarkers[1]), &hull};
    const PassStageEntry* entries[kPassStageCount] = {nullptr, &vertexEntry, nullptr, nullptr, &hullEntry, nullptr};

    // Bytes already in the buffer stay in front; capacity is tight so the writes move the buffer.
    dynamic_array<UInt8> buffer;
    buffer.push_back(0xAB);
    buffer.shrink_to_fit();
    GpuProgram* programs[kPassStageCount];
    const GpuProgramParameters* parameters[kPassStageCount];
    const UInt8* values[kPassStageCount];
    ASSERT_TRUE(WriteStageParameters(buffer, programs, parameters, values, entries, sheet, &fallback));

    dynamic_array<UInt8> vertexAlone, hullAlone;
    ASSERT_TRUE(WriteAllParameters(vertex, {&sheet, &fallback}, vertexAlone));
    ASSERT_TRUE(WriteAllParameters(hull, {&sheet, &fallback}, hullAlone));
    ASSERT_EQ(buffer.size(), 1 + vertexAlone.size() + hullAlone.size());
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(values[1], buffer.data() + 1);
    EXPECT_EQ(values[4], buffer.data() + 1 + vertexAlone.size());
    EXPECT_EQ(std::memcmp(values[1], vertexAlone.data(), vertexAlone.size()), 0);
    EXPECT_EQ(std::memcmp(values[4], hullAlone.data(), hullAlone.size()), 0);
    EXPECT_EQ(programs[1], vertexEntry.program);
    EXPECT_EQ(parameters[4], &hull);
    for (int stage : {0, 2, 3, 5})
    {
        EXPECT_EQ(programs[stage], nullptr);
        EXPECT_EQ(parameters[stage], nullptr);
        EXPECT_EQ(values[stage], nullptr);
    }

    // Parameters never made ready: that stage is reported and left empty, the others still written.
    GpuProgramParameters unready;
    AddValueParam(unready, "_WspColor", 0, 1, 0, 4, -1, -1);
    const PassStageEntry unreadyEntry{nullptr, &unready};
    entries[2] = &unreadyEntry;
    dynamic_array<UInt8> second;
    ScopedLogCapture capture;
    EXPECT_FALSE(WriteStageParameters(second, programs, parameters, values, entries, sheet, &fallback));
    EXPECT_EQ(values[2], nullptr);
    EXPECT_EQ(parameters[2], nullptr);
    EXPECT_NE(values[1], nullptr);
    EXPECT_NE(values[4], nullptr);
}
