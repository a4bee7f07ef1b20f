// BlobWrite (see BlobWrite.h).
#include "Runtime/serialization/BlobWrite.h"

BlobWrite::BlobWrite(dynamic_array<UInt8>& output, SInt32 options, SInt32 targetPlatform)
    : m_Options(options), m_Output(&output), m_TargetPlatform(targetPlatform),
      m_Use64BitOffsets(targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25 ||
                        targetPlatform == -2),
      m_Contexts(kMemTempAlloc)
{
}

static size_t BlobWrite_RoundUp(size_t value, size_t alignment)
{
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

void BlobWrite::Push(size_t size, size_t alignment)
{
    const size_t start = BlobWrite_RoundUp(m_Output->size(), alignment);
    m_Output->resize(start + size); // new bytes (padding included) are zero
    m_Contexts.push_back(Context{start, 0});
    m_AllocateNext = false;
}

void BlobWrite::Align(size_t mask)
{
    Context& top = m_Contexts.back();
    const UInt64 position = top.blockStart + top.written;
    const UInt64 aligned = (position + mask) & ~UInt64(mask);
    top.written += aligned - position;
}

void BlobWrite::WriteBytes(const void* data, size_t size)
{
    Context& top = m_Contexts.back();
    const size_t position = static_cast<size_t>(top.blockStart + top.written);
    if (m_Output->size() < position + size)
        m_Output->resize(position + size);
    std::memcpy(m_Output->data() + position, data, size);
    top.written += size;
}

void BlobWrite::WriteOffsetPointer(bool hasTarget, ReduceCopyData* outRecord, size_t alignment)
{
    m_AllocateNext = hasTarget;
    Context& top = m_Contexts.back();
    const size_t pointerPosition = static_cast<size_t>(top.blockStart + top.written);
    const size_t lengthBefore = m_Output->size();
    const size_t pointeeStart = BlobWrite_RoundUp(lengthBefore, alignment);
    if (hasTarget)
        *outRecord = ReduceCopyData{pointerPosition, pointeeStart, lengthBefore};
    else
        *outRecord = ReduceCopyData{kInvalidReduceCopy, kInvalidReduceCopy, kInvalidReduceCopy};
    const SInt64 offset = hasTarget ? SInt64(pointeeStart) - SInt64(pointerPosition) : 0;
    if (m_Use64BitOffsets)
        WriteBytes(&offset, 8);
    else
    {
        const SInt32 narrow = static_cast<SInt32>(offset);
        WriteBytes(&narrow, 4);
    }
}

void BlobWrite::ReduceCopy(const ReduceCopyData& record, size_t alignment)
{
    if (!m_ReduceCopy || record.pointerPosition == kInvalidReduceCopy || alignment == 0)
        return;
    const size_t length = m_Output->size() - record.pointeeStart;
    const UInt8* data = m_Output->data();
    for (size_t candidate = 0; candidate + length <= record.pointeeStart; candidate += alignment)
    {
        if (std::memcmp(data + candidate, data + record.pointeeStart, length) != 0)
            continue;
        const SInt64 offset = SInt64(candidate) - SInt64(record.pointerPosition);
        if (m_Use64BitOffsets)
            std::memcpy(m_Output->data() + record.pointerPosition, &offset, 8);
        else
        {
            const SInt32 narrow = static_cast<SInt32>(offset);
            std::memcpy(m_Output->data() + record.pointerPosition, &narrow, 4);
        }
        m_Output->resize(record.lengthBeforePointee);
        return;
    }
}
