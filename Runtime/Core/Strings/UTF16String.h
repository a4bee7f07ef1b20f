// UTF-16 text for the GUI layer (content text, tooltips, window titles) and the UTF-16 <-> UTF-8
// conversions. Malformed input (unpaired surrogates, broken UTF-8) becomes U+FFFD and is reported
// by a false result, never by reading or writing out of bounds.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

// Converts count UTF-16 units into UTF-8. out must hold 4 * count bytes: every unit takes at most
// 3 bytes (a surrogate pair 4 bytes for 2 units), so when count > 0 a terminating NUL always fits
// and is written. *outWritten (optional) gets the bytes without the NUL. False when an unpaired
// surrogate was replaced by U+FFFD.
bool ConvertUTF16ToUTF8(const UInt16* units, size_t count, char* out, size_t* outWritten);
// Converts length bytes of UTF-8 into UTF-16. out must hold length units (a byte yields at most one
// unit); no NUL is written. False when a malformed sequence was replaced by U+FFFD.
bool ConvertUTF8ToUTF16(const char* text, size_t length, UInt16* out, size_t* outWritten);

class UTF16String
{
public:
    UTF16String() = default;
    // From UTF-8 text (null counts as empty).
    explicit UTF16String(const char* utf8, MemLabelId label = kMemString);
    UTF16String(const UInt16* units, size_t count, MemLabelId label = kMemString);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    const UInt16* text() const { return m_Text ? m_Text : &s_Empty; } // NUL-terminated
    size_t length() const { return m_Length; }
    MemLabelId get_memory_label() const { return m_Label; }

private:
    void Assign(const UInt16* units, size_t count);
    void Free();

    static const UInt16 s_Empty;
    UInt16* m_Text = nullptr; // owned, length + 1 units, m_Label
    size_t m_Length = 0;
    MemLabelId m_Label = kMemString;
};
