// Shared by the kernel tests: memory that ends at an unreadable page (a read past the allowed end
// faults at once), destination buffers fenced with canary bytes, and seeded random inputs.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"

// `size` readable and writable bytes whose last byte is followed by a page that is not mapped for
// any access.
class KernelTest_GuardedMemory
{
public:
    explicit KernelTest_GuardedMemory(size_t size)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t dataBytes = (size + page - 1) / page * page;
        m_Length = dataBytes + page;
        void* base = mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_Base = base == MAP_FAILED ? nullptr : static_cast<UInt8*>(base);
        if (m_Base != nullptr)
            mprotect(m_Base + dataBytes, page, PROT_NONE);
        m_Data = m_Base != nullptr ? m_Base + dataBytes - size : nullptr;
    }
    ~KernelTest_GuardedMemory()
    {
        if (m_Base != nullptr)
            munmap(m_Base, m_Length);
    }
    KernelTest_GuardedMemory(const KernelTest_GuardedMemory&) = delete;
    KernelTest_GuardedMemory& operator=(const KernelTest_GuardedMemory&) = delete;

    UInt8* Data() const { return m_Data; }

private:
    UInt8* m_Base = nullptr;
    UInt8* m_Data = nullptr;
    size_t m_Length = 0;
};

// A destination of `size` bytes with canaries on both sides.
class KernelTest_FencedOutput
{
public:
    static constexpr size_t kFence = 64;
    static constexpr UInt8 kCanary = 0xA5;

    explicit KernelTest_FencedOutput(size_t size) : m_Bytes(size + 2 * kFence, kCanary), m_Size(size) {}
    UInt8* Data() { return m_Bytes.data() + kFence; }
    const UInt8* Data() const { return m_Bytes.data() + kFence; }
    // False when a byte before the start or past the end was written.
    bool FencesIntact() const
    {
        for (size_t i = 0; i < kFence; ++i)
            if (m_Bytes[i] != kCanary || m_Bytes[kFence + m_Size + i] != kCanary)
                return false;
        return true;
    }

private:
    std::vector<UInt8> m_Bytes;
    size_t m_Size;
};

inline float KernelTest_RandomFloat(std::mt19937& random)
{
    return std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
}

inline void KernelTest_FillRandom(std::mt19937& random, UInt8* bytes, size_t size)
{
    // Whole floats where they fit (the kernels read positions, normals and tangents as floats), the
    // tail as bytes.
    size_t i = 0;
    for (; i + 4 <= size; i += 4)
    {
        const float value = KernelTest_RandomFloat(random);
        std::memcpy(bytes + i, &value, 4);
    }
    for (; i < size; ++i)
        bytes[i] = static_cast<UInt8>(random());
}

inline Matrix4x4f KernelTest_RandomMatrix(std::mt19937& random)
{
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = KernelTest_RandomFloat(random);
    return m;
}
