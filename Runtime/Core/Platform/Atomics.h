// The platform's barrier atomics, as the engine's older code calls them, over std::atomic_ref.
#pragma once
#include <atomic>

#include "Runtime/Core/Platform/PlatformTypes.h"

// Adds amount to *value with a full barrier; returns the new value.
inline SInt32 OSAtomicAdd32Barrier(SInt32 amount, volatile SInt32* value)
{
    return std::atomic_ref<SInt32>(*const_cast<SInt32*>(value)).fetch_add(amount, std::memory_order_seq_cst) +
           amount;
}

// Stores newValue when *value equals oldValue, with a full barrier; true when it stored.
inline bool OSAtomicCompareAndSwap32Barrier(SInt32 oldValue, SInt32 newValue, volatile SInt32* value)
{
    return std::atomic_ref<SInt32>(*const_cast<SInt32*>(value))
        .compare_exchange_strong(oldValue, newValue, std::memory_order_seq_cst);
}
