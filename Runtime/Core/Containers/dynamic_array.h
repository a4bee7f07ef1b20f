// dynamic_array<T>: the engine's growable array. Every buffer is allocated under the array's memory
// label (kMemDynamicArray unless the owner names another), so per-label accounting shows who holds
// the memory. The capacity is stored shifted left by one; bit 0 marks a buffer the array does not
// own (foreign storage wrapped with assign_external): it is never freed, and growing copies it into
// a fresh owned buffer first. Layout {m_ptr, m_label, m_size, m_capacity} is 32 bytes on 64-bit.
#pragma once
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

// The untyped state every dynamic_array<T> starts with; the growth functions below work on it.
struct DynamicArrayData
{
    void* m_ptr = nullptr;
    MemLabelId m_label = kMemDynamicArray;
    size_t m_size = 0;     // elements in use
    size_t m_capacity = 0; // (element capacity << 1) | not-owned bit

    size_t Capacity() const { return m_capacity >> 1; }
    bool OwnsData() const { return (m_capacity & 1) == 0; }
};

// Capacity policies shared by the untyped functions and the element-aware paths of dynamic_array.
inline size_t DynamicArrayGrownCapacity(size_t capacity)
{
    return capacity == 0 ? 1 : capacity * 2;
}
inline size_t DynamicArrayReservedCapacity(size_t capacity, size_t requested, bool exact)
{
    return (!exact && capacity * 2 > requested) ? capacity * 2 : requested;
}

// The untyped growth functions move elements as bytes; dynamic_array<T> uses them for trivially
// copyable T and moves other elements itself with the same capacity policy.
// Doubles the capacity (1 when empty) and moves the elements; a borrowed buffer is copied.
void DynamicArrayGrow(DynamicArrayData& array, size_t elemSize, size_t align);
// Grows to at least `capacity`, to twice the current capacity when that is larger and not `exact`.
// Never shrinks. An owned buffer is reallocated, a borrowed one copied into a new owned buffer.
void DynamicArrayReserve(DynamicArrayData& array, size_t capacity, bool exact, size_t elemSize, size_t align);
// Sets the capacity to exactly `count` (the size is cut to it). The result is always owned memory:
// a borrowed buffer is copied, never reallocated or freed. Count 0 frees an owned buffer.
void DynamicArraySetCapacity(DynamicArrayData& array, size_t count, size_t elemSize, size_t align);
// Replaces the buffer with an owned one of exactly `count` elements, copying `keep` leading elements
// as bytes; frees the old buffer when owned. Out-of-range byte counts are fatal.
void DynamicArrayReallocateBytes(DynamicArrayData& array, size_t count, size_t keep, size_t elemSize,
                                 size_t align);
// Fatal report for an element count whose byte size does not fit in size_t.
[[noreturn]] void DynamicArrayReportOverflow(size_t count, size_t elemSize, MemLabelId label);

