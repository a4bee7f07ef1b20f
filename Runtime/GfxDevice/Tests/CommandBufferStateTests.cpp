// The per-run state (identifier lookups, temporary pairs, render nodes for draw entries, references
// it takes and gives back), command buffer copies and clears, and the camera-event lists with their
// dispatch.
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/Tests/CommandBufferTestSupport.h"

namespace
{
class CommandBufferStateTest : public CommandBufferTest
{
protected:
    CommandBufferState* MakeState(Texture* builtinTarget = nullptr)
    {
        return CreateCommandBufferState(buffer, queue, nullptr, builtinTarget);
    }
};
} // namespace

TEST_F(CommandBufferStateTest, GetAndCheckRTResolvesEachKindOfIdentifier)
{
    services.Add('R', 12, "cameraDepth");
    services.Add('R', 13, "table");
    services.Add('R', 14, "active");
    services.Add('R', 15, "temp");
    services.builtins[4] = 12;
    services.activeTexture = CmdTestServices::As<Texture>(services.Find('R', 14));
    CommandBufferState* state = MakeState();
    state->tempPairs->push_back(TempRTPair{56, CmdTestServices::As<Texture>(services.Find('R', 15))});
    state->tempPairs->push_back(TempRTPair{57, nullptr});

    struct Case
    {
        SInt32 type, nameID;
        bool ok;
        SInt32 texture; // instance ID of the result, 0 = null
        const char* warning;
    };
    const Case cases[] = {
        {2, -1, true, 0, nullptr},
        {3, -1, false, 0, "CommandBuffer: built-in render texture type 3 not found while executing TestBuffer (Probe)"},
        {4, -1, true, 12, nullptr},
        {1, -1, true, 14, nullptr},
        {0, -1, true, 13, nullptr},
        {25, -1, true, 13, nullptr},
        {0, 56, true, 15, nullptr},
        {0, 55, false, 0, "CommandBuffer: temporary render texture _Prop55 not found while executing TestBuffer (Probe)"},
        {0, 57, false, 13, "CommandBuffer: temporary render texture _Prop57 not found while executing TestBuffer (Probe)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " name " << c.nameID);
        ClearLogMessageOnceHistory();
        ScopedLogCapture log;
        Texture* texture = CmdTestServices::As<Texture>(services.Find('R', 13)); // the table object
        EXPECT_EQ(GetAndCheckRT(*state, c.type, c.nameID, "Probe", &texture), c.ok);
        EXPECT_EQ(CmdTestServices::IdOf(texture), c.texture);
        if (c.warning == nullptr)
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Records()[0].message, c.warning);
            EXPECT_EQ(LogTypeFromMode(log.Records()[0].mode), kLogTypeWarning);
        }
    }
    DestroyCommandBufferState(state);
}

TEST_F(CommandBufferStateTest, BuiltinTargetReplacesTheCameraTargetAndLookupsNeedASetUpState)
{
    services.Add('R', 12);
    services.Add('R', 16);
    services.builtins[2] = 12;
    CommandBufferState* state = MakeState(CmdTestServices::As<Texture>(services.Find('R', 16)));
    Texture* texture = nullptr;
    EXPECT_TRUE(GetAndCheckRT(*state, 2, -1, "Probe", &texture));
    EXPECT_EQ(CmdTestServices::IdOf(texture), 16);

    state->setupForExecution = 0;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ScopedLogCapture log;
        EXPECT_FALSE(GetAndCheckRT(*state, 2, -1, "Probe", &texture));
        EXPECT_EQ(FindTempRTPair(*state, 5), nullptr);
        // Errors of a state used before set-up are logged every time.
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Records()[0].message,
                  "CommandBufferState TestBuffer GetAndCheckRT called while command buffer is not setup for execution");
        EXPECT_EQ(log.Records()[1].message, "CommandBufferState TestBuffer FindTempRTPair _Prop5 called while command "
                                            "buffer is not setup for execution");
    }
    state->setupForExecution = 1;
    DestroyCommandBufferState(state);
}

