// Out-of-line members of core::basic_string<char>. The storage rules in one place: the inline
// buffer holds up to 15 characters, a heap buffer is exactly capacity + 1 bytes under the string's
// label, a borrowed text is never written or freed. Sources that lie inside the string's own
// characters are handled before any buffer is freed or moved.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Logging/Log.h"

namespace core
{
namespace
{
constexpr size_t kStringHeapAlignment = 16;

inline bool String_PointsInto(const char* p, const char* begin, size_t length)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = reinterpret_cast<uintptr_t>(begin);
    return a >= b && a <= b + length;
}

inline char String_FoldASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}
} // namespace

template <typename T, typename S>
basic_string<T, S>::basic_string(const T* text)
{
    assign(text);
}

template <typename T, typename S>
basic_string<T, S>::basic_string(const T* text, MemLabelId label)
{
    this->m_Label = label;
    assign(text);
}

template <typename T, typename S>
basic_string<T, S>::basic_string(const T* text, size_type length, MemLabelId label)
{
    this->m_Label = label;
    assign(text, length);
}

template <typename T, typename S>
void basic_string<T, S>::CopyHeapText(const basic_string& other)
{
    this->m_Label = other.m_Label;
    assign(other.c_str(), other.size());
}

template <typename T, typename S>
basic_string<T, S>::basic_string(const basic_string& other, MemLabelId label)
{
    this->m_Label = label;
    assign(other.c_str(), other.size());
}

