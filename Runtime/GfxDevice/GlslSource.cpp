// Stage-block splitting and uniform-name parsing for GLSL programs.
#include "Runtime/GfxDevice/GlslSource.h"

#include <climits>
#include <cstring>

#include "Runtime/Core/Strings/Format.h"

namespace
{
bool IsGlslBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Index of the "#endif" closing a block whose body starts at `from`, npos when unterminated.
size_t FindMatchingEndif(const core::string& source, size_t from)
{
    int depth = 1;
    size_t search = from;
    for (;;)
    {
        const size_t endif = source.find("#endif", search);
        if (endif == core::string::npos)
            return core::string::npos;
        const size_t nestedIf = source.find("#if", search);
        if (nestedIf != core::string::npos && nestedIf < endif)
        {
            ++depth;
            search = nestedIf + 1;
            continue;
        }
        if (--depth == 0)
            return endif;
        search = endif + 1;
    }
}

// A decimal index of digits only: a sign, blanks or trailing text would name a different element
// than the driver meant, and a value past INT_MAX cannot be an element.
bool ParseGlslArrayIndex(const char* text, size_t length, int* outValue)
{
    if (length == 0)
        return false;
    long long value = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return false;
    }
    *outValue = static_cast<int>(value);
    return true;
}
} // namespace

core::string ExtractIfdefBlocks(const char* define, const core::string& source, core::string* outRemaining)
{
    const MemLabelId label = source.get_memory_label();
    core::string result(label);
    core::string opening("#ifdef ", label);
    opening.append(define != nullptr ? define : "");
    if (outRemaining != nullptr)
        outRemaining->clear();

    static constexpr size_t kEndifLength = 6; // "#endif"
    bool foundBlock = false;
    size_t keptFrom = 0; // start of the text after the previous block
    size_t search = 0;
    for (;;)
    {
        const size_t open = source.find(opening, search);
        if (open == core::string::npos)
            break;
        const size_t bodyStart = open + opening.size();
        if (bodyStart >= source.size() || !IsGlslBlank(source[bodyStart]))
        {
            search = open + 1;
            continue;
        }
        const size_t endif = FindMatchingEndif(source, bodyStart);
        if (endif == core::string::npos)
            break;
        result.append(source.c_str() + bodyStart, endif - bodyStart);
        if (outRemaining != nullptr)
            outRemaining->append(source.c_str() + keptFrom, open - keptFrom);
        foundBlock = true;
        // The "#endif" and the line break after it leave with the block.
        keptFrom = endif + kEndifLength + 1 < source.size() ? endif + kEndifLength + 1 : source.size();
        search = endif + 1;
    }

    if (outRemaining != nullptr)
    {
        if (result.empty())
            outRemaining->assign(source);
        else if (foundBlock)
            outRemaining->append(source.c_str() + keptFrom, source.size() - keptFrom);
    }
    return result;
}

bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool* outEndsWithIndexZero)
{
    *outEndsWithIndexZero = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    return *outEndsWithIndexZero || arraySize > 1;
}

bool ParseStructArrayUniformName(const core::string& name, core::string* outArrayName, core::string* outMemberName,
                                 int* outIndex, core::string* outError)
{
    const size_t close = name.find("].");
    if (close == core::string::npos)
    {
        static constexpr const char* kArrayMark = "Array.";
        const size_t mark = name.find(kArrayMark);
        if (mark == core::string::npos)
            return false;
        const size_t arrayEnd = mark + std::strlen(kArrayMark) - 1; // keeps "Array", drops the dot
        outArrayName->assign(name.c_str(), arrayEnd);
        outMemberName->assign(name.c_str() + arrayEnd + 1, name.size() - arrayEnd - 1);
        *outIndex = 0;
        return true;
    }
    if (name.find("].", close + 1) != core::string::npos)
    {
        *outError = Format("struct parameter '%s' has nested arrays", name.c_str());
        return true;
    }
    const size_t open = name.find('[');
    int index = 0;
    if (open == core::string::npos || open > close ||
        !ParseGlslArrayIndex(name.c_str() + open + 1, close - open - 1, &index))
    {
        *outError = Format("array index of struct parameter '%s' cannot be recognized", name.c_str());
        return true;
    }
    outArrayName->assign(name.c_str(), open);
    outMemberName->assign(name.c_str() + close + 2, name.size() - close - 2);
    *outIndex = index;
    return true;
}
