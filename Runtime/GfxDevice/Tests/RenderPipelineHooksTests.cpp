// The scriptable render pipeline hooks: default materials by kind through the pipeline asset, the
// active test, the render context's blit material, active cameras during and after a hand-off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/RenderPipelineHooks.h"

namespace
{
struct PipelineFakeObject
{
    int id;
};

class PipelineTestServices : public RenderingServices
{
public:
    bool HasScriptRuntime() override { return scriptRuntime; }
    SInt32 GetRenderPipelineAsset() override { return asset; }
    bool GetOrCreatePipelineWrapper(SInt32) override { return wrapper; }
    Material* InvokePipelineMaterialMethod(SInt32 target, const char* method) override
    {
        invoked.push_back(std::to_string(target) + ":" + method);
        return std::string(method) == missingMethod ? nullptr : reinterpret_cast<Material*>(&material);
    }
    void InvokeRenderLoop(SInt32 target, ScriptableRenderContext& context) override
    {
        invoked.push_back(std::to_string(target) + ":DoRenderLoop_Internal");
        camerasDuringLoop = GetNumberOfActiveCameras(context);
        if (camerasDuringLoop > 1)
            secondCamera = GetActiveCamera(context, 1);
        outOfBounds = GetActiveCamera(context, -1);
    }
    Shader* FindShader(const char* name) override
    {
        lookedUp.push_back(name);
        return shaderLoaded ? reinterpret_cast<Shader*>(&shader) : nullptr;
    }
    Material* CreateMaterial(Shader*, UInt32 hideFlags) override
    {
        createdWithFlags.push_back(hideFlags);
        return reinterpret_cast<Material*>(&blit);
    }
    SInt32 GetCameraInstanceID(Camera* camera) override { return reinterpret_cast<PipelineFakeObject*>(camera)->id; }
    void ClearIntermediateRenderers(SInt32 camera) override { cleared.push_back(camera); }
    void ReleaseTempBuffer(Texture*) override { ++releasedTemps; }

    bool scriptRuntime = true;
    SInt32 asset = 42;
    bool wrapper = true;
    bool shaderLoaded = true;
    std::string missingMethod;
    PipelineFakeObject material{1}, shader{2}, blit{3};
    std::vector<std::string> invoked;
    std::vector<std::string> lookedUp;
    std::vector<UInt32> createdWithFlags;
    std::vector<SInt32> cleared;
    int camerasDuringLoop = -1;
    Camera* secondCamera = nullptr;
    Camera* outOfBounds = reinterpret_cast<Camera*>(1);
    int releasedTemps = 0;
};

class RenderPipelineHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = SetRenderingServices(&services);
        ForgetPipelineBlitMaterial();
        ClearLogMessageOnceHistory();
    }
    void TearDown() override
    {
        ForgetPipelineBlitMaterial();
        SetRenderingServices(m_Previous);
    }
    PipelineTestServices services;
    RenderingServices* m_Previous = nullptr;
};
} // namespace

TEST_F(RenderPipelineHooksTest, DefaultMaterialsComeFromTheAssetMethodOfTheirKind)
{
    const char* const methods[] = {"GetDefaultMaterial",        "GetDefaultParticleMaterial",
                                   "GetDefaultLineMaterial",    "GetDefaultTerrainMaterial",
                                   "GetDefaultUIMaterial",      "GetDefaultUIOverdrawMaterial",
                                   "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial"};
    for (int kind = 0; kind < 8; ++kind)
    {
        SCOPED_TRACE(kind);
        services.invoked.clear();
        EXPECT_EQ(GetDefaultMaterialFromPipeline(kind), reinterpret_cast<Material*>(&services.material));
        EXPECT_EQ(services.invoked, std::vector<std::string>{std::string("42:") + methods[kind]});
    }
    services.invoked.clear();
    for (int kind : {8, -1, 1000})
        EXPECT_EQ(GetDefaultMaterialFromPipeline(kind), nullptr);
    EXPECT_TRUE(services.invoked.empty());

    services.missingMethod = "GetDefaultLineMaterial";
    EXPECT_EQ(GetDefaultMaterialFromPipeline(kDefaultLineMaterial), nullptr);
    services.asset = 0;
    services.invoked.clear();
    EXPECT_EQ(GetDefaultMaterialFromPipeline(kDefaultMaterial), nullptr);
    EXPECT_TRUE(services.invoked.empty());
}

