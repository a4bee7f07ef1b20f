// Immutable text shared by reference count: copies share one labelled block, the last release frees
// it with the label it was made under. Used for names copied between many records (bundle names
// and their dependency lists) where each copy owning its own text would multiply the memory.
// Copying and releasing are thread-safe; the text never changes after assignment.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

class SharedConstString
{
public:
    SharedConstString() = default;
    SharedConstString(const char* text, MemLabelId label) { assign(text, label); }
    SharedConstString(const SharedConstString& other);
    SharedConstString(SharedConstString&& other) noexcept : m_Block(other.m_Block)
    {
        other.m_Block = nullptr;
    }
    ~SharedConstString() { release(); }
    SharedConstString& operator=(const SharedConstString& other);
    SharedConstString& operator=(SharedConstString&& other) noexcept;

    // Drops the current text and takes a new copy of text (null counts as empty) under label.
    void assign(const char* text, MemLabelId label);
    // Drops this handle's reference; the handle reads as empty afterwards.
    void release();

    const char* c_str() const; // "" when empty, never null
    size_t size() const;
    bool empty() const { return size() == 0; }
    // True when both handles share one block (not merely equal texts).
    bool SharesTextWith(const SharedConstString& other) const
    {
        return m_Block != nullptr && m_Block == other.m_Block;
    }

private:
    struct Block;
    Block* m_Block = nullptr;
};
