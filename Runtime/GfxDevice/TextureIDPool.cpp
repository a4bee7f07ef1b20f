#include "Runtime/GfxDevice/TextureIDPool.h"

#include <atomic>

namespace
{
// Built on first use so that textures created during static initialisation find it ready.
TextureIDPool& GetProcessTextureIDPool()
{
    static TextureIDPool s_Pool(11, 1024);
    return s_Pool;
}

std::atomic<UInt32> s_ComputeBufferIDCounter{0};
} // namespace

TextureIDPool::TextureIDPool(TextureID base, UInt32 reuseDelay) : m_Base(base), m_Indices(reuseDelay, kMemGfxDevice)
{
}

TextureID TextureIDPool::Create()
{
    MutexLockGuard lock(m_Mutex);
    return m_Base + m_Indices.Allocate();
}

void TextureIDPool::Release(TextureID id)
{
    if (id == 0 || id < m_Base)
        return;
    MutexLockGuard lock(m_Mutex);
    m_Indices.Release(id - m_Base);
}

void TextureIDPool::ClearQueue()
{
    MutexLockGuard lock(m_Mutex);
    m_Indices.ClearQueue();
}

TextureID CreateTextureID()
{
    return GetProcessTextureIDPool().Create();
}

void ReleaseTextureID(TextureID id)
{
    GetProcessTextureIDPool().Release(id);
}

void ClearTextureIDPool()
{
    GetProcessTextureIDPool().ClearQueue();
}

UInt32 CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}
