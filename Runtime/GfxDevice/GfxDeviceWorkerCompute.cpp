// The render-thread side of compute programs: the client's records name the programs, the real
// device's objects are created into them and taken from them.
#include <cstring>

#include "Runtime/GfxDevice/ComputeResourceBindings.h"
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

namespace
{
// Appends count elements copied from a stream item; answers where they start.
template <class T>
size_t WorkerCompute_Append(dynamic_array<T>& into, const void* items, UInt32 count)
{
    const size_t start = into.size();
    into.resize(start + count);
    if (items != nullptr && count != 0)
        std::memcpy(static_cast<void*>(into.data() + start), items, size_t(count) * sizeof(T));
    return start;
}
} // namespace

void GfxDeviceWorker::RunUpdateComputeResources(ThreadedStreamBuffer& stream)
{
    // Every array is copied out as it is read (the ring space may be handed back at the next
    // read), into storage of its element type. A count whose arrays could never have been one
    // item is one the client does not write: taken as 0.
    const UInt32 limit = InlineLimit(stream);
    UInt32 counts[kGfxBindingListCount] = {};
    UInt32 listOf[kGfxBindingArrayCount] = {};
    size_t starts[kGfxBindingArrayCount] = {};
    dynamic_array<UInt32> words(kMemTempAlloc);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    dynamic_array<UInt64> wide(kMemTempAlloc);
    dynamic_array<ComputeBufferHandle> buffers(kMemTempAlloc);
    UInt32 array = 0;
    for (UInt32 list = 0; list < kGfxBindingListCount; ++list)
    {
        const UInt32 count = Read<UInt32>(stream);
        bool fits = true;
        for (UInt32 i = 0; i < kGfxBindingArraysPerList[list]; ++i)
            fits = fits && UInt64(count) * kGfxBindingElementBytes[array + i] <= limit;
        const UInt32 n = counts[list] = fits ? count : 0u;
        for (UInt32 i = 0; i < kGfxBindingArraysPerList[list]; ++i, ++array)
        {
            listOf[array] = list;
            const UInt32 size = kGfxBindingElementBytes[array];
            const void* items = n != 0 ? ReadBytes(stream, n * size) : nullptr;
            if (size == 4)
                starts[array] = WorkerCompute_Append(words, items, n);
            else if (size == 1)
                starts[array] = WorkerCompute_Append(bytes, items, n);
            else if (array != kGfxBindingConstantBufferArray)
                starts[array] = WorkerCompute_Append(wide, items, n);
            else
            {
                // The client's constant-buffer records give way to the real buffers they hold.
                const size_t first = WorkerCompute_Append(wide, items, n);
                for (UInt32 k = 0; k < n; ++k)
                {
                    const auto* record = reinterpret_cast<const ClientComputeBuffer*>(uintptr_t(wide[first + k]));
                    buffers.push_back(record != nullptr ? record->real : nullptr);
                }
                wide.resize(first);
            }
        }
    }
    const void* arrays[kGfxBindingArrayCount] = {};
    for (UInt32 i = 0; i < kGfxBindingArrayCount; ++i)
    {
        if (counts[listOf[i]] == 0)
            continue;
        const UInt32 size = kGfxBindingElementBytes[i];
        arrays[i] = size == 4   ? static_cast<const void*>(words.data() + starts[i])
                    : size == 1 ? static_cast<const void*>(bytes.data() + starts[i])
                    : i == kGfxBindingConstantBufferArray ? static_cast<const void*>(buffers.data())
                                                          : static_cast<const void*>(wide.data() + starts[i]);
    }
    ComputeResourceBindings bindings;
    SetComputeBindingArrays(bindings, counts, arrays);
    m_RealDevice->UpdateComputeResources(&bindings);
}
