// The two binary stream passes, the hot path of loading: no names, no lookups, just the bytes of
// each visited field in visiting order through a CachedReader or CachedWriter. Layout: values in
// the writer's byte order; strings and arrays as an Int32 count then the elements; padding to 4
// only where a class calls Align. The reader trusts the layout but not the counts: a count the
// object's remaining bytes cannot hold marks the read corrupt instead of allocating for it.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/CacheReader.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/TransferBase.h"

class StreamReadTransfer
{
public:
    explicit StreamReadTransfer(UInt32 options = 0, MemLabelId label = kMemBaseObject)
        : m_Options(options), m_Label(label)
    {
    }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeRead() { return false; }
    UInt32 GetFlags() const { return m_Options; }
    bool ConvertEndianess() const { return (m_Options & kSwapEndianess) != 0; }
    SInt32 RemapInstanceID(SInt32 instanceID) { return instanceID; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    CachedReader& GetCachedReader() { return m_Cache; }

    void SetVersion(int) {}
    void AddMetaFlag(UInt32) {}
    void Align() { m_Cache.Align(); }
    void ReadDirect(void* dst, size_t size) { m_Cache.Read(dst, size); }

    template <class T>
    void Transfer(T& data, const char* name, UInt32 metaFlags = 0);
    template <class T>
    void TransferRoot(T& data, const char*)
    {
        data.Transfer(*this);
    }

    // A raw byte block: the count, then (when the caller has room) the bytes, then padding to 4.
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 metaFlags = 0);
    void TransferTypelessData(UInt32 byteSize, void* data);

    // True when count elements of at least minElementBytes each fit in what the object has left;
    // otherwise the read is marked corrupt (logged once) and false returned.
    bool CheckCount(SInt32 count, size_t minElementBytes);

private:
    template <class T>
    void TransferArray(dynamic_array<T>& data);
    void TransferString(core::string& data);

    UInt32 m_Options;
    MemLabelId m_Label;
    CachedReader m_Cache;
};

class StreamWriteTransfer
{
public:
    explicit StreamWriteTransfer(UInt32 options = 0, SInt32 targetPlatform = -2)
        : m_Options(options), m_TargetPlatform(targetPlatform)
    {
    }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeRead() { return false; }
    UInt32 GetFlags() const { return m_Options; }
    SInt32 RemapInstanceID(SInt32 instanceID) { return instanceID; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }

    CachedWriter& GetCachedWriter() { return m_Cache; }

    void SetVersion(int) {}
    void AddMetaFlag(UInt32) {}
    void Align() { m_Cache.Align(); }

    template <class T>
    void Transfer(T& data, const char* name, UInt32 metaFlags = 0);
    template <class T>
    void TransferRoot(T& data, const char*)
    {
        data.Transfer(*this);
    }
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 metaFlags = 0);
    void TransferTypelessData(UInt32 byteSize, const void* data);

private:
    UInt32 m_Options;
    CachedWriter m_Cache;
    SInt32 m_TargetPlatform;
};

// Writes value with the stream writer into writer and completes the write (the writer's answer).
// An object goes through its transfer slot, so its run-time class decides the layout; any other
// value through its own Transfer template.
template <class T>
bool StreamWriteInto(CacheWriterBase& writer, T& value, UInt32 options = 0)
{
    StreamWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(writer);
    if constexpr (requires { value.VirtualTransfer(transfer); })
        value.VirtualTransfer(transfer);
    else
        value.Transfer(transfer);
    return transfer.GetCachedWriter().CompleteWriting();
}

// The stream bytes of value as one array (a TempAlloc array: keep it for the task at hand).
template <class T>
dynamic_array<UInt8> StreamWriteToBytes(T& value, UInt32 options = 0)
{
    BlockMemoryCacheWriter store(kMemTempAlloc);
    StreamWriteInto(store, value, options);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    store.CopyTo(bytes);
    return bytes;
}

// ---------------------------------------------------------------------------------------------

template <class T>
void StreamReadTransfer::Transfer(T& data, const char*, UInt32)
{
    if constexpr (kIsSerializePlainType<T>)
    {
        m_Cache.Read(data);
        if (ConvertEndianess())
            SwapEndianBytes(data);
    }
    else if constexpr (std::is_same_v<T, core::string>)
        TransferString(data);
    else if constexpr (requires {
                           data.resize_uninitialized(size_t(0));
                           data.data();
                       })
        TransferArray(data);
    else
        data.Transfer(*this);
}

template <class T>
void StreamReadTransfer::TransferArray(dynamic_array<T>& data)
{
    SInt32 count = 0;
    Transfer(count, "size");
    if (!CheckCount(count, kIsSerializePlainType<T> ? sizeof(T) : 1))
    {
        data.clear();
        return;
    }
    data.resize(static_cast<size_t>(count));
    if constexpr (kIsSerializePlainType<T>)
    {
        if (count > 0)
            m_Cache.Read(data.data(), sizeof(T) * size_t(count));
        if constexpr (sizeof(T) > 1)
            if (ConvertEndianess())
                for (T& element : data)
                    SwapEndianBytes(element);
    }
    else
    {
        for (T& element : data)
            Transfer(element, "data");
    }
}

template <class T>
void StreamWriteTransfer::Transfer(T& data, const char*, UInt32)
{
    if constexpr (kIsSerializePlainType<T>)
        m_Cache.Write(data);
    else if constexpr (std::is_same_v<T, core::string>)
    {
        SInt32 length = static_cast<SInt32>(data.size());
        m_Cache.Write(length);
        if (length > 0)
            m_Cache.WriteLarge(data.c_str(), data.size());
    }
    else if constexpr (requires {
                           data.resize_uninitialized(size_t(0));
                           data.data();
                       })
    {
        SInt32 count = static_cast<SInt32>(data.size());
        m_Cache.Write(count);
        if constexpr (kIsSerializePlainType<typename std::remove_reference_t<decltype(data[0])>>)
        {
            if (count > 0)
                m_Cache.WriteLarge(data.data(), sizeof(data[0]) * data.size());
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }
    else
        data.Transfer(*this);
}
