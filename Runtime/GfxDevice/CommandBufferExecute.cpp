// The run of a command buffer: save the device state, walk the command bytes in place, run each
// command, restore. Also the draw and compute commands; the others are in CommandBufferHandlers.cpp.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/GfxDevice/Internal/CommandBufferFormat.h"

// alignment, fixed size, element size, count offset, async
const CommandPayloadLayout kCommandPayloadLayouts[kCmdCount] = {
    {4, 12, 0, 0, false},   {4, 80, 0, 0, false},  {4, 88, 0, 0, false},  {4, 88, 0, 0, false},
    {4, 16, 0, 0, false},   {4, 24, 0, 0, false},  {4, 12, 1, 8, true},   {4, 28, 0, 0, true},
    {4, 16, 0, 0, true},    {4, 28, 0, 0, true},   {8, 24, 0, 0, true},   {4, 28, 0, 0, false},
    {4, 144, 0, 0, false},  {4, 16, 0, 0, false},  {8, 16, 0, 0, false},  {0, 0, 0, 0, false},
    {4, 16, 0, 0, false},   {4, 16, 0, 0, false},  {0, 0, 0, 0, false},   {4, 68, 0, 0, true},
    {4, 16, 0, 0, false},   {4, 48, 0, 0, false},  {4, 28, 0, 0, false},  {4, 56, 0, 0, false},
    {4, 4, 0, 0, false},    {4, 8, 0, 0, false},   {4, 20, 0, 0, false},  {4, 68, 0, 0, false},
    {4, 16, 0, 0, false},   {4, 8, 0, 0, false},   {4, 8, 4, 4, false},   {4, 8, 16, 4, false},
    {4, 8, 64, 4, false},   {4, 8, 0, 0, false},   {4, 132, 0, 0, false}, {4, 8, 0, 0, false},
    {4, 16, 0, 0, false},   {8, 16, 0, 0, true},   {8, 8, 0, 0, true},    {8, 8, 0, 0, true},
    {8, 16, 0, 0, true},    {8, 16, 0, 0, true},   {4, 4, 0, 0, false},   {4, 8, 0, 0, false},
    {8, 24, 0, 0, false},   {8, 48, 0, 0, false},  {8, 24, 0, 0, false},  {1, 1, 0, 0, false},
    {8, 24, 0, 0, false},   {8, 48, 0, 0, false},
};

// --- Payload reading -----------------------------------------------------------------------------

void CommandPayloadMatrix(const UInt8* payload, size_t offset, Matrix4x4f* out)
{
    std::memcpy(out->m_Data, payload + offset, kPayloadMatrixSize);
}

void CommandBufferLogOnce(int mode, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    LogMessageOnce(message, mode, 0);
}

// --- Tables --------------------------------------------------------------------------------------

namespace
{
bool CommandBufferExecute_CheckIndex(CommandBufferRun& run, SInt32 index, size_t size, const char* table)
{
    if (index >= 0 && size_t(index) < size)
        return true;
    CommandBufferLogOnce(kLogModeError,
                         "RenderingCommandBuffer: %s index %d is outside the buffer's %u entries in %s; command %u "
                         "skipped",
                         table, index, unsigned(size), run.buffer.m_Name.c_str(), unsigned(run.type));
    return false;
}
} // namespace

namespace
{
// -1 is "none"; other indices must name an entry of the table.
template <class T>
bool CommandBufferExecute_TableEntry(CommandBufferRun& run, SInt32 index, const dynamic_array<T*>& table,
                                     const char* name, T** out)
{
    *out = nullptr;
    if (index == -1)
        return true;
    if (!CommandBufferExecute_CheckIndex(run, index, table.size(), name))
        return false;
    *out = table[size_t(index)];
    return true;
}
} // namespace

bool CommandTableRenderTexture(CommandBufferRun& run, SInt32 index, Texture** out)
{
    return CommandBufferExecute_TableEntry(run, index, run.state.renderTextures, "render texture", out);
}

bool CommandTableTexture(CommandBufferRun& run, SInt32 index, Texture** out)
{
    return CommandBufferExecute_TableEntry(run, index, run.state.textures, "texture", out);
}

bool CommandTableSheet(CommandBufferRun& run, SInt32 index, ShaderPropertySheet** out)
{
    return CommandBufferExecute_TableEntry(run, index, run.buffer.m_PropertySheets, "property sheet", out);
}