TEST_F(CommandBufferStateTest, FindTempRTPairReturnsTheEarliestPairOfAName)
{
    services.Add('R', 1);
    services.Add('R', 2);
    CommandBufferState* state = MakeState();
    state->tempPairs->push_back(TempRTPair{9, CmdTestServices::As<Texture>(services.Find('R', 1))});
    state->tempPairs->push_back(TempRTPair{9, CmdTestServices::As<Texture>(services.Find('R', 2))});
    TempRTPair* pair = FindTempRTPair(*state, 9);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(CmdTestServices::IdOf(pair->texture), 1);
    EXPECT_EQ(FindTempRTPair(*state, 10), nullptr);
    // Pairs the state still holds go back to the pool with it.
    services.calls.clear();
    DestroyCommandBufferState(state);
    EXPECT_EQ(services.CallsNamed("ReleaseTempBuffer"),
              (std::vector<std::string>{"ReleaseTempBuffer(1)", "ReleaseTempBuffer(2)"}));
}

TEST_F(CommandBufferStateTest, DrawEntriesBecomeRenderNodes)
{
    services.Add('M', 30, "Plain");
    services.Add('M', 31, "Instancing").instancing = true;
    services.Add('N', 60);
    services.Add('H', 70);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_MaterialIDs.push_back(31);
    buffer.m_MaterialIDs.push_back(0);
    const CommandBufferDrawEntry entries[] = {
        {60, 70, 0, 0},                   // renderer and mesh: the renderer
        {0, 70, 0, kDrawEntryInstanced},  // material without instancing: no node
        {0, 70, 1, kDrawEntryInstanced},  // instancing material: a mesh node
        {0, 70, 0, kDrawEntryInstanced},  // the same material again: no second message
        {61, 71, 0, 0},                   // neither resolves
        {60, 70, 2, 0},                   // null material
        {60, 70, 9, 0},                   // material index outside the table
    };
    for (const CommandBufferDrawEntry& entry : entries)
        buffer.m_DrawEntries.push_back(entry);
    ScopedLogCapture log;
    CommandBufferState* state = MakeState();
    std::vector<SInt32> nodes(state->drawEntryNodes.begin(), state->drawEntryNodes.end());
    EXPECT_EQ(nodes, (std::vector<SInt32>{0, -1, 1, -1, -1, -1, -1}));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"AddRendererNode(60)", "AddMeshNode(70)"}));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].message,
              "CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable "
              "instancing.");
    EXPECT_EQ(log.Records()[0].instanceID, 30);
    EXPECT_EQ(services.materialDataReferences, 2);
    DestroyCommandBufferState(state);
    EXPECT_EQ(services.materialDataReferences, 0);
}

TEST_F(CommandBufferStateTest, CopyAddsReferencesAndRunsOnTheGraphicsQueue)
{
    GPUFencePool* pool = CreateGPUFencePool(GPUFenceDeviceOps{});
    GPUFence* fence = AcquireGPUFence(pool, 1);
    RenderingCommandBuffer* source = KOVRA_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault);
    source->m_Name = "Source";
    source->m_QueueType = 0;
    source->m_Fences.push_back(fence);
    source->m_ScriptCallbacks.push_back(ScriptCallbackHandle{{1, 2, 3}});
    source->m_TextureIDs.push_back(4);
    CmdBytes commands;
    commands.Viewport(0, 0, 1, 1);
    source->SetCommands(commands.bytes.data(), commands.bytes.size());

    RenderingCommandBuffer* copy = KOVRA_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault, *source);
    EXPECT_EQ(fence->refCount.load(), 3);
    EXPECT_EQ(copy->m_QueueType, kCommandBufferGraphicsQueue);
    EXPECT_TRUE(copy->m_ScriptCallbacks.empty());
    EXPECT_EQ(copy->GetCommandSize(), commands.bytes.size());
    EXPECT_EQ(std::memcmp(copy->GetCommandData(), commands.bytes.data(), commands.bytes.size()), 0);
    EXPECT_NE(copy->GetCommandData(), source->GetCommandData());
    EXPECT_EQ(copy->m_Name, core::string("Source"));
    EXPECT_EQ(copy->m_TextureIDs.size(), 1u);

    source->Clear();
    EXPECT_EQ(source->m_Cleared, 1);
    EXPECT_EQ(source->GetCommandSize(), 0u);
    EXPECT_EQ(fence->refCount.load(), 2);
    source->Release();
    copy->Release();
    EXPECT_EQ(fence->refCount.load(), 1);
    DestroyGPUFencePool();
}

