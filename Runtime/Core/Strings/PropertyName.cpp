// PropertyName: text to id through the core CRC-32.
#include "Runtime/Core/Strings/PropertyName.h"

#include <cstring>

#include "Runtime/Core/Hash/CRC32.h"

SInt32 PropertyNameIDFromText(const char* text, size_t length)
{
    if (text == nullptr)
        return 0;
    return static_cast<SInt32>(CRC32End(CRC32Update(CRC32Begin(), text, length)));
}

SInt32 PropertyNameIDFromText(const char* text)
{
    return text != nullptr ? PropertyNameIDFromText(text, std::strlen(text)) : 0;
}