TEST_F(RenderPipelineHooksTest, PipelineIsActiveWithRuntimeAssetAndScriptObject)
{
    struct Case
    {
        bool runtime;
        SInt32 asset;
        bool wrapper;
        bool active;
    };
    const Case cases[] = {{true, 42, true, true}, {false, 42, true, false}, {true, 0, true, false},
                          {true, 42, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.runtime << " " << c.asset << " " << c.wrapper);
        services.scriptRuntime = c.runtime;
        services.asset = c.asset;
        services.wrapper = c.wrapper;
        EXPECT_EQ(IsScriptableRenderPipelineActive(), c.active);
    }
}

TEST_F(RenderPipelineHooksTest, BlitMaterialIsMadeOnceAndRetriedWhileTheShaderIsMissing)
{
    services.shaderLoaded = false;
    {
        ScopedLogCapture log;
        ScriptableRenderContext first;
        ScriptableRenderContext second;
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Records()[1].message, "Unable to use Blit. Shader is not yet initialized!");
        EXPECT_EQ(GetPipelineBlitMaterial(), nullptr);
        EXPECT_GE(first.m_Entries.capacity(), 128u);
    }
    services.shaderLoaded = true;
    ScriptableRenderContext third;
    ScriptableRenderContext fourth;
    EXPECT_EQ(services.lookedUp,
              (std::vector<std::string>(3, "Hidden/BlitCopyWithDepth")));
    EXPECT_EQ(services.createdWithFlags, std::vector<UInt32>{61});
    EXPECT_EQ(GetPipelineBlitMaterial(), reinterpret_cast<Material*>(&services.blit));
}

TEST_F(RenderPipelineHooksTest, ActiveCamerasExistOnlyDuringTheHandOff)
{
    PipelineFakeObject cameraObjects[2] = {{7}, {8}};
    Camera* cameras[2] = {reinterpret_cast<Camera*>(&cameraObjects[0]), reinterpret_cast<Camera*>(&cameraObjects[1])};
    ScriptableRenderContext context;
    ScopedLogCapture log;
    RenderCamerasWithPipeline(context, cameras, 2, nullptr, nullptr);
    EXPECT_EQ(services.invoked, std::vector<std::string>{"42:DoRenderLoop_Internal"});
    EXPECT_EQ(services.camerasDuringLoop, 2);
    EXPECT_EQ(services.secondCamera, cameras[1]);
    EXPECT_EQ(services.outOfBounds, nullptr);
    EXPECT_EQ(services.cleared, (std::vector<SInt32>{7, 8}));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].message, "Index -1 is out of bounds");

    // Script code that kept the context asks too late.
    EXPECT_EQ(GetNumberOfActiveCameras(context), 0);
    EXPECT_EQ(GetActiveCamera(context, 0), nullptr);
    ASSERT_EQ(log.Count(), 2u); // the same text is logged once
    EXPECT_EQ(log.Records()[1].message, "Trying to access invalid active cameras pointer");

    services.scriptRuntime = false;
    services.invoked.clear();
    RenderCamerasWithPipeline(context, cameras, 2, nullptr, nullptr);
    EXPECT_TRUE(services.invoked.empty());
}

TEST_F(RenderPipelineHooksTest, ContextGivesBackBuffersAndTemporaryTextures)
{
    RenderingCommandBuffer* buffer = KOVRA_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault);
    buffer->AddReference();
    PipelineFakeObject temp{9};
    {
        ScriptableRenderContext context;
        context.m_CommandBuffers.push_back(buffer);
        context.m_TempPairs.push_back(TempRTPair{5, reinterpret_cast<Texture*>(&temp)});
    }
    EXPECT_EQ(buffer->GetReferenceCount(), 1);
    EXPECT_EQ(services.releasedTemps, 1);
    buffer->Release();
}
