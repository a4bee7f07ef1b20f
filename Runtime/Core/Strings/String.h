// The engine string: core::basic_string over StringStorageDefault, 40 bytes. Up to 15 characters sit
// in an inline buffer that shares its place with the heap capacity (the data pointer is null then);
// longer texts live on the heap under the string's own memory label. A string with capacity 0 and a
// data pointer borrows external text: it never writes to it and never frees it, and its copies keep
// borrowing. Every mutation of a borrowed string first gives it storage of its own.
// Strings are bitwise relocatable (no pointer into themselves), so arrays may move them with memcpy.
#pragma once
#include "Runtime/Core/Memory/Memory.h"

namespace core
{
// The storage record. Field order and sizes are part of the engine's binary layout.
template <typename T>
struct StringStorageDefault
{
    static constexpr size_t kInlineBytes = 16;
    static constexpr size_t kInlineCapacity = kInlineBytes / sizeof(T) - 1; // characters, NUL excluded

    T* m_Data = nullptr; // null while the characters sit inline
    union
    {
        size_t m_Capacity; // heap: characters that fit without the NUL; 0 = borrowed
        T m_Inline[kInlineBytes / sizeof(T)];
    };
    size_t m_Size = 0;
    MemLabelId m_Label = kMemString;

    StringStorageDefault() : m_Inline{} {}
};

template <typename T, typename Storage = StringStorageDefault<T>>
class basic_string : private Storage
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    static constexpr size_type npos = size_type(-1);

    basic_string() = default;
    explicit basic_string(MemLabelId label) { this->m_Label = label; }
    basic_string(const T* text); // NOLINT: implicit on purpose, like the standard string
    basic_string(const T* text, MemLabelId label);
    basic_string(const T* text, size_type length, MemLabelId label = kMemString);
    // An inline or borrowed source is copied as the whole record (borrowed copies keep borrowing);
    // only an owned heap text needs storage of its own.
    basic_string(const basic_string& other)
    {
        if (other.OwnsHeap())
            CopyHeapText(other);
        else
            __builtin_memcpy(static_cast<Storage*>(this), static_cast<const Storage*>(&other),
                             sizeof(Storage));
    }
    // An owned copy under the given label, also when other borrows (the caller wants its own text).
    basic_string(const basic_string& other, MemLabelId label);
    basic_string(basic_string&& other) noexcept;
    ~basic_string()
    {
        if (OwnsHeap())
            FreeMemory(this->m_Data, this->m_Label);
    }

