// Compute programs on the client: records handed out at once, so that the main thread never waits
// for the render thread to create a program before it can name it in later commands.
#include <algorithm>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/ComputeResourceBindings.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

using namespace GfxStream;

namespace
{
ClientComputeProgram* ClientCompute_Record(ComputeProgramHandle program)
{
    return reinterpret_cast<ClientComputeProgram*>(program);
}

// Only valid where no render thread is running or after it has executed everything written.
ComputeProgramHandle ClientCompute_Real(ComputeProgramHandle program)
{
    return program != nullptr ? ClientCompute_Record(program)->real : nullptr;
}
} // namespace

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const UInt8* code, size_t size)
{
    // No code has no length: the device sees the same call whichever way it travels.
    if (code == nullptr)
        size = 0;
    if (m_Serialize && size > 0xFFFFFFFFu)
    {
        LOG_ERROR("GfxDevice: compute program code of %llu bytes is too large for the command stream",
                  static_cast<unsigned long long>(size));
        return nullptr;
    }
    ClientComputeProgram* record = new ClientComputeProgram();
    ComputeProgramHandle handle = reinterpret_cast<ComputeProgramHandle>(record);
    if (!m_Serialize)
    {
        record->real = m_RealDevice->CreateComputeProgram(code, size);
        return handle;
    }
    // A replay would create another real program into the same record, losing the first.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("CreateComputeProgram");
    WriteCommand(*m_CurrentStream, kGfxCmdCreateComputeProgram);
    Write(*m_CurrentStream, GfxCreateComputeProgramPayload{record, 0, UInt64(size)}, 8);
    WriteBulkData(*m_CurrentStream, code, UInt32(size), false);
    m_CurrentStream->WriteSubmitData();
    return handle;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    ClientComputeProgram* record = ClientCompute_Record(program);
    program = nullptr;
    if (!m_Serialize)
    {
        m_RealDevice->DestroyComputeProgram(record->real);
        delete record;
        return;
    }
    // A replay would destroy the program and free its record a second time.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DestroyComputeProgram");
    WriteCommand(*m_CurrentStream, kGfxCmdDestroyComputeProgram);
    WritePointer(*m_CurrentStream, record);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, const ComputeKernelDesc* kernel,
                                                     const ComputeBufferLayoutList* constantBuffers,
                                                     const ComputeResourceList* resources, bool preResolved)
{
    if (program == nullptr)
        return;
    if (m_Serialize && m_RecordingDepth == 0)
    {
        // The caller's records travel by address: the call waits until the render thread used them.
        GfxResolveComputePayload payload = {};
        payload.program = program;
        payload.kernel = kernel;
        payload.constantBuffers = constantBuffers;
        payload.resources = resources;
        payload.preResolved = preResolved ? 1 : 0;
        WriteCommand(*m_CurrentStream, kGfxCmdResolveComputeProgramResources);
        Write(*m_CurrentStream, payload, 8);
        SubmitAndWait();
        return;
    }
    // A recording would read the caller's records only when the list runs, after the caller has
    // let them go: the call is made now (which leaves the recording unreplayable). The record is
    // read only once the render thread has run everything before: it may still be creating the
    // program.
    const bool acquired = BeginDirectCall();
    m_RealDevice->ResolveComputeProgramResources(ClientCompute_Real(program), kernel, constantBuffers, resources,
                                                 preResolved);
    EndDirectCall(acquired);
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, const ComputeParameterDesc* parameter,
                                        UInt32 size, const void* data)
{
    const bool acquired = BeginDirectCall();
    m_RealDevice->SetComputeUniform(ClientCompute_Real(program), parameter, size, data);
    EndDirectCall(acquired);
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->SetComputeProgram(ClientCompute_Real(program));
    WriteCommand(*m_CurrentStream, kGfxCmdSetComputeProgram);
    WritePointer(*m_CurrentStream, program);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, UInt32 x, UInt32 y, UInt32 z)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->DispatchComputeProgram(ClientCompute_Real(program), x, y, z);
    WriteCommand(*m_CurrentStream, kGfxCmdDispatchComputeProgram);
    WritePointer(*m_CurrentStream, program);
    Write(*m_CurrentStream, GfxDispatchPayload{x, y, z});
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, UInt32 argsBufferID,
                                                     UInt32 argsOffset)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->DispatchComputeProgramIndirect(ClientCompute_Real(program), argsBufferID, argsOffset);
    WriteCommand(*m_CurrentStream, kGfxCmdDispatchComputeProgramIndirect);
    WritePointer(*m_CurrentStream, program);
    Write(*m_CurrentStream, GfxDispatchIndirectPayload{argsBufferID, argsOffset});
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- constant buffers

