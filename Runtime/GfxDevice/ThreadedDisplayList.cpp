#include "Runtime/GfxDevice/Internal/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

ThreadedDisplayList::ThreadedDisplayList(MemLabelId label, GfxDeviceClient& client, const void* bytes, UInt32 size,
                                         int defaultStencilRef)
    : GfxDisplayList(label), m_Client(client), m_Bytes(kMemDynamicArray), m_DefaultStencilRef(defaultStencilRef)
{
    m_Bytes.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(m_Bytes.data(), bytes, size);
}

void ThreadedDisplayList::Call()
{
    m_Client.CallDisplayList(*this);
}