bool CommandTableMaterial(CommandBufferRun& run, SInt32 index, SInt32* outChecked)
{
    *outChecked = -1;
    if (!CommandBufferExecute_CheckIndex(run, index, run.state.materials.size(), "material"))
        return false;
    *outChecked = index;
    return true;
}

// --- Draws ---------------------------------------------------------------------------------------

namespace
{
constexpr size_t kCommandBufferInstancingRecordSize = 48; // six stage program pointers

const char* const kCommandBufferDrawNames[6] = {"DrawRenderer",  "DrawMesh",          "DrawProcedural",
                                                 "DrawProceduralIndirect", "DrawMeshInstanced",
                                                 "DrawMeshInstancedIndirect"};

struct CommandBufferDrawFields
{
    SInt32 material, subMesh, pass, sheet, entry;
    bool hasMatrix;
};

CommandBufferDrawFields CommandBufferExecute_DrawFields(UInt32 type, const UInt8* p)
{
    switch (type)
    {
        case kCmdDrawRenderer:
            return {CommandPayloadI32(p, 0), CommandPayloadI16(p, 4), CommandPayloadI16(p, 6), -1, CommandPayloadI32(p, 8),
                    false};
        case kCmdDrawMesh:
            return {CommandPayloadI32(p, 64), CommandPayloadI16(p, 68), CommandPayloadI16(p, 70),
                    CommandPayloadI32(p, 72), CommandPayloadI32(p, 76), true};
        case kCmdDrawProcedural:
        case kCmdDrawProceduralIndirect:
            return {CommandPayloadI32(p, 64), 0, CommandPayloadI32(p, 68), CommandPayloadI32(p, 84), -1, true};
        case kCmdDrawMeshInstanced:
            return {CommandPayloadI32(p, 0), CommandPayloadI16(p, 4), CommandPayloadI16(p, 6), CommandPayloadI32(p, 8),
                    CommandPayloadI32(p, 12), false};
        default: // kCmdDrawMeshInstancedIndirect
            return {CommandPayloadI32(p, 0), CommandPayloadI16(p, 4), CommandPayloadI16(p, 6),
                    CommandPayloadI32(p, 16), CommandPayloadI32(p, 20), false};
    }
}

void CommandBufferExecute_DrawPass(CommandBufferRun& run, UInt32 type, const UInt8* p,
                                   const CommandBufferDrawFields& f, int node, int stateIndex,
                                   ShaderPropertySheet* sheet, const UInt8* instancingRecord)
{
    RenderingServices& services = run.services;
    GfxDevice& device = run.device;
    const int subMesh = f.subMesh < 0 ? 0 : f.subMesh;
    switch (type)
    {
        case kCmdDrawRenderer:
        {
            int first = 0, count = 0;
            services.GetNodeSubMeshes(run.queue, node, &first, &count);
            const int index = count != 0 && subMesh >= count ? count - 1 : subMesh;
            services.CallNodeDraw(run.queue, node, stateIndex, first + index);
            break;
        }
        case kCmdDrawMesh:
        {
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(sheet);
            PreparedMeshDraw draw;
            if (services.PrepareNodeMesh(run.queue, node, stateIndex, subMesh, &draw))
                device.DrawBuffersWithIndexBuffer(draw.indexBuffer, draw.streams, draw.streamCount, &draw.range, 1,
                                                  draw.declaration);
            break;
        }
        case kCmdDrawProcedural:
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(sheet);
            services.DrawProcedural(static_cast<GfxPrimitiveType>(CommandPayloadI32(p, 72)), CommandPayloadI32(p, 76),
                                    CommandPayloadI32(p, 80));
            break;
        case kCmdDrawProceduralIndirect:
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(sheet);
            services.DrawProceduralIndirect(static_cast<GfxPrimitiveType>(CommandPayloadI32(p, 72)),
                                            CommandPayloadU32(p, 76), CommandPayloadU32(p, 80));
            break;
        case kCmdDrawMeshInstanced:
        {
            // The applied pass filled the record with the programs of its stages.
            const GpuProgramParameters* stages[kInstancingStageCount];
            static_assert(sizeof(stages) == kCommandBufferInstancingRecordSize);
            std::memcpy(static_cast<void*>(stages), instancingRecord, sizeof(stages));
            InstancingLayout layout;
            SetupInstancingLayout(layout, stages, kInstancingStageCount);
            if (layout.maxInstances == -1)
                break;
            PreparedMeshDraw draw;
            if (services.PrepareNodeMesh(run.queue, node, stateIndex, subMesh, &draw))
                DrawInstancedWithArrays(layout, device, *sheet, nullptr, nullptr, nullptr, -1, &draw);
            break;
        }
        case kCmdDrawMeshInstancedIndirect:
        {
            PreparedMeshDraw draw;
            if (!services.PrepareNodeMesh(run.queue, node, stateIndex, subMesh, &draw))
                break;
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(sheet);
            device.DrawBuffersIndirect(draw.indexBuffer, draw.streams, draw.streamCount, draw.declaration,
                                       static_cast<GfxPrimitiveType>(draw.range.topology), CommandPayloadU32(p, 8),
                                       CommandPayloadU32(p, 12));
            break;
        }
        default:
            break;
    }
}
} // namespace

