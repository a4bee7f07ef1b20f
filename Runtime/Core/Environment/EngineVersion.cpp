// Version constants. KOVRA_SOURCE_REVISION comes from the build (the checkout's revision at configure
// time); it is normalised here to exactly 12 characters so the long form has a fixed shape.
#include "Runtime/Core/Environment/EngineVersion.h"

#ifndef KOVRA_SOURCE_REVISION
#define KOVRA_SOURCE_REVISION ""
#endif

namespace
{
const char kEngineVersion[] = "0.1.0";
const int kRevisionLength = 12;

struct EngineVersionTexts
{
    char revision[kRevisionLength + 1];
    char longForm[sizeof(kEngineVersion) + 1 + kRevisionLength];

    EngineVersionTexts()
    {
        const char* source = KOVRA_SOURCE_REVISION;
        int i = 0;
        for (; i < kRevisionLength && source[i] != '\0'; ++i)
        {
            const char c = source[i];
            const bool isHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            revision[i] = isHex ? c : (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : '0';
        }
        for (; i < kRevisionLength; ++i)
            revision[i] = '0';
        revision[kRevisionLength] = '\0';

        int out = 0;
        for (const char* c = kEngineVersion; *c != '\0'; ++c)
            longForm[out++] = *c;
        longForm[out++] = '_';
        for (int r = 0; r < kRevisionLength; ++r)
            longForm[out++] = revision[r];
        longForm[out] = '\0';
    }
};

const EngineVersionTexts& EngineVersion_Texts()
{
    static const EngineVersionTexts s_texts;
    return s_texts;
}
} // namespace

const char* EngineVersionText(bool longForm)
{
    return longForm ? EngineVersion_Texts().longForm : kEngineVersion;
}

const char* EngineSourceRevision()
{
    return EngineVersion_Texts().revision;
}
