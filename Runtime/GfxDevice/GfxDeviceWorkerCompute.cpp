// The render-thread side of compute programs: the client's records name the programs, the real
// device's objects are created into them and taken from them.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

namespace
{
ComputeProgramHandle WorkerCompute_ReadReal(ThreadedStreamBuffer& stream)
{
    const ClientComputeProgram* record = ReadPointer<ClientComputeProgram>(stream);
    return record != nullptr ? record->real : nullptr;
}
} // namespace

void GfxDeviceWorker::RunComputeCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdCreateComputeProgram:
    {
        const GfxCreateComputeProgramPayload p = Read<GfxCreateComputeProgramPayload>(stream, 8);
        // The real device takes no name; one written by another writer is passed over.
        if (p.nameLength != 0)
            ReadBytes(stream, UInt32(p.nameLength));
        const UInt32 length = UInt32(p.codeLength);
        const void* code = ReadBulkData(stream, length, false, m_Scratch);
        ClientComputeProgram* record = static_cast<ClientComputeProgram*>(p.program);
        ComputeProgramHandle real = device.CreateComputeProgram(static_cast<const UInt8*>(code), length);
        if (record != nullptr)
            record->real = real;
        ReleaseBulkData(stream, m_Scratch);
        break;
    }
    case kGfxCmdDestroyComputeProgram:
    {
        ClientComputeProgram* record = ReadPointer<ClientComputeProgram>(stream);
        if (record == nullptr)
            break;
        device.DestroyComputeProgram(record->real);
        delete record;
        break;
    }
    case kGfxCmdSetComputeProgram:
        device.SetComputeProgram(WorkerCompute_ReadReal(stream));
        break;
    case kGfxCmdDispatchComputeProgram:
    {
        const ComputeProgramHandle program = WorkerCompute_ReadReal(stream);
        const GfxDispatchPayload p = Read<GfxDispatchPayload>(stream);
        device.DispatchComputeProgram(program, p.x, p.y, p.z);
        break;
    }
    case kGfxCmdDispatchComputeProgramIndirect:
    {
        const ComputeProgramHandle program = WorkerCompute_ReadReal(stream);
        const GfxDispatchIndirectPayload p = Read<GfxDispatchIndirectPayload>(stream);
        device.DispatchComputeProgramIndirect(program, p.argsBufferID, p.argsOffset);
        break;
    }
    case kGfxCmdCreateComputeConstantBuffers:
    {
        const UInt32 count = Read<UInt32>(stream);
        ClientComputeBuffer* records[kMaxComputeConstantBuffers] = {};
        UInt32 sizes[kMaxComputeConstantBuffers] = {};
        ComputeBufferHandle real[kMaxComputeConstantBuffers] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            ClientComputeBuffer* record = ReadPointer<ClientComputeBuffer>(stream);
            if (i < kMaxComputeConstantBuffers)
            {
                records[i] = record;
                sizes[i] = record != nullptr ? record->size : 0;
            }
        }
        const UInt32 made = count < kMaxComputeConstantBuffers ? count : kMaxComputeConstantBuffers;
        device.CreateComputeConstantBuffers(made, sizes, real);
        for (UInt32 i = 0; i < made; ++i)
        {
            if (records[i] != nullptr)
                records[i]->real = real[i];
        }
        break;
    }
    case kGfxCmdDestroyComputeConstantBuffers:
    {
        const UInt32 count = Read<UInt32>(stream);
        ComputeBufferHandle real[kMaxComputeConstantBuffers] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            ClientComputeBuffer* record = ReadPointer<ClientComputeBuffer>(stream);
            if (i < kMaxComputeConstantBuffers)
                real[i] = record != nullptr ? record->real : nullptr;
            delete record;
        }
        device.DestroyComputeConstantBuffers(count < kMaxComputeConstantBuffers ? count : kMaxComputeConstantBuffers,
                                             real);
        break;
    }
    case kGfxCmdUpdateComputeConstantBuffers:
    {
        const UInt32 count = Read<UInt32>(stream);
        const UInt32 dirtyMask = Read<UInt32>(stream);
        ComputeBufferHandle real[kMaxComputeConstantBuffers] = {};
        UInt32 sizes[kMaxComputeConstantBuffers] = {}, offsets[kMaxComputeConstantBuffers] = {};
        int bindPoints[kMaxComputeConstantBuffers] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            const GfxComputeBufferUpdateEntry entry = Read<GfxComputeBufferUpdateEntry>(stream, 8);
            if (i >= kMaxComputeConstantBuffers)
                continue;
            const ClientComputeBuffer* record = static_cast<const ClientComputeBuffer*>(entry.buffer);
            real[i] = record != nullptr ? record->real : nullptr;
            sizes[i] = entry.size;
            offsets[i] = entry.offset;
            bindPoints[i] = int(entry.bindPoint);
        }
        const UInt32 length = UInt32(Read<UInt64>(stream, 8));
        const void* data = ReadBulkData(stream, length, false, m_Scratch);
        device.UpdateComputeConstantBuffers(count < kMaxComputeConstantBuffers ? count : kMaxComputeConstantBuffers,
                                            real, dirtyMask, static_cast<const UInt8*>(data), sizes, offsets,
                                            bindPoints);
        ReleaseBulkData(stream, m_Scratch);
        break;
    }
    default:
        break;
    }
}
