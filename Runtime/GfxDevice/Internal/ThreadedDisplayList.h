// The device client's display list: a copy of the bytes recorded in the command-stream format,
// replayed by the render thread (or, without one, on the calling thread) through the worker.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"

class GfxDeviceClient;

class ThreadedDisplayList : public GfxDisplayList
{
public:
    // Copies exactly size bytes; the recording stream is rewound and reused afterwards.
    ThreadedDisplayList(MemLabelId label, GfxDeviceClient& client, const void* bytes, UInt32 size,
                        int defaultStencilRef);

    void Call() override;

    const UInt8* GetBytes() const { return m_Bytes.data(); }
    UInt32 GetSize() const { return UInt32(m_Bytes.size()); }
    int GetDefaultStencilRef() const { return m_DefaultStencilRef; }

private:
    GfxDeviceClient& m_Client;
    dynamic_array<UInt8> m_Bytes;
    int m_DefaultStencilRef;
};