void RunCommandBufferDraw(CommandBufferRun& run, UInt32 type, const UInt8* p)
{
    RenderingServices& services = run.services;
    const CommandBufferDrawFields f = CommandBufferExecute_DrawFields(type, p);
    SInt32 material;
    if (!CommandTableMaterial(run, f.material, &material))
        return;
    Shader* shader = run.state.shaders[size_t(material)];
    SharedMaterialData* data = run.state.materialData[size_t(material)];

    int node = -1;
    const bool procedural = type == kCmdDrawProcedural || type == kCmdDrawProceduralIndirect;
    if (procedural)
    {
        if (data == nullptr)
            return;
    }
    else
    {
        if (!CommandBufferExecute_CheckIndex(run, f.entry, run.state.drawEntryNodes.size(), "draw entry"))
            return;
        node = run.state.drawEntryNodes[size_t(f.entry)];
        if (node < 0)
            return;
    }
    ShaderPropertySheet* sheet = nullptr;
    if (f.sheet != -1 || type == kCmdDrawMeshInstanced)
    {
        if (!CommandTableSheet(run, f.sheet, &sheet))
            return;
        // The instanced draw reads its per-instance arrays from the sheet: without one there is nothing to draw.
        if (type == kCmdDrawMeshInstanced && sheet == nullptr)
            return;
    }

    const int passCount = services.GetActivePassCount(shader);

    if (type == kCmdDrawRenderer)
    {
        Matrix4x4f matrix;
        UInt32 transformType = 0;
        services.GetNodeTransform(run.queue, node, &matrix, &transformType);
        run.device.SetWorldMatrixAndType(matrix, transformType);
    }
    else if (f.hasMatrix)
    {
        Matrix4x4f matrix;
        CommandPayloadMatrix(p, 0, &matrix);
        run.device.SetWorldMatrixAndType(matrix, procedural ? UInt32(kUniformScaleTransform)
                                                            : ComputeTransformType(matrix, 1e-5f));
    }

    const ShaderKeywordSet savedKeywords = run.context.keywords;
    if (data != nullptr)
        run.context.keywords.Union(services.GetMaterialKeywords(data));
    if (type == kCmdDrawMeshInstanced)
    {
        run.context.keywords.Enable(kKeywordInstancingOn);
        run.context.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    else if (type == kCmdDrawMeshInstancedIndirect)
        run.context.keywords.Enable(kKeywordProceduralInstancingOn);

    int firstPass = f.pass;
    int endPass = f.pass + 1;
    if (f.pass == -1)
    {
        firstPass = 0;
        endPass = passCount;
    }
    else if (f.pass < 0 || f.pass >= passCount)
    {
        CommandBufferLogOnce(kLogModeError, "RenderingCommandBuffer: invalid pass index %i in %s", f.pass,
                             kCommandBufferDrawNames[type]);
        endPass = firstPass;
    }
    const bool instanced = type == kCmdDrawMeshInstanced || type == kCmdDrawMeshInstancedIndirect;
    for (int pass = firstPass; pass < endPass; ++pass)
    {
        UInt8 instancingRecord[kCommandBufferInstancingRecordSize] = {};
        const int stateIndex =
            services.ApplyPass(shader, pass, data, run.context, instanced ? instancingRecord : nullptr);
        if (stateIndex == -1)
            continue;
        CommandBufferExecute_DrawPass(run, type, p, f, node, stateIndex, sheet, instancingRecord);
    }
    run.context.keywords = savedKeywords;
}

// --- Compute -------------------------------------------------------------------------------------

void RunCommandBufferCompute(CommandBufferRun& run, UInt32 type, const UInt8* p, size_t)
{
    RenderingServices& services = run.services;
    if (type == kCmdCopyCounterValue)
    {
        ComputeBuffer* source = services.ResolveComputeBuffer(CommandPayloadU64(p, 0));
        ComputeBuffer* destination = services.ResolveComputeBuffer(CommandPayloadU64(p, 8));
        if (source != nullptr && destination != nullptr)
            services.CopyCount(source, destination, CommandPayloadU32(p, 16));
        return;
    }
    ComputeShader* shader = services.FindComputeShader(CommandPayloadI32(p, 0));
    if (shader == nullptr)
        return;
    switch (type)
    {
        case kCmdSetComputeValueParam:
            services.SetComputeValue(shader, CommandPayloadI32(p, 4), p + 12, CommandPayloadU32(p, 8));
            break;
        case kCmdSetComputeTextureParam:
        {
            const SInt32 textureInstance = CommandPayloadI32(p, 12);
            Texture* texture = textureInstance != 0 ? services.FindTexture(textureInstance) : nullptr;
            if (texture == nullptr)
            {
                GetAndCheckRT(run.state, CommandPayloadI32(p, 16), CommandPayloadI32(p, 20), "SetComputeTextureParam",
                              &texture);
                if (texture != nullptr)
                    texture = services.GetCreated(texture);
            }
            if (texture == nullptr)
                texture = services.GetBlackTexture();
            if (texture == nullptr)
                break;
            int mip = CommandPayloadI32(p, 24);
            const int mipCount = services.GetMipCount(texture);
            if (mip < 0 || mip >= mipCount)
            {
                LOG_ERROR("Attempting to bind MIP %d of Texture ID %d as an UAV, but the texture only has %d MIP levels!",
                          mip, int(services.GetTextureID(texture)), mipCount);
                mip = 0;
            }
            const bool notRandomWrite = !(services.IsRenderTexture(texture) && services.IsRandomWriteEnabled(texture));
            services.SetComputeTexture(shader, CommandPayloadI32(p, 4), CommandPayloadI32(p, 8),
                                       services.GetTextureID(texture), services.GetDimension(texture), mip,
                                       notRandomWrite);
            break;
        }
        case kCmdSetComputeBufferParam:
            services.SetComputeBuffer(shader, CommandPayloadI32(p, 4), CommandPayloadI32(p, 8), CommandPayloadU32(p, 12));
            break;
        case kCmdDispatchCompute:
        {
            const UInt32 argumentBuffer = CommandPayloadU32(p, 20);
            if (argumentBuffer == 0)
                services.Dispatch(shader, CommandPayloadI32(p, 4), CommandPayloadI32(p, 8), CommandPayloadI32(p, 12),
                                  CommandPayloadI32(p, 16), run.context);
            else
                services.DispatchIndirect(shader, CommandPayloadI32(p, 4), argumentBuffer, CommandPayloadU32(p, 24),
                                          run.context);
            break;
        }
        default:
            break;
    }
}

// --- The run -------------------------------------------------------------------------------------

namespace
{
// Where the payload of the command at `position` starts and how long it is; false (logged) when the
// bytes end before it does.
bool CommandBufferExecute_LocatePayload(const RenderingCommandBuffer& buffer, UInt32 type, size_t position,
                                        size_t* outStart, size_t* outSize)
{
    const size_t end = buffer.GetCommandSize();
    const CommandPayloadLayout& layout = kCommandPayloadLayouts[type];
    size_t start = position + 4;
    if (layout.alignment > 1)
        start = (start + layout.alignment - 1) & ~size_t(layout.alignment - 1);
    UInt64 size = layout.size;
    if (start > end || end - start < layout.size)
    {
        CommandBufferLogOnce(kLogModeError,
                             "RenderingCommandBuffer: command %u at byte %u in %s runs past the end of the commands; "
                             "the rest of the buffer is not run",
                             unsigned(type), unsigned(position), buffer.m_Name.c_str());
        return false;
    }
    if (layout.elementSize != 0)
    {
        const SInt32 count = CommandPayloadI32(buffer.GetCommandData() + start, layout.countOffset);
        size = count < 0 ? ~UInt64(0) : layout.size + UInt64(count) * layout.elementSize;
        if (size > end - start)
        {
            CommandBufferLogOnce(kLogModeError,
                                 "RenderingCommandBuffer: command %u at byte %u in %s has %d elements, more than its "
                                 "bytes hold; the rest of the buffer is not run",
                                 unsigned(type), unsigned(position), buffer.m_Name.c_str(), count);
            return false;
        }
    }
    *outStart = start;
    *outSize = size_t(size);
    return true;
}

struct CommandBufferSavedState
{
    float depthBias = 0, slopeDepthBias = 0;
    bool scissorEnabled = false;
    RectInt scissor;
    Matrix4x4f view, world, projection;
    RenderSurfaceHandle colour[8] = {};
    RenderSurfaceHandle depth = nullptr;
    Texture* textures[8] = {};
    int colourCount = 0;
    int cubeFace = 0;
};
} // namespace

void ExecuteCommands(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue,
                     CommandBufferState& state, UInt32 noRestore, SInt32 queueType)
{
    const size_t byteCount = buffer.GetCommandSize();
    if (byteCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    RenderingServices& services = GetRenderingServices();

    CommandBufferSavedState saved;
    device.GetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    saved.scissorEnabled = device.IsScissorEnabled();
    saved.scissor = device.GetScissorRect();
    saved.view = device.GetViewMatrix();
    saved.world = device.GetWorldMatrix();
    saved.projection = device.GetProjectionMatrix();
    saved.colourCount = device.GetActiveRenderTargets(saved.colour, saved.depth);
    for (int i = 0; i < saved.colourCount; ++i)
        saved.textures[i] = services.GetActiveRenderTexture(i);
    saved.cubeFace = device.GetStateValues().cubeFace;

    const UInt8 savedInside = context.insideCommandBuffer;
    context.insideCommandBuffer = 1;
    device.SetActiveComputeQueue(queueType);

    CommandBufferRun run{buffer, state, context, queue, device, services};
    const UInt8* bytes = buffer.GetCommandData();
    UInt32 previous = kCmdCount;
    size_t position = 0;
    while (position < byteCount)
    {
        position = (position + 3) & ~size_t(3);
        if (position >= byteCount)
            break;
        if (byteCount - position < 4)
        {
            CommandBufferLogOnce(kLogModeError,
                                 "RenderingCommandBuffer: %u stray bytes at the end of %s are not a command",
                                 unsigned(byteCount - position), buffer.m_Name.c_str());
            break;
        }
        const UInt32 type = CommandPayloadU32(bytes, position);
        run.type = type;
        if (type >= kCmdCount)
        {
            CommandBufferLogOnce(kLogModeError, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                 int(type), int(previous), buffer.m_Name.c_str());
            position = byteCount;
        }
        else
        {
            size_t start = 0, size = 0;
            if (!CommandBufferExecute_LocatePayload(buffer, type, position, &start, &size))
                break;
            const UInt8* payload = bytes + start;
            if (type <= kCmdDrawMeshInstancedIndirect)
                RunCommandBufferDraw(run, type, payload);
            else if (type <= kCmdCopyCounterValue)
                RunCommandBufferCompute(run, type, payload, size);
            else
                RunCommandBufferHandler(run, type, payload, size);
            position = start + size;
        }
        if (queueType != kCommandBufferGraphicsQueue && (type >= kCmdCount || !kCommandPayloadLayouts[type].async))
            CommandBufferLogOnce(kLogModeError,
                                 "Command buffer %s contains at least one command (command type: %d) that is not "
                                 "suitable to be executed in async compute: (previous command: %d)",
                                 buffer.m_Name.c_str(), int(type), int(previous));
        previous = type;
    }

    if (queueType != kCommandBufferGraphicsQueue)
        device.SetActiveComputeQueue(kCommandBufferGraphicsQueue);
    // The context byte says a buffer is running; it is put back even when the device state is not.
    context.insideCommandBuffer = savedInside;
    if ((noRestore & 1) != 0)
        return;

    for (const TempRTPair& changed : run.shadowTextures)
    {
        services.SetShadowSamplingMode(changed.texture, 0);
        services.SetFilterMode(changed.texture, changed.nameID);
    }
    if (run.targetsChanged)
        services.SetActiveSurfaces(saved.colourCount, saved.colour, saved.depth, saved.textures, 0, saved.cubeFace, 0, 0);
    device.SetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    if (run.scissorTouched)
    {
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    services.UpdateDeviceViewProjection(device);
}
