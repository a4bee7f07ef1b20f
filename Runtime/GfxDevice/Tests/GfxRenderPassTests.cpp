#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/RenderingServices.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// A recording device with a few surfaces that are destroyed with it.
class RenderPassTest : public testing::Test
{
protected:
    RenderSurfaceHandle Colour(int width, int height, int samples = 1)
    {
        return Keep(device.CreateRenderColorSurface(0, static_cast<UInt16>(width), static_cast<UInt16>(height),
                                                    samples, 1, kTexDim2D, 0, 0));
    }
    RenderSurfaceHandle Depth(int width, int height, int samples = 1)
    {
        return Keep(device.CreateRenderDepthSurface(0, static_cast<UInt16>(width), static_cast<UInt16>(height),
                                                    samples, 1, kTexDim2D, 0, 0));
    }
    RenderSurfaceHandle Keep(RenderSurfaceHandle surface)
    {
        surfaces.push_back(surface);
        return surface;
    }
    void TearDown() override
    {
        for (RenderSurfaceHandle& surface : surfaces)
            device.DestroyRenderSurface(surface);
    }

    static RenderPassAttachment Attach(RenderSurfaceHandle surface, int load, int store)
    {
        RenderPassAttachment attachment;
        attachment.surface = surface;
        attachment.loadAction = load;
        attachment.storeAction = store;
        return attachment;
    }

    RecordingGfxDevice device;
    std::vector<RenderSurfaceHandle> surfaces;
};
} // namespace