template <typename T>
class dynamic_array : private DynamicArrayData
{
    static constexpr bool kBytewise = std::is_trivially_copyable_v<T>;

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    dynamic_array() = default;
    explicit dynamic_array(MemLabelId label) { m_label = label; }
    // `count` value-initialised (zeroed) elements.
    explicit dynamic_array(size_t count, MemLabelId label = kMemDynamicArray)
    {
        m_label = label;
        resize(count);
    }
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray)
    {
        m_label = label;
        resize(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemLabelId label = kMemDynamicArray)
    {
        m_label = label;
        assign(values.begin(), values.end());
    }
    dynamic_array(const T* first, const T* last, MemLabelId label = kMemDynamicArray)
    {
        m_label = label;
        assign(first, last);
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other, other.m_label) {}
    // Copy under another label (e.g. a temporary copy of a persistent array).
    dynamic_array(const dynamic_array& other, MemLabelId label)
    {
        m_label = label;
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept { StealFrom(other); }
    ~dynamic_array() { free_storage(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            free_storage();
            StealFrom(other);
        }
        return *this;
    }

    // Element access. Out-of-range indices are programmer errors.
    T& operator[](size_t index)
    {
        ENGINE_ASSERT(index < m_size);
        return data()[index];
    }
    const T& operator[](size_t index) const
    {
        ENGINE_ASSERT(index < m_size);
        return data()[index];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }

    T* data() { return static_cast<T*>(m_ptr); }
    const T* data() const { return static_cast<const T*>(m_ptr); }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return Capacity(); }
    bool owns_data() const { return OwnsData(); }
    MemLabelId get_memory_label() const { return m_label; }
    // Only while nothing is allocated: an owned buffer must be freed under the label it came from.
    void set_memory_label(MemLabelId label)
    {
        ENGINE_ASSERT(m_ptr == nullptr || !OwnsData());
        m_label = label;
    }

    // Capacity: at least `count`, or twice the current capacity when that is larger.
    void reserve(size_t count)
    {
        if (count > Capacity())
            Reallocate(DynamicArrayReservedCapacity(Capacity(), count, false));
    }
    // Capacity exactly `count`, destroying elements beyond it.
    void set_capacity(size_t count)
    {
        if (count < m_size)
            DestroyRange(count, m_size);
        Reallocate(count);
    }
    void shrink_to_fit() { set_capacity(m_size); }

    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_size == Capacity())
        {
            // Construct first: the arguments may refer to elements of this array.
            T value(std::forward<Args>(args)...);
            Reallocate(DynamicArrayGrownCapacity(Capacity()));
            return *new (data() + m_size++) T(std::move(value));
        }
        return *new (data() + m_size++) T(std::forward<Args>(args)...);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void pop_back()
    {
        ENGINE_ASSERT(m_size > 0);
        if (m_size > 0)
            DestroyRange(m_size - 1, m_size);
    }

    // New elements are value-initialised: zero-filled for plain data.
    void resize(size_t count)
    {
        if (count > m_size)
        {
            GrowToFit(count);
            // Zero bytes are the value-initialised state only without a default constructor of
            // its own (an identity quaternion must still be built by its constructor).
            if constexpr (kBytewise && std::is_trivially_default_constructible_v<T>)
                std::memset(static_cast<void*>(data() + m_size), 0, (count - m_size) * sizeof(T));
            else
                for (size_t i = m_size; i < count; ++i)
                    new (data() + i) T();
            m_size = count;
        }
        else
            DestroyRange(count, m_size);
    }
    void resize(size_t count, const T& value)
    {
        if (count > m_size)
        {
            if (count > Capacity())
            {
                T copy(value);
                GrowToFit(count);
                FillConstruct(count, copy);
            }
            else
                FillConstruct(count, value);
        }
        else
            DestroyRange(count, m_size);
    }
    // New plain-data elements keep whatever bytes the buffer held; others are default-constructed.
    void resize_uninitialized(size_t count)
    {
        if (count > m_size)
        {
            GrowToFit(count);
            if constexpr (!std::is_trivially_default_constructible_v<T>)
                for (size_t i = m_size; i < count; ++i)
                    new (data() + i) T;
            m_size = count;
        }
        else
            DestroyRange(count, m_size);
    }

    // Grows the capacity first (reserve policy) when it is below the count. The range may be a
    // part of this array.
    void assign(const T* first, const T* last)
    {
        if (first != last && IsInside(first))
        {
            dynamic_array copy(first, last, m_label);
            *this = std::move(copy);
            return;
        }
        const size_t count = static_cast<size_t>(last - first);
        clear();
        reserve(count);
        for (size_t i = 0; i < count; ++i)
            new (data() + i) T(first[i]);
        m_size = count;
    }
    void assign(size_t count, const T& value)
    {
        T copy(value);
        clear();
        resize(count, copy);
    }

    // Inserts before `position`; `first..last` may lie inside this array. At the end of a byte
    // array this is the append of a byte range the encoders use.
    iterator insert(const_iterator position, const T* first, const T* last)
    {
        const size_t index = static_cast<size_t>(position - begin());
        ENGINE_ASSERT(index <= m_size);
        if (index > m_size)
            return end();
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return begin() + index;
        if (IsInside(first))
        {
            dynamic_array copy(first, last, m_label);
            return insert(begin() + index, copy.begin(), copy.end());
        }
        if (m_size + count > Capacity())
            Reallocate(DynamicArrayReservedCapacity(Capacity(), m_size + count, false));
        OpenGap(index, count);
        for (size_t i = 0; i < count; ++i)
            new (data() + index + i) T(first[i]);
        return begin() + index;
    }
    iterator insert(const_iterator position, const T& value) { return insert(position, &value, &value + 1); }
    iterator insert(const_iterator position, size_t count, const T& value)
    {
        const size_t index = static_cast<size_t>(position - begin());
        ENGINE_ASSERT(index <= m_size);
        if (index > m_size)
            return end();
        T copy(value);
        if (m_size + count > Capacity())
            Reallocate(DynamicArrayReservedCapacity(Capacity(), m_size + count, false));
        OpenGap(index, count);
        for (size_t i = 0; i < count; ++i)
            new (data() + index + i) T(copy);
        return begin() + index;
    }

    // Keeps the order of the remaining elements.
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t from = static_cast<size_t>(first - begin());
        const size_t to = static_cast<size_t>(last - begin());
        ENGINE_ASSERT(from <= to && to <= m_size);
        if (from >= to || to > m_size)
            return begin() + from;
        T* items = data();
        for (size_t i = to; i < m_size; ++i)
            items[from + i - to] = std::move(items[i]);
        DestroyRange(m_size - (to - from), m_size);
        return begin() + from;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    // O(1) removal: the last element moves into the hole, so the order changes.
    iterator erase_swap_back(const_iterator position)
    {
        const size_t index = static_cast<size_t>(position - begin());
        ENGINE_ASSERT(index < m_size);
        if (index >= m_size)
            return end();
        if (index != m_size - 1)
            data()[index] = std::move(data()[m_size - 1]);
        DestroyRange(m_size - 1, m_size);
        return begin() + index;
    }

    // Size 0; the buffer and its capacity stay.
    void clear() { DestroyRange(0, m_size); }
    // Destroys the elements and frees an owned buffer; the array is then empty with capacity 0.
    void free_storage()
    {
        if (OwnsData())
        {
            clear();
            KOVRA_FREE(m_label, m_ptr);
        }
        m_ptr = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    // Wraps `count` elements of foreign storage without taking ownership; the array may change them
    // in place but never frees them. Growing past `count` copies them into an owned buffer.
    // Plain data only: the array would otherwise destroy elements it does not own.
    void assign_external(T* first, size_t count) requires std::is_trivially_copyable_v<T>
    {
        free_storage();
        m_ptr = first;
        m_size = count;
        m_capacity = (count << 1) | 1;
    }

    void swap(dynamic_array& other) noexcept
    {
        DynamicArrayData temp = static_cast<DynamicArrayData&>(*this);
        static_cast<DynamicArrayData&>(*this) = static_cast<DynamicArrayData&>(other);
        static_cast<DynamicArrayData&>(other) = temp;
    }

    // The untyped state, for the DynamicArray* functions (trivially copyable elements only).
    DynamicArrayData& GetData() requires std::is_trivially_copyable_v<T> { return *this; }

private:
    bool IsInside(const T* p) const { return p >= data() && p < data() + m_size; }

    void StealFrom(dynamic_array& other)
    {
        static_cast<DynamicArrayData&>(*this) = static_cast<DynamicArrayData&>(other);
        other.m_ptr = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    void DestroyRange(size_t from, size_t to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = from; i < to; ++i)
                data()[i].~T();
        if (from < m_size)
            m_size = from;
    }
    void GrowToFit(size_t count)
    {
        if (count > Capacity())
            Reallocate(DynamicArrayReservedCapacity(Capacity(), count, false));
    }
    void FillConstruct(size_t count, const T& value)
    {
        for (size_t i = m_size; i < count; ++i)
            new (data() + i) T(value);
        m_size = count;
    }
    // Moves [index, size) up by `count` slots inside the current buffer (capacity already checked);
    // the gap [index, index+count) is left raw.
    void OpenGap(size_t index, size_t count)
    {
        T* items = data();
        if constexpr (kBytewise)
            std::memmove(static_cast<void*>(items + index + count), items + index,
                         (m_size - index) * sizeof(T));
        else
            for (size_t i = m_size; i-- > index;)
            {
                new (items + i + count) T(std::move(items[i]));
                items[i].~T();
            }
        m_size += count;
    }
    // Exact new capacity; keeps min(size, count) elements.
    void Reallocate(size_t count)
    {
        if constexpr (kBytewise)
            DynamicArrayReallocateBytes(*this, count, m_size < count ? m_size : count, sizeof(T), alignof(T));
        else
        {
            if (count > ~size_t(0) / sizeof(T) || count > (~size_t(0) >> 1))
                DynamicArrayReportOverflow(count, sizeof(T), m_label);
            T* fresh = count ? static_cast<T*>(KOVRA_MALLOC_ALIGNED(m_label, count * sizeof(T), alignof(T)))
                             : nullptr;
            const size_t keep = m_size < count ? m_size : count;
            for (size_t i = 0; i < keep; ++i)
                new (fresh + i) T(std::move(data()[i]));
            DestroyRange(0, m_size);
            if (OwnsData())
                KOVRA_FREE(m_label, m_ptr);
            m_ptr = fresh;
            m_size = keep;
            m_capacity = count << 1;
        }
    }
};

static_assert(sizeof(dynamic_array<int>) == 32 || sizeof(void*) != 8, "dynamic_array layout is 32 bytes");
