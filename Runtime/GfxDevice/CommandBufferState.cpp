// The per-run state of a command buffer: its tables resolved into objects, render nodes for its draw
// entries, and the lookups of render-target identifiers (built-in, active, temporary or table).
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/Internal/CommandBufferFormat.h"

namespace
{
const char* CommandBufferState_Name(const CommandBufferState& state)
{
    return state.buffer != nullptr ? state.buffer->m_Name.c_str() : "";
}
} // namespace

CommandBufferState* CreateCommandBufferState(RenderingCommandBuffer& buffer, RenderNodeQueue& queue,
                                             dynamic_array<TempRTPair>* pairs, Texture* builtinTarget)
{
    RenderingServices& services = GetRenderingServices();
    CommandBufferState* state = KOVRA_NEW(CommandBufferState, kMemTempAlloc)();
    state->buffer = &buffer;

    for (SInt32 id : buffer.m_RenderTextureIDs)
        state->renderTextures.push_back(id != 0 ? services.FindRenderTexture(id) : nullptr);
    for (SInt32 id : buffer.m_TextureIDs)
        state->textures.push_back(id != 0 ? services.FindTexture(id) : nullptr);
    for (SInt32 id : buffer.m_MaterialIDs)
    {
        Material* material = id != 0 ? services.FindMaterial(id) : nullptr;
        state->materials.push_back(material);
        state->materialData.push_back(material != nullptr ? services.AcquireSharedMaterialData(material) : nullptr);
        state->shaders.push_back(material != nullptr ? services.GetMaterialShader(material) : nullptr);
    }

    state->tempPairs = pairs != nullptr ? pairs : &state->ownTempPairs;

    if (services.HasCurrentCamera())
    {
        for (int type = 0; type < kBuiltinRenderTextureTypeCount; ++type)
            state->builtinTextures[type] = services.GetCameraBuiltinRenderTexture(type);
    }
    if (builtinTarget != nullptr)
        state->builtinTextures[2] = builtinTarget;

    for (const CommandBufferDrawEntry& entry : buffer.m_DrawEntries)
    {
        // The recorder names the material by index; data may not, so an index outside the table
        // counts as no material.
        Material* material = entry.materialIndex >= 0 && size_t(entry.materialIndex) < state->materials.size()
                                 ? state->materials[size_t(entry.materialIndex)]
                                 : nullptr;
        SInt32 node = -1;
        if (material != nullptr)
        {
            node = entry.rendererInstanceID != 0 ? services.AddRendererNode(queue, entry.rendererInstanceID) : -2;
            if (node == -2 && services.IsMesh(entry.meshInstanceID))
            {
                if ((entry.flags & kDrawEntryInstanced) != 0 && !services.MaterialEnablesInstancing(material))
                {
                    char message[512];
                    snprintf(message, sizeof(message),
                             "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it "
                             "doesn't enable instancing.",
                             services.GetMaterialName(material));
                    LogMessageOnce(message, kLogModeError, services.GetMaterialInstanceID(material));
                    node = -1;
                }
                else
                    node = services.AddMeshNode(queue, entry.meshInstanceID);
            }
        }
        state->drawEntryNodes.push_back(node < 0 ? -1 : node);
    }
    state->setupForExecution = 1;
    return state;
}

void DestroyCommandBufferState(CommandBufferState* state)
{
    if (state == nullptr)
        return;
    ReleaseTempPairs(state->ownTempPairs);
    state->tempPairs = nullptr;
    RenderingServices& services = GetRenderingServices();
    for (SharedMaterialData* data : state->materialData)
    {
        if (data != nullptr)
            services.ReleaseSharedMaterialData(data);
    }
    KOVRA_DELETE(state, kMemTempAlloc);
}

bool GetAndCheckRT(CommandBufferState& state, SInt32 type, SInt32 nameID, const char* label, Texture** inOutTexture)
{
    if (!state.setupForExecution)
    {
        LOG_ERROR("CommandBufferState %s GetAndCheckRT called while command buffer is not setup for execution",
                  CommandBufferState_Name(state));
        return false;
    }
    RenderingServices& services = GetRenderingServices();
    if (type == 1)
    {
        *inOutTexture = services.GetActiveRenderTexture(0);
        return true;
    }
    if (type >= 2 && type <= 19)
    {
        *inOutTexture = state.builtinTextures[type];
        // Type 2 without a texture is the camera rendering to the back buffer.
        if (type == 2 || *inOutTexture != nullptr)
            return true;
        CommandBufferLogOnce(kLogModeScriptingWarning,
                                   "CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                                   type, CommandBufferState_Name(state), label);
        return false;
    }
    if (nameID == -1)
        return true;
    TempRTPair* pair = FindTempRTPair(state, nameID);
    if (pair != nullptr && pair->texture != nullptr)
    {
        *inOutTexture = pair->texture;
        return true;
    }
    if (pair == nullptr)
        *inOutTexture = nullptr;
    CommandBufferLogOnce(kLogModeScriptingWarning,
                               "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                               services.GetPropertyName(nameID), CommandBufferState_Name(state), label);
    return false;
}

TempRTPair* FindTempRTPair(CommandBufferState& state, SInt32 nameID)
{
    if (!state.setupForExecution || state.tempPairs == nullptr)
    {
        LOG_ERROR("CommandBufferState %s FindTempRTPair %s called while command buffer is not setup for execution",
                  CommandBufferState_Name(state), GetRenderingServices().GetPropertyName(nameID));
        return nullptr;
    }
    for (TempRTPair& pair : *state.tempPairs)
    {
        if (pair.nameID == nameID)
            return &pair;
    }
    return nullptr;
}

Texture* ResolveIdentifierWithInstance(CommandBufferState& state, const RenderTargetIdentifier& identifier,
                                       const char* label)
{
    if (identifier.instanceID != 0)
        return GetRenderingServices().FindRenderTexture(identifier.instanceID);
    Texture* texture = nullptr;
    GetAndCheckRT(state, identifier.type, identifier.nameID, label, &texture);
    return texture;
}

void ReleaseTempPairs(dynamic_array<TempRTPair>& pairs)
{
    RenderingServices& services = GetRenderingServices();
    for (TempRTPair& pair : pairs)
    {
        if (pair.texture != nullptr)
            services.ReleaseTempBuffer(pair.texture);
    }
    pairs.clear();
    pairs.shrink_to_fit();
}