namespace
{
ClientComputeBuffer* ClientCompute_Buffer(ComputeBufferHandle buffer)
{
    return reinterpret_cast<ClientComputeBuffer*>(buffer);
}

bool ClientCompute_CountFits(UInt32 count, const char* operation)
{
    if (count <= kMaxComputeConstantBuffers)
        return true;
    LOG_ERROR("GfxDevice: %s with %u constant buffers; at most %u are allowed, call refused", operation, count,
              kMaxComputeConstantBuffers);
    return false;
}

// The records travel as they are; destroying them clears the caller's handles.
void ClientCompute_WriteBuffers(ThreadedStreamBuffer& stream, GfxCommand command, UInt32 count,
                                ComputeBufferHandle* buffers, bool clear)
{
    WriteCommand(stream, command);
    Write<UInt32>(stream, count);
    for (UInt32 i = 0; i < count; ++i)
    {
        WritePointer(stream, buffers[i]);
        if (clear)
            buffers[i] = nullptr;
    }
    stream.WriteSubmitData();
}
} // namespace

void GfxDeviceClient::CreateComputeConstantBuffers(UInt32 count, const UInt32* sizes, ComputeBufferHandle* buffersOut)
{
    if (count == 0 || buffersOut == nullptr)
        return;
    if (!ClientCompute_CountFits(count, "CreateComputeConstantBuffers"))
    {
        for (UInt32 i = 0; i < count; ++i)
            buffersOut[i] = nullptr;
        return;
    }
    UInt32 localSizes[kMaxComputeConstantBuffers] = {};
    ClientComputeBuffer* records[kMaxComputeConstantBuffers] = {};
    for (UInt32 i = 0; i < count; ++i)
    {
        localSizes[i] = sizes != nullptr ? sizes[i] : 0;
        records[i] = new ClientComputeBuffer();
        records[i]->size = localSizes[i];
        buffersOut[i] = reinterpret_cast<ComputeBufferHandle>(records[i]);
    }
    if (!m_Serialize)
    {
        ComputeBufferHandle real[kMaxComputeConstantBuffers] = {};
        m_RealDevice->CreateComputeConstantBuffers(count, localSizes, real);
        for (UInt32 i = 0; i < count; ++i)
            records[i]->real = real[i];
        return;
    }
    // A replay would create new real buffers into the same records, losing the first ones.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("CreateComputeConstantBuffers");
    ClientCompute_WriteBuffers(*m_CurrentStream, kGfxCmdCreateComputeConstantBuffers, count, buffersOut, false);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers)
{
    if (count == 0 || buffers == nullptr || !ClientCompute_CountFits(count, "DestroyComputeConstantBuffers"))
        return;
    if (!m_Serialize)
    {
        ComputeBufferHandle real[kMaxComputeConstantBuffers] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            ClientComputeBuffer* record = ClientCompute_Buffer(buffers[i]);
            real[i] = record != nullptr ? record->real : nullptr;
            delete record;
            buffers[i] = nullptr;
        }
        m_RealDevice->DestroyComputeConstantBuffers(count, real);
        return;
    }
    // A replay would destroy the buffers and free their records a second time.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DestroyComputeConstantBuffers");
    ClientCompute_WriteBuffers(*m_CurrentStream, kGfxCmdDestroyComputeConstantBuffers, count, buffers, true);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers, UInt32 dirtyMask,
                                                   const UInt8* data, const UInt32* sizes, const UInt32* offsets,
                                                   const int* bindPoints)
{
    if (count == 0 || buffers == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr ||
        !ClientCompute_CountFits(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_Serialize)
    {
        ComputeBufferHandle real[kMaxComputeConstantBuffers] = {};
        for (UInt32 i = 0; i < count; ++i)
            real[i] = buffers[i] != nullptr ? ClientCompute_Buffer(buffers[i])->real : nullptr;
        return m_RealDevice->UpdateComputeConstantBuffers(count, real, dirtyMask, data, sizes, offsets, bindPoints);
    }
    // The device reads each buffer's bytes at its offset: the block sent reaches the furthest end.
    UInt64 length = 0;
    for (UInt32 i = 0; i < count && data != nullptr; ++i)
        length = std::max<UInt64>(length, UInt64(offsets[i]) + sizes[i]);
    if (length > 0xFFFFFFFFu)
    {
        LOG_ERROR("GfxDevice: constant buffer data of %llu bytes is too large for the command stream; call dropped",
                  static_cast<unsigned long long>(length));
        return;
    }
    WriteCommand(*m_CurrentStream, kGfxCmdUpdateComputeConstantBuffers);
    Write<UInt32>(*m_CurrentStream, count);
    Write<UInt32>(*m_CurrentStream, dirtyMask);
    for (UInt32 i = 0; i < count; ++i)
        Write(*m_CurrentStream,
              GfxComputeBufferUpdateEntry{buffers[i], sizes[i], offsets[i], UInt32(bindPoints[i]), 0}, 8);
    Write<UInt64>(*m_CurrentStream, length, 8);
    WriteBulkData(*m_CurrentStream, data, UInt32(length), false);
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- resource bindings

namespace
{
// Every list's arrays fit a stream item and exist where the list has entries.
bool ClientCompute_BindingsFit(ThreadedStreamBuffer& stream, const UInt32* counts, const void* const* arrays)
{
    UInt32 array = 0;
    for (UInt32 list = 0; list < kGfxBindingListCount; ++list)
    {
        for (UInt32 i = 0; i < kGfxBindingArraysPerList[list]; ++i, ++array)
        {
            if (counts[list] != 0 && arrays[array] == nullptr)
            {
                LOG_ERROR("GfxDevice: UpdateComputeResources list %u has %u entries and a missing array; call "
                          "dropped",
                          list, counts[list]);
                return false;
            }
            if (!ListItemFits(stream, size_t(counts[list]) * kGfxBindingElementBytes[array], "UpdateComputeResources"))
                return false;
        }
    }
    return true;
}
} // namespace

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings* bindings)
{
    if (!m_Serialize)
    {
        if (bindings == nullptr || bindings->constantBuffers.count == 0 || bindings->constantBuffers.buffers == nullptr)
            return m_RealDevice->UpdateComputeResources(bindings);
        // The real device knows its own buffers, not this client's records.
        dynamic_array<ComputeBufferHandle> real(bindings->constantBuffers.count, kMemTempAlloc);
        for (UInt32 i = 0; i < bindings->constantBuffers.count; ++i)
        {
            const ClientComputeBuffer* record = ClientCompute_Buffer(bindings->constantBuffers.buffers[i]);
            real[i] = record != nullptr ? record->real : nullptr;
        }
        ComputeResourceBindings translated = *bindings;
        translated.constantBuffers.buffers = real.data();
        return m_RealDevice->UpdateComputeResources(&translated);
    }
    const ComputeResourceBindings none;
    UInt32 counts[kGfxBindingListCount];
    const void* arrays[kGfxBindingArrayCount];
    GetComputeBindingArrays(bindings != nullptr ? *bindings : none, counts, arrays);
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    if (!ClientCompute_BindingsFit(stream, counts, arrays))
        return;
    WriteCommand(stream, kGfxCmdUpdateComputeResources);
    UInt32 array = 0;
    for (UInt32 list = 0; list < kGfxBindingListCount; ++list)
    {
        Write<UInt32>(stream, counts[list]);
        for (UInt32 i = 0; i < kGfxBindingArraysPerList[list]; ++i, ++array)
        {
            if (counts[list] != 0)
                WriteBytes(stream, arrays[array], counts[list] * kGfxBindingElementBytes[array]);
        }
    }
}
