// A standard-library allocator that allocates through the memory manager under a fixed label, so
// node containers the engine still needs (an ordered map where iteration order is part of the
// behaviour) are counted in the memory accounting like every other allocation. The label is part
// of the type: two allocators of one label always compare equal and containers may swap freely.
#pragma once
#include "Runtime/Core/Memory/Memory.h"

#include <cstddef>

namespace core
{
template <typename T, MemLabelIdentifier LabelId>
class stl_allocator
{
public:
    using value_type = T;

    template <typename U>
    struct rebind
    {
        using other = stl_allocator<U, LabelId>;
    };

    constexpr stl_allocator() noexcept = default;
    template <typename U>
    constexpr stl_allocator(const stl_allocator<U, LabelId>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        // The manager never answers null without the option: running out of memory is fatal.
        return static_cast<T*>(AllocateMemory(count * sizeof(T), alignof(T) > kDefaultMemoryAlignment
                                                                     ? alignof(T)
                                                                     : kDefaultMemoryAlignment,
                                              MemLabelId(LabelId)));
    }
    void deallocate(T* block, std::size_t) noexcept { FreeMemory(block, MemLabelId(LabelId)); }

    template <typename U>
    friend constexpr bool operator==(const stl_allocator&, const stl_allocator<U, LabelId>&) noexcept
    {
        return true;
    }
};
} // namespace core