TEST_F(CommandBufferStateTest, CopiedEventListsKeepTheObjectsAndLeaveDuplicatesBehind)
{
    CommandBufferEventLists lists;
    RenderingCommandBuffer* async = KOVRA_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault);
    async->m_QueueType = 0;
    EXPECT_TRUE(lists.AddBuffer(7, async, 2));
    async->Release(); // the list holds the only reference now
    EXPECT_FALSE(lists.AddBuffer(25, async, 1));
    EXPECT_FALSE(lists.AddBuffer(-1, async, 1));

    CommandBufferEventLists copy(lists);
    ASSERT_EQ(copy.GetBuffersAtEvent(7).size(), 1u);
    EXPECT_EQ(copy.GetBuffersAtEvent(7)[0], async);
    EXPECT_EQ(async->m_QueueType, 0);
    EXPECT_EQ(async->GetReferenceCount(), 1);
    EXPECT_EQ(copy.GetFlagsAtEvent(7)[0], 2);
    ASSERT_EQ(lists.GetBuffersAtEvent(7).size(), 1u);
    EXPECT_NE(lists.GetBuffersAtEvent(7)[0], async);
    EXPECT_EQ(lists.GetBuffersAtEvent(7)[0]->m_QueueType, kCommandBufferGraphicsQueue);
    EXPECT_EQ(lists.GetTotalBufferCount(), 1u);
    EXPECT_TRUE(lists.GetBuffersAtEvent(99).empty());
    copy.ClearEvent(7);
    EXPECT_EQ(copy.GetTotalBufferCount(), 0u);
}

TEST_F(CommandBufferStateTest, EventDispatchRunsMatchingBuffersAndFencesAsyncQueues)
{
    ASSERT_NE(CreateGPUFencePool(GPUFenceDeviceOps{}), nullptr);
    CommandBufferEventLists lists;
    CmdBytes commands;
    commands.Viewport(0, 0, 3, 3);
    RenderingCommandBuffer* graphics = KOVRA_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault);
    graphics->SetCommands(commands.bytes.data(), commands.bytes.size());
    RenderingCommandBuffer* async = KOVRA_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault);
    async->SetCommands(commands.bytes.data(), commands.bytes.size());
    async->m_QueueType = 1;
    lists.AddBuffer(3, graphics, 2);
    lists.AddBuffer(3, async, 4);
    graphics->Release();
    async->Release();

    struct Case
    {
        UInt32 mask;
        size_t viewports;
        bool fenced;
    };
    const Case cases[] = {{3, 1, false}, {4, 1, true}, {6, 2, true}, {8, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        device.ClearRecords();
        ScopedLogCapture log; // the async buffer's viewport is not an async command
        ExecuteCommandBuffersAtEvent(lists, 3, c.mask, context, queue);
        EXPECT_EQ(DeviceRecordsNamed("SetViewport").size(), c.viewports);
        std::string order;
        for (const std::string& record : device.Records())
        {
            const std::string name = record.substr(0, record.find('('));
            const size_t last = record.rfind(", ");
            const std::string argument = last == std::string::npos ? record.substr(record.find('(') + 1)
                                                                   : record.substr(last + 2);
            if (name == "InsertGPUFence" || name == "WaitOnGPUFence" || name == "SetActiveComputeQueue")
                order += name + "(" + argument + " ";
        }
        // The fence goes into the graphics work, then the async queue waits for it and runs the buffer.
        if (c.fenced)
            EXPECT_NE(order.find("InsertGPUFence(1) SetActiveComputeQueue(1) WaitOnGPUFence(0) SetActiveComputeQueue(1) "
                                 "SetActiveComputeQueue(3) "),
                      std::string::npos)
                << order;
        else
            EXPECT_EQ(order.find("GPUFence"), std::string::npos);
    }
    DestroyGPUFencePool();
}
