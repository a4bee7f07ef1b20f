// Compute programs on the client: records handed out at once, so that the main thread never waits
// for the render thread to create a program before it can name it in later commands.
#include "Runtime/Core/Logging/Log.h"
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
    // The record is read only once the render thread has run everything before: it may still be
    // creating the program.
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
