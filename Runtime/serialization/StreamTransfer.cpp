// Non-template parts of the stream passes.
#include "Runtime/serialization/StreamTransfer.h"

bool StreamReadTransfer::CheckCount(SInt32 count, size_t minElementBytes)
{
    if (count >= 0 && UInt64(count) * minElementBytes <= m_Cache.GetRemainingBytes())
        return true;
    if (!m_Cache.IsOutOfBounds())
        m_Cache.ReportCorruption();
    return false;
}

void StreamReadTransfer::TransferString(core::string& data)
{
    SInt32 length = 0;
    Transfer(length, "size");
    if (!CheckCount(length, 1))
    {
        data.clear();
        return;
    }
    data.resize(static_cast<size_t>(length));
    if (length > 0)
        m_Cache.Read(data.data(), static_cast<size_t>(length));
}

void StreamReadTransfer::TransferTypeless(UInt32* byteSize, const char*, UInt32)
{
    SInt32 count = 0;
    Transfer(count, "size");
    *byteSize = CheckCount(count, 1) ? static_cast<UInt32>(count) : 0;
}

void StreamReadTransfer::TransferTypelessData(UInt32 byteSize, void* data)
{
    if (byteSize > 0)
    {
        if (data != nullptr)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(byteSize);
    }
    m_Cache.Align();
}

void StreamWriteTransfer::TransferTypeless(UInt32* byteSize, const char*, UInt32)
{
    SInt32 count = static_cast<SInt32>(*byteSize);
    m_Cache.Write(count);
}

void StreamWriteTransfer::TransferTypelessData(UInt32 byteSize, const void* data)
{
    if (byteSize > 0)
        m_Cache.WriteLarge(data, byteSize);
    m_Cache.Align();
}