TEST_F(RenderPassTest, ValidationRefusesEachProblemWithItsMessage)
{
    RenderSurfaceHandle c256 = Colour(256, 256);
    RenderSurfaceHandle c512x256 = Colour(512, 256);
    RenderSurfaceHandle c256aa = Colour(256, 256, 4);
    RenderSurfaceHandle cEmpty = Colour(0, 0);
    RenderSurfaceHandle d256 = Depth(256, 256);

    struct Case
    {
        std::vector<RenderSurfaceHandle> attachments;
        std::vector<std::vector<SInt32>> outputs;
        SInt32 depthIndex;
        const char* message; // null: valid
    };
    const Case cases[] = {
        {{}, {{0}}, -1, "BeginRenderPass: No attachments specified"},
        {{c256}, {}, -1, "BeginRenderPass: No subpasses specified"},
        {{c256, nullptr}, {{0}}, -1, "BeginRenderPass: Attachment surface == NULL"},
        {{c256, c512x256}, {{0}}, -1,
         "BeginRenderPass: Attachment resolutions must match: (256x256) vs (512x256) in attachment 1"},
        {{c256, c256aa}, {{0}}, -1, "BeginRenderPass: Attachment AA sample counts must match"},
        {{c256, c256}, {{0}}, 1, "BeginRenderPass: Cannot use color surface as depth attachment"},
        {{c256, d256}, {{0, 1}}, 1, "BeginRenderPass: Cannot use depth surface as color attachment"},
        {{c256, d256}, {{0, 7}}, 1, "BeginRenderPass: Invalid attachment index 7"},
        {{c256}, {{0}}, 3, "BeginRenderPass: Invalid depth attachment index 3"},
        {{c256, cEmpty}, {{0}}, -1, nullptr}, // zero-size attachments are not compared
        {{cEmpty, c512x256, c512x256}, {{1, 2}}, -1, nullptr}, // a zero-size reference is replaced
        {{c256, d256}, {{0}}, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        RenderPassSetup setup;
        for (RenderSurfaceHandle s : c.attachments)
            setup.attachments.push_back(Attach(s, 0, 0));
        for (const std::vector<SInt32>& outputs : c.outputs)
        {
            RenderPassSubPass subPass;
            subPass.colorOutputs = outputs;
            setup.subPasses.push_back(subPass);
        }
        setup.depthAttachmentIndex = c.depthIndex;
        ScopedLogCapture capture;
        EXPECT_EQ(ValidateRenderPass(setup), c.message == nullptr) << (c.message ? c.message : "valid");
        if (c.message != nullptr)
        {
            ASSERT_EQ(capture.Count(), 1u) << c.message;
            EXPECT_EQ(capture.Records()[0].message, c.message);
        }
        else
        {
            EXPECT_EQ(capture.Count(), 0u);
        }
    }
}

TEST_F(RenderPassTest, ActionsAcrossSubpassesClearFirstLoadLaterAndKeepInputs)
{
    RenderSurfaceHandle gbuffer = Colour(64, 64);
    RenderSurfaceHandle lighting = Colour(64, 64);
    RenderSurfaceHandle depth = Depth(64, 64);
    RenderPassSetup setup;
    setup.attachments = {Attach(gbuffer, kGfxLoadActionClear, kGfxStoreActionDontCare),
                         Attach(lighting, kGfxLoadActionDontCare, kGfxStoreActionResolve),
                         Attach(depth, kGfxLoadActionClear, kGfxStoreActionDontCare)};
    setup.attachments[0].clearValue[0] = 0.25f;
    const UInt32 stencil = 5;
    setup.attachments[2].clearValue[0] = 1.0f;
    std::memcpy(&setup.attachments[2].clearValue[1], &stencil, sizeof(stencil));
    setup.depthAttachmentIndex = 2;
    RenderPassSubPass first;
    first.colorOutputs = {0};
    RenderPassSubPass second;
    second.inputs = {0};
    second.colorOutputs = {1, 0};
    second.readOnlyDepth = true;
    setup.subPasses = {first, second};

    std::vector<RenderPassSubPassActions> actions;
    ComputeRenderPassActions(setup, actions);
    ASSERT_EQ(actions.size(), 2u);
    // Subpass 0: gbuffer cleared; its don't-care store becomes store because subpass 1 reads it.
    EXPECT_EQ(actions[0].colourLoad, (std::vector<SInt32>{kGfxLoadActionClear}));
    EXPECT_EQ(actions[0].colourStore, (std::vector<SInt32>{kGfxStoreActionStore}));
    EXPECT_EQ(actions[0].depthLoad, kGfxLoadActionClear);
    EXPECT_EQ(actions[0].depthStore, kGfxStoreActionDontCare);
    // Subpass 1: lighting first written here keeps don't-care load; the resolve waits for the end;
    // gbuffer is loaded; depth is loaded and stored since it lives across subpasses.
    EXPECT_EQ(actions[1].colourLoad, (std::vector<SInt32>{kGfxLoadActionDontCare, kGfxLoadActionLoad}));
    EXPECT_EQ(actions[1].colourStore, (std::vector<SInt32>{kGfxStoreActionStore, kGfxStoreActionStore}));
    EXPECT_EQ(actions[1].depthLoad, kGfxLoadActionLoad);
    EXPECT_EQ(actions[1].depthStore, kGfxStoreActionStore);

    BeginRenderPass(device, setup);
    EXPECT_EQ(device.GetRenderPassState().currentSubPass, 0);
    const int g = device.Ordinal(gbuffer);
    const int d = device.Ordinal(depth);
    EXPECT_EQ(device.RecordsNamed("SetRenderTargetsImpl").back(),
              "SetRenderTargetsImpl(#" + std::to_string(g) + "|depth #" + std::to_string(d) +
                  "|load 1|store 0|depth 1 3|0 0 0 32)");
    // The clear colour is the gbuffer attachment's, from the device's own copy of the pass.
    const float* storedColour = device.GetRenderPassState().setup.attachments[0].clearValue;
    EXPECT_EQ(storedColour[0], 0.25f);
    EXPECT_EQ(device.RecordsNamed("Clear").back(),
              "Clear(7, #" + std::to_string(device.Ordinal(storedColour)) + ", 1, 5)");

    device.ClearRecords();
    NextSubPass(device);
    EXPECT_EQ(device.GetLastRenderTargets().flags, kGfxRenderTargetFromRenderPass | kGfxRenderTargetReadOnlyDepth);
    EXPECT_EQ(device.GetLastRenderTargets().colour[0], lighting);
    EXPECT_TRUE(device.RecordsNamed("Clear").empty()); // nothing is cleared after the first use
}

TEST_F(RenderPassTest, SubpassStepsOutsideAndPastThePassAreRefusedAndEndStillResolves)
{
    ScopedLogCapture capture;
    NextSubPass(device);
    EndRenderPass(device);
    EXPECT_TRUE(capture.Contains("NextSubPass: Not inside a renderpass"));
    EXPECT_TRUE(capture.Contains("EndRenderPass: Not inside a renderpass"));

    RenderSurfaceHandle msaa = Colour(32, 32, 4);
    RenderSurfaceHandle resolved = Colour(32, 32);
    RenderSurfaceHandle noTarget = Colour(32, 32, 4);
    RenderSurfaceHandle single = Colour(32, 32);
    msaa->resolveSurface = resolved;
    single->resolveSurface = resolved;
    RenderPassSetup setup;
    setup.attachments = {Attach(msaa, 2, kGfxStoreActionResolve), Attach(noTarget, 2, kGfxStoreActionStoreAndResolve)};
    RenderPassSubPass only;
    only.colorOutputs = {0, 1};
    setup.subPasses = {only};
    BeginRenderPass(device, setup);

    capture.Clear();
    NextSubPass(device);
    EXPECT_TRUE(capture.Contains("NextSubPass: Already at the last subpass"));
    EXPECT_NE(device.GetRenderPassState().currentSubPass, -1); // still open

    device.ClearRecords();
    capture.Clear();
    EndRenderPass(device);
    EXPECT_EQ(device.GetRenderPassState().currentSubPass, -1);
    EXPECT_EQ(device.RecordsNamed("ResolveColorSurface"),
              (std::vector<std::string>{"ResolveColorSurface(#" + std::to_string(device.Ordinal(msaa)) + ", #" +
                                        std::to_string(device.Ordinal(resolved)) + ")"}));
    EXPECT_TRUE(capture.Contains("Error: Attempting to resolve render surface with no resolve target specified."));

    // A resolve asked of a single-sample surface is refused.
    setup.attachments = {Attach(single, 2, kGfxStoreActionResolve)};
    only.colorOutputs = {0};
    setup.subPasses = {only};
    BeginRenderPass(device, setup);
    capture.Clear();
    EndRenderPass(device);
    EXPECT_TRUE(capture.Contains("Error: Attempting to resolve a render surface that isn't antialiased."));
}

TEST_F(RenderPassTest, SetRenderTargetsRefusesSwappedSurfacesAndKeepsTheTargets)
{
    RenderSurfaceHandle colour = Colour(16, 16);
    RenderSurfaceHandle depth = Depth(16, 16);
    RenderTargetSetup good;
    good.colour[0] = colour;
    good.colourCount = 1;
    good.depth = depth;
    good.mipLevel = 2;
    SetRenderTargets(device, good);
    EXPECT_EQ(device.GetStateValues().mipLevel, 2);

    RenderTargetSetup depthAsColour = good;
    depthAsColour.colour[0] = depth;
    depthAsColour.mipLevel = 5;
    RenderTargetSetup colourAsDepth = good;
    colourAsDepth.depth = colour;
    colourAsDepth.mipLevel = 5;
    ScopedLogCapture capture;
    SetRenderTargets(device, depthAsColour);
    SetRenderTargets(device, colourAsDepth);
    EXPECT_TRUE(capture.Contains("SetRenderTargets: Cannot set a depth surface as a color render target"));
    EXPECT_TRUE(capture.Contains("SetRenderTargets: Cannot set a color surface as a depth render target"));
    EXPECT_EQ(device.GetStateValues().mipLevel, 2);
    EXPECT_EQ(device.RecordsNamed("SetRenderTargetsImpl").size(), 1u);
}

TEST(GfxMirrorRect, MirrorsOnlyBackBufferLikeSurfaces)
{
    RenderSurfaceBase backBuffer;
    backBuffer.height = 100;
    backBuffer.isBackBuffer = true;
    RenderSurfaceBase flagged;
    flagged.height = 100;
    flagged.flags = kSurfaceMirroredLikeBackBuffer;
    RenderSurfaceBase plain;
    plain.height = 100;
    struct Case
    {
        const RenderSurfaceBase* surface;
        RectInt in;
        RectInt out;
    };
    const Case cases[] = {
        {&backBuffer, {5, 10, 50, 20}, {5, 70, 50, 20}},
        {&flagged, {0, 0, 10, 100}, {0, 0, 10, 100}},
        {&backBuffer, {0, 90, 10, 30}, {0, 0, 10, 10}},   // clipped at the bottom
        {&backBuffer, {0, -20, 10, 30}, {0, 90, 10, 30}}, // below the surface
        {&backBuffer, {0, 10, 10, -20}, {0, 90, 10, 20}}, // negative height is ordered
        {&plain, {5, 10, 50, 20}, {5, 10, 50, 20}},
        {nullptr, {5, 10, 50, 20}, {5, 10, 50, 20}},
    };
    for (const Case& c : cases)
    {
        RectInt rect = c.in;
        MirrorRectForSurface(c.surface, rect);
        EXPECT_EQ(rect, c.out) << c.in.y << " " << c.in.height;
    }
}

TEST_F(RenderPassTest, SurfaceRecordsFollowTheirCreationFlags)
{
    RenderSurfaceHandle memoryless = Keep(device.CreateRenderColorSurface(
        21, 300, 200, 1, 1, kTexDim2D, 0, kSurfaceMemoryless | kSurfaceMipmaps));
    EXPECT_EQ(memoryless->storeAction, kGfxStoreActionDontCare);
    EXPECT_EQ(memoryless->loadAction, kGfxLoadActionDontCare);
    EXPECT_EQ(memoryless->mipCount, 9); // floor(log2(300)) + 1
    EXPECT_EQ(memoryless->scaledWidth, 300);
    EXPECT_TRUE(memoryless->isColor);

    RenderSurfaceHandle volume = Keep(device.CreateRenderColorSurface(22, 4, 4, 1, 64, kTexDim3D, 0, kSurfaceMipmaps));
    EXPECT_EQ(volume->mipCount, 7);

    device.SetFailPlatformSurfaces(true);
    RenderSurfaceHandle failed = Keep(device.CreateRenderDepthSurface(23, 8, 8, 1, 1, kTexDim2D, 0, 0));
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(failed->flags & kSurfaceCreationFailed, 0u);
    EXPECT_FALSE(failed->isColor);

    RenderSurfaceBase backBuffer;
    backBuffer.isBackBuffer = true;
    RenderSurfaceHandle handle = &backBuffer;
    device.ClearRecords();
    device.DestroyRenderSurface(handle);
    EXPECT_EQ(handle, &backBuffer);
    EXPECT_TRUE(device.RecordsNamed("DestroyRenderSurfacePlatform").empty());
}

TEST_F(RenderPassTest, CopyingAColourRecordIntoASmallerDepthRecordStaysInside)
{
    RenderSurfaceHandle colour = Colour(16, 16);
    alignas(16) UInt8 buffer[RecordingGfxDevice::kColourRecordSize + 16];
    std::memset(buffer, 0xAB, sizeof(buffer));
    RenderSurfaceBase* depth = new (buffer) RenderSurfaceBase();
    depth->isColor = false;
    device.CopyRenderSurfaceDesc(depth, colour);
    EXPECT_EQ(depth->width, 16);
    for (size_t i = RecordingGfxDevice::kDepthRecordSize; i < sizeof(buffer); ++i)
        ASSERT_EQ(buffer[i], 0xAB) << i;

    RenderSurfaceHandle alias = Keep(AliasRenderSurface(device, 99, *colour));
    EXPECT_EQ(alias->textureID, 99u);
    EXPECT_EQ(alias->width, 16);
    EXPECT_EQ(device.RecordsNamed("AliasRenderSurfacePlatform").back(),
              "AliasRenderSurfacePlatform(#" + std::to_string(device.Ordinal(alias)) + ", 0)");
}

namespace
{
// Installed for its own lifetime only: an assertion that leaves the test early must not leave the
// process pointing at services on a stack frame that is gone.
class RenderPassGlobalsServices : public RenderingServices
{
public:
    RenderPassGlobalsServices() : m_Previous(SetRenderingServices(this)) {}
    ~RenderPassGlobalsServices() override { SetRenderingServices(m_Previous); }
    RenderPassGlobalsServices(const RenderPassGlobalsServices&) = delete;
    RenderPassGlobalsServices& operator=(const RenderPassGlobalsServices&) = delete;

    ShaderPropertySheet* GetGlobalProperties() override { return &globals; }
    ShaderPropertySheet globals;

private:
    RenderingServices* m_Previous;
};

// The global texture bound under a frame-buffer input name, or null.
const ShaderPropertyTexture* RenderPassInputTexture(const ShaderPropertySheet& sheet, int input)
{
    const FastPropertyName name(("_KovraFBInput" + std::to_string(input)).c_str());
    const int index = sheet.Find(name, kShaderPropertyTexture);
    if (index < 0)
        return nullptr;
    return reinterpret_cast<const ShaderPropertyTexture*>(
        sheet.GetValueAt(ShaderPropertyValueOffset(sheet.GetDescriptor(sheet.GetKindBegin(kShaderPropertyTexture) + index))));
}
} // namespace

TEST_F(RenderPassTest, ASubpassReadsEarlierAttachmentsAsGlobalInputTexturesInInputOrder)
{
    RenderPassGlobalsServices services;
    RenderSurfaceHandle albedo = Keep(device.CreateRenderColorSurface(21, 64, 64, 1, 1, kTexDim2D, 0, 0));
    RenderSurfaceHandle normals = Keep(device.CreateRenderColorSurface(22, 64, 64, 1, 1, kTexDim2D, 0, 0));
    RenderSurfaceHandle result = Keep(device.CreateRenderColorSurface(23, 64, 64, 1, 1, kTexDim2D, 0, 0));
    RenderPassSetup setup;
    setup.attachments = {Attach(albedo, kGfxLoadActionClear, kGfxStoreActionStore),
                         Attach(normals, kGfxLoadActionClear, kGfxStoreActionStore),
                         Attach(result, kGfxLoadActionDontCare, kGfxStoreActionStore)};
    setup.subPasses.resize(2);
    setup.subPasses[0].colorOutputs = {0, 1};
    setup.subPasses[1].inputs = {1, 0};
    setup.subPasses[1].colorOutputs = {2};

    BeginRenderPass(device, setup);
    EXPECT_EQ(RenderPassInputTexture(services.globals, 0), nullptr) << "the first subpass reads nothing";
    NextSubPass(device);
    const ShaderPropertyTexture* first = RenderPassInputTexture(services.globals, 0);
    const ShaderPropertyTexture* second = RenderPassInputTexture(services.globals, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->texture, 22u);
    EXPECT_EQ(second->texture, 21u);
    EXPECT_EQ(first->dimension, kTexDim2D);
    EXPECT_EQ(RenderPassInputTexture(services.globals, 2), nullptr);
    EndRenderPass(device);
}

TEST_F(RenderPassTest, MoreFrameBufferInputsThanNamesAreRefused)
{
    RenderPassGlobalsServices services;
    RenderPassSetup setup;
    setup.attachments = {Attach(Colour(64, 64), kGfxLoadActionLoad, kGfxStoreActionStore),
                         Attach(Colour(64, 64), kGfxLoadActionLoad, kGfxStoreActionStore)};
    setup.subPasses.resize(2);
    setup.subPasses[0].colorOutputs = {0};
    setup.subPasses[1].colorOutputs = {1};
    setup.subPasses[1].inputs.assign(9, 0);
    ScopedLogCapture capture;
    BeginRenderPass(device, setup);
    EXPECT_TRUE(capture.Contains("BeginRenderPass: Too many frame-buffer inputs in a subpass (9)"));
    EXPECT_EQ(device.GetRenderPassState().currentSubPass, -1);
    setup.subPasses[1].inputs.assign(8, 0);
    BeginRenderPass(device, setup);
    NextSubPass(device);
    EXPECT_NE(RenderPassInputTexture(services.globals, 7), nullptr) << "eight inputs use every name";
    EndRenderPass(device);
}

TEST_F(RenderPassTest, DestroyingASurfaceSyncsGraphicsJobsOnlyOnTheMainThreadDevice)
{
    RecordingGfxDevice mainDevice;
    // The main-thread device is withdrawn with this frame, however the test leaves it.
    struct MainDeviceScope
    {
        ~MainDeviceScope() { SetGfxDevice(nullptr); }
    } mainDeviceScope;
    SetGfxDevice(&mainDevice);
    RenderSurfaceHandle surface = device.CreateRenderColorSurface(30, 8, 8, 1, 1, kTexDim2D, 0, 0);
    device.ClearRecords();
    device.DestroyRenderSurface(surface); // another device: the main-thread device already synced
    EXPECT_TRUE(device.RecordsNamed("SyncGfxJobs").empty());
    EXPECT_EQ(surface, nullptr);

    surface = mainDevice.CreateRenderColorSurface(31, 8, 8, 1, 1, kTexDim2D, 0, 0);
    mainDevice.ClearRecords();
    mainDevice.DestroyRenderSurface(surface);
    ASSERT_GE(mainDevice.Records().size(), 2u);
    EXPECT_EQ(mainDevice.Records()[1], "SyncGfxJobs()") << "jobs finish before the surface goes";
    EXPECT_EQ(mainDevice.RecordsNamed("DestroyRenderSurfacePlatform").size(), 1u);
}