template <typename T, typename S>
basic_string<T, S>::basic_string(basic_string&& other) noexcept
{
    // The record is relocatable: take it whole, label included, and leave other empty inline.
    std::memcpy(static_cast<S*>(this), static_cast<S*>(&other), sizeof(S));
    other.m_Data = nullptr;
    other.m_Size = 0;
    other.m_Inline[0] = 0;
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::operator=(const basic_string& other)
{
    if (this == &other)
        return *this;
    if (other.is_borrowed())
    {
        FreeHeap();
        this->m_Data = other.m_Data;
        this->m_Capacity = 0;
        this->m_Size = other.m_Size;
        return *this;
    }
    return assign(other.c_str(), other.size());
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    // A heap buffer may only change hands between equal labels: it is freed with the label of the
    // string that holds it.
    if (other.OwnsHeap() && other.m_Label != this->m_Label)
        return assign(other.c_str(), other.size());
    if (other.is_borrowed() || other.OwnsHeap())
    {
        FreeHeap();
        this->m_Data = other.m_Data;
        this->m_Capacity = other.m_Capacity;
        this->m_Size = other.m_Size;
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Inline[0] = 0;
        return *this;
    }
    return assign(other.c_str(), other.size());
}

template <typename T, typename S>
void basic_string<T, S>::FreeHeap()
{
    if (OwnsHeap())
        FreeMemory(this->m_Data, this->m_Label);
    this->m_Data = nullptr;
}

template <typename T, typename S>
void basic_string<T, S>::SetSize(size_type length)
{
    this->m_Size = length;
    MutableChars()[length] = 0;
}

template <typename T, typename S>
void basic_string<T, S>::Grow(size_type capacity, size_type keep)
{
    if (capacity <= this->capacity() && !is_borrowed())
        return;
    const T* old = c_str();
    T* fresh;
    if (capacity <= S::kInlineCapacity)
    {
        // Only a borrowed string can come here: its characters move into the inline buffer.
        T tmp[S::kInlineBytes / sizeof(T)];
        std::memcpy(tmp, old, keep * sizeof(T));
        this->m_Data = nullptr;
        std::memcpy(this->m_Inline, tmp, keep * sizeof(T));
        this->m_Inline[keep] = 0;
        return;
    }
    fresh = static_cast<T*>(AllocateMemory((capacity + 1) * sizeof(T), kStringHeapAlignment, this->m_Label, 0,
                                           __FILE__, __LINE__));
    std::memcpy(fresh, old, keep * sizeof(T));
    fresh[keep] = 0;
    FreeHeap();
    this->m_Data = fresh;
    this->m_Capacity = capacity;
}

template <typename T, typename S>
void basic_string<T, S>::Unborrow(size_type extraCapacity)
{
    if (is_borrowed())
        Grow(this->m_Size + extraCapacity, this->m_Size);
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::assign(const T* text, size_type length)
{
    if (text == nullptr)
    {
        ENGINE_ASSERT(length == 0);
        length = 0;
        text = c_str() + this->m_Size; // any readable place; nothing is copied
    }
    const T* own = c_str();
    const size_type ownSpan = this->m_Size > capacity() ? this->m_Size : capacity();
    if (String_PointsInto(text, own, ownSpan))
    {
        // A source inside our own characters: cut the length to the characters that are really
        // there from the source on, then move them down in place.
        const size_type offset = size_type(text - own);
        const size_type available = offset <= this->m_Size ? this->m_Size - offset : 0;
        if (length > available)
            length = available;
        if (is_borrowed())
        {
            // The borrowed text is not ours to write: take storage and copy the part out of it.
            this->m_Data = nullptr;
            this->m_Size = 0;
            this->m_Inline[0] = 0;
            if (length > S::kInlineCapacity)
                Grow(length, 0);
            std::memcpy(MutableChars(), text, length * sizeof(T));
            SetSize(length);
            return *this;
        }
        std::memmove(MutableChars(), text, length * sizeof(T));
        SetSize(length);
        return *this;
    }
    if (is_borrowed())
    {
        this->m_Data = nullptr;
        this->m_Size = 0;
    }
    if (capacity() < length)
    {
        FreeHeap();
        this->m_Size = 0;
        Grow(length, 0);
    }
    std::memcpy(MutableChars(), text, length * sizeof(T));
    SetSize(length);
    return *this;
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::assign(const T* text)
{
    return assign(text, text ? std::strlen(text) : 0);
}

template <typename T, typename S>
void basic_string<T, S>::borrow(const T* text, size_type length)
{
    ENGINE_ASSERT(text != nullptr);
    if (text == nullptr)
    {
        release();
        return;
    }
    ENGINE_ASSERT(text[length] == 0);
    FreeHeap();
    this->m_Data = const_cast<T*>(text);
    this->m_Capacity = 0;
    this->m_Size = length;
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::AppendOutOfLine(const T* text, size_type length)
{
    if (length == 0)
        return *this;
    ENGINE_ASSERT(text != nullptr);
    if (text == nullptr)
        return *this;
    const size_type oldSize = this->m_Size;
    // A length that cannot be real (the sum would wrap) is a caller error, not an allocation size.
    ENGINE_ASSERT(length < npos / 2 - oldSize);
    if (length >= npos / 2 - oldSize)
        return *this;
    const size_type newSize = oldSize + length;
    if (newSize > capacity() || is_borrowed())
    {
        // Geometric growth keeps a loop of appends linear. The old buffer stays alive until the
        // new one holds both parts, so a source inside it (self-append) is still readable.
        size_type grown = capacity() * 2;
        if (grown < newSize)
            grown = newSize;
        const T* old = c_str();
        if (grown <= S::kInlineCapacity)
        {
            // Only a short borrowed text comes here. The borrowed characters stay where they are,
            // so a source inside them is still readable after the move to the inline buffer.
            Grow(grown, oldSize);
            std::memcpy(MutableChars() + oldSize, text, length * sizeof(T));
            SetSize(newSize);
            return *this;
        }
        T* fresh = static_cast<T*>(AllocateMemory((grown + 1) * sizeof(T), kStringHeapAlignment,
                                                  this->m_Label, 0, __FILE__, __LINE__));
        std::memcpy(fresh, old, oldSize * sizeof(T));
        std::memcpy(fresh + oldSize, text, length * sizeof(T));
        fresh[newSize] = 0;
        FreeHeap();
        this->m_Data = fresh;
        this->m_Capacity = grown;
        this->m_Size = newSize;
        return *this;
    }
    // Room in place: the source may overlap the tail (e.g. appending our own characters).
    std::memmove(MutableChars() + oldSize, text, length * sizeof(T));
    SetSize(newSize);
    return *this;
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::append(const T* text)
{
    return append(text, text ? std::strlen(text) : 0);
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::append(size_type count, T c)
{
    if (count == 0)
        return *this;
    const size_type oldSize = this->m_Size;
    if (oldSize + count > capacity() || is_borrowed())
    {
        size_type grown = capacity() * 2;
        if (grown < oldSize + count)
            grown = oldSize + count;
        Grow(grown, oldSize);
    }
    T* chars = MutableChars();
    for (size_type i = 0; i < count; ++i)
        chars[oldSize + i] = c;
    SetSize(oldSize + count);
    return *this;
}

template <typename T, typename S>
void basic_string<T, S>::resize(size_type length, T fill)
{
    const size_type oldSize = this->m_Size;
    if (length <= oldSize)
    {
        if (length == oldSize)
            return;
        Unborrow(0);
        SetSize(length);
        return;
    }
    append(length - oldSize, fill);
}

template <typename T, typename S>
basic_string<T, S>& basic_string<T, S>::erase(size_type pos, size_type count)
{
    ENGINE_ASSERT(pos <= this->m_Size);
    if (pos >= this->m_Size)
        return *this;
    if (count > this->m_Size - pos)
        count = this->m_Size - pos;
    if (count == 0)
        return *this;
    Unborrow(0);
    T* chars = MutableChars();
    std::memmove(chars + pos, chars + pos + count, (this->m_Size - pos - count) * sizeof(T));
    SetSize(this->m_Size - count);
    return *this;
}

template <typename T, typename S>
void basic_string<T, S>::reserve(size_type wanted)
{
    if (is_borrowed())
        Grow(wanted > this->m_Size ? wanted : this->m_Size, this->m_Size);
    else if (wanted > capacity())
        Grow(wanted, this->m_Size);
}

template <typename T, typename S>
void basic_string<T, S>::release()
{
    FreeHeap();
    this->m_Size = 0;
    this->m_Inline[0] = 0;
}

template <typename T, typename S>
T* basic_string<T, S>::data()
{
    Unborrow(0);
    return MutableChars();
}

template <typename T, typename S>
typename basic_string<T, S>::size_type basic_string<T, S>::find(const T* text, size_type pos) const
{
    const size_type needle = std::strlen(text);
    if (pos > this->m_Size || needle > this->m_Size - pos)
        return npos;
    const T* chars = c_str();
    if (needle == 0)
        return pos;
    const T* last = chars + this->m_Size - needle;
    for (const T* p = chars + pos; p <= last; ++p)
    {
        p = static_cast<const T*>(std::memchr(p, text[0], size_type(last - p) + 1));
        if (p == nullptr)
            return npos;
        if (std::memcmp(p, text, needle) == 0)
            return size_type(p - chars);
    }
    return npos;
}

template <typename T, typename S>
typename basic_string<T, S>::size_type basic_string<T, S>::find(const basic_string& text, size_type pos) const
{
    return find(text.c_str(), pos);
}

template <typename T, typename S>
typename basic_string<T, S>::size_type basic_string<T, S>::find(T c, size_type pos) const
{
    if (pos >= this->m_Size)
        return npos;
    const T* chars = c_str();
    const void* hit = std::memchr(chars + pos, c, this->m_Size - pos);
    return hit ? size_type(static_cast<const T*>(hit) - chars) : npos;
}

template <typename T, typename S>
int basic_string<T, S>::CompareFolded(const basic_string& other) const
{
    const T* a = c_str();
    const T* b = other.c_str();
    const size_type n = this->m_Size < other.m_Size ? this->m_Size : other.m_Size;
    for (size_type i = 0; i < n; ++i)
    {
        const int d = int((unsigned char)String_FoldASCII(a[i])) - int((unsigned char)String_FoldASCII(b[i]));
        if (d != 0)
            return d;
    }
    return this->m_Size == other.m_Size ? 0 : (this->m_Size < other.m_Size ? -1 : 1);
}

template <typename T, typename S>
int basic_string<T, S>::compare(const T* text, int mode) const
{
    // Stops at the string's size: a NUL inside the string compares like any other byte.
    const T* a = c_str();
    for (size_type i = 0; i < this->m_Size; ++i)
    {
        if (text[i] == 0)
            return 1;
        const T ca = mode == 1 ? String_FoldASCII(a[i]) : a[i];
        const T cb = mode == 1 ? String_FoldASCII(text[i]) : text[i];
        if (ca != cb)
            return int((unsigned char)ca) - int((unsigned char)cb);
    }
    return text[this->m_Size] == 0 ? 0 : -1;
}

template class basic_string<char>;
} // namespace core