    // Assignment keeps this string's label: a borrowed source is shared, any other is copied. A
    // moved heap buffer changes hands only between equal labels (else its text is copied).
    basic_string& operator=(const basic_string& other);
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const T* text) { return assign(text); }

    basic_string& assign(const T* text, size_type length);
    basic_string& assign(const T* text);
    basic_string& assign(const basic_string& other) { return assign(other.c_str(), other.size()); }
    // Refers to external characters without copying; text[length] must be the NUL of that text.
    void borrow(const T* text, size_type length);

    basic_string& append(const T* text, size_type length)
    {
        // Fast path: room in the current owned buffer (a borrowed text has capacity 0 and never
        // takes it). memmove: the source may be the string's own characters.
        const size_type size = this->m_Size;
        if (length != 0 && size + length <= capacity() && size + length > size)
        {
            T* chars = MutableChars();
            __builtin_memmove(chars + size, text, length * sizeof(T));
            this->m_Size = size + length;
            chars[size + length] = 0;
            return *this;
        }
        return AppendOutOfLine(text, length);
    }
    basic_string& append(const T* text);
    basic_string& append(const basic_string& other) { return append(other.c_str(), other.size()); }
    basic_string& append(size_type count, T c);
    void push_back(T c)
    {
        const size_type size = this->m_Size;
        if (size < capacity())
        {
            T* chars = MutableChars();
            chars[size] = c;
            chars[size + 1] = 0;
            this->m_Size = size + 1;
            return;
        }
        append(1, c);
    }
    basic_string& operator+=(const basic_string& other) { return append(other.c_str(), other.size()); }
    basic_string& operator+=(const T* text) { return append(text); }
    basic_string& operator+=(T c)
    {
        push_back(c);
        return *this;
    }

    void resize(size_type length, T fill = T());
    // Removes count characters from pos (clamped to the end); pos past the end is a caller error.
    basic_string& erase(size_type pos, size_type count = npos);
    void reserve(size_type capacity);
    void clear() { resize(0); }
    // Gives back the storage: frees an owned buffer, drops a borrowed pointer; the string is empty.
    void release();

    // Index of the first occurrence at or after pos, npos (-1) when absent.
    size_type find(const T* text, size_type pos = 0) const;
    size_type find(const basic_string& text, size_type pos = 0) const;
    size_type find(T c, size_type pos = 0) const;

    // mode 0 compares bytes, mode 1 folds ASCII A-Z; <0, 0, >0 like strcmp.
    int compare(const basic_string& other, int mode = 0) const
    {
        if (mode != 0)
            return CompareFolded(other);
        const size_type n = this->m_Size < other.m_Size ? this->m_Size : other.m_Size;
        const int r = __builtin_memcmp(c_str(), other.c_str(), n * sizeof(T));
        if (r != 0)
            return r;
        return this->m_Size == other.m_Size ? 0 : (this->m_Size < other.m_Size ? -1 : 1);
    }
    int compare(const T* text, int mode = 0) const;

    const T* c_str() const { return this->m_Data ? this->m_Data : this->m_Inline; }
    const T* data() const { return c_str(); }
    // Writable characters; a borrowed string takes its own copy first.
    T* data();
    size_type size() const { return this->m_Size; }
    size_type length() const { return this->m_Size; }
    bool empty() const { return this->m_Size == 0; }
    size_type capacity() const { return this->m_Data ? this->m_Capacity : Storage::kInlineCapacity; }
    bool is_borrowed() const { return this->m_Data != nullptr && this->m_Capacity == 0; }
    MemLabelId get_memory_label() const { return this->m_Label; }

    const T& operator[](size_type i) const { return c_str()[i]; }
    T& operator[](size_type i) { return data()[i]; }
    const_iterator begin() const { return c_str(); }
    const_iterator end() const { return c_str() + this->m_Size; }
    iterator begin() { return data(); }
    iterator end() { return data() + this->m_Size; }

    friend bool operator==(const basic_string& a, const basic_string& b)
    {
        return a.Equals(b.c_str(), b.size());
    }
    friend bool operator==(const basic_string& a, const T* b) { return a.compare(b) == 0; }
    friend bool operator!=(const basic_string& a, const basic_string& b) { return !(a == b); }
    friend bool operator!=(const basic_string& a, const T* b) { return !(a == b); }
    // Byte-wise order; a proper prefix sorts first (the order of string-keyed ordered maps).
    friend bool operator<(const basic_string& a, const basic_string& b) { return a.compare(b) < 0; }

private:
    bool Equals(const T* text, size_type length) const
    {
        return this->m_Size == length && __builtin_memcmp(c_str(), text, length * sizeof(T)) == 0;
    }
    basic_string& AppendOutOfLine(const T* text, size_type length);
    void CopyHeapText(const basic_string& other);
    int CompareFolded(const basic_string& other) const;
    T* MutableChars() { return this->m_Data ? this->m_Data : this->m_Inline; }
    bool OwnsHeap() const { return this->m_Data != nullptr && this->m_Capacity != 0; }
    void FreeHeap();
    // Gives the string room for capacity characters, keeping the first keep characters.
    void Grow(size_type capacity, size_type keep);
    void SetSize(size_type length);
    void Unborrow(size_type extraCapacity);
};

typedef basic_string<char> string;

static_assert(sizeof(string) == 40, "core::string is part of the engine's binary layout");
static_assert(offsetof(StringStorageDefault<char>, m_Capacity) == 8);
static_assert(offsetof(StringStorageDefault<char>, m_Size) == 24);
static_assert(offsetof(StringStorageDefault<char>, m_Label) == 32);

extern template class basic_string<char>;
} // namespace core
