// Untyped growth of dynamic_array buffers: one copy of the reallocation logic for every element
// type that can be moved as bytes. Borrowed buffers (not-owned bit set) are only ever read here:
// they are copied into a new owned buffer and left to their owner.
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstring>

void DynamicArrayReportOverflow(size_t count, size_t elemSize, MemLabelId label)
{
    // The byte size cannot be represented: report it as the out-of-memory it is.
    ReportOutOfMemory(count > ~size_t(0) / (elemSize ? elemSize : 1) ? ~size_t(0) : count * elemSize, 0,
                      label, __FILE__, __LINE__);
}

void DynamicArrayReallocateBytes(DynamicArrayData& array, size_t count, size_t keep, size_t elemSize,
                                 size_t align)
{
    // The capacity is kept shifted by one, so its top bit is not available either.
    if (elemSize != 0 && (count > ~size_t(0) / elemSize || count > (~size_t(0) >> 1)))
        DynamicArrayReportOverflow(count, elemSize, array.m_label);
    if (keep > count)
        keep = count;
    const size_t bytes = count * elemSize;
    if (array.OwnsData())
    {
        if (count == 0)
        {
            KOVRA_FREE(array.m_label, array.m_ptr);
            array.m_ptr = nullptr;
        }
        else
            array.m_ptr = ReallocateMemory(array.m_ptr, bytes, align, array.m_label, 0, __FILE__, __LINE__);
    }
    else
    {
        void* fresh = count ? AllocateMemory(bytes, align, array.m_label, 0, __FILE__, __LINE__) : nullptr;
        if (keep != 0)
            std::memcpy(fresh, array.m_ptr, keep * elemSize);
        array.m_ptr = fresh;
    }
    array.m_capacity = count << 1;
    array.m_size = keep;
}

void DynamicArrayGrow(DynamicArrayData& array, size_t elemSize, size_t align)
{
    DynamicArrayReallocateBytes(array, DynamicArrayGrownCapacity(array.Capacity()), array.m_size, elemSize,
                                align);
}

void DynamicArrayReserve(DynamicArrayData& array, size_t capacity, bool exact, size_t elemSize, size_t align)
{
    if (capacity <= array.Capacity())
        return;
    DynamicArrayReallocateBytes(array, DynamicArrayReservedCapacity(array.Capacity(), capacity, exact),
                                array.m_size, elemSize, align);
}

void DynamicArraySetCapacity(DynamicArrayData& array, size_t count, size_t elemSize, size_t align)
{
    if (count == array.Capacity() && array.OwnsData())
        return;
    DynamicArrayReallocateBytes(array, count, array.m_size, elemSize, align);
}
