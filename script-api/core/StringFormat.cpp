#include "script-api/core/StringFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

AOTRUN_REGISTER_CLASS(kovraengine::FormatException, "mscorlib.dll", "System", "FormatException")
void kovraengine::FormatException::Describe(aotrun::ClassBuilder<FormatException>&) {}

namespace
{
[[noreturn]] void StringFormat_RaiseBadFormat()
{
    aotrun::Raise(aotrun::New<kovraengine::FormatException>(
        aotrun::Str("Input string was not in a correct format.")));
}

// Shortest round-trip text with a decimal point whatever the process locale is: std::to_chars
// never consults the locale, unlike printf.
template <class T>
aotrun::String* StringFormat_FloatText(T value)
{
    if (std::isnan(value))
        return aotrun::Str("NaN");
    if (std::isinf(value))
        return aotrun::Str(value > 0 ? "Infinity" : "-Infinity");
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return aotrun::StringNewLen(text, size_t(result.ptr - text));
}
} // namespace

aotrun::String* kovraengine::InvariantText(aotrun::Object* value)
{
    if (value == nullptr)
        return nullptr;
    aotrun::Class* klass = aotrun::ObjectGetClass(value);
    if (klass == aotrun::ClassOf<float>())
        return StringFormat_FloatText(*static_cast<float*>(aotrun::ObjectUnbox(value)));
    if (klass == aotrun::ClassOf<double>())
        return StringFormat_FloatText(*static_cast<double*>(aotrun::ObjectUnbox(value)));
    return value->ToString();
}

aotrun::String* kovraengine::EngineStringFormat(aotrun::String* format, aotrun::Array<aotrun::Object*>* args)
{
    if (format == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("format"));
    if (args == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("args"));
    const char16_t* chars = aotrun::StringGetChars(format);
    const int32_t length = aotrun::StringGetLength(format);
    std::u16string out;
    out.reserve(size_t(length) + 16);
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = chars[i];
        if (c == u'}')
        {
            if (i + 1 < length && chars[i + 1] == u'}')
            {
                out.push_back(u'}');
                ++i;
                continue;
            }
            StringFormat_RaiseBadFormat();
        }
        if (c != u'{')
        {
            out.push_back(c);
            continue;
        }
        if (i + 1 < length && chars[i + 1] == u'{')
        {
            out.push_back(u'{');
            ++i;
            continue;
        }
        // "{" index ["," [-] width] [":" specifier] "}"
        int32_t at = i + 1;
        int64_t index = 0;
        const int32_t indexStart = at;
        while (at < length && chars[at] >= u'0' && chars[at] <= u'9' && index < 1000000)
            index = index * 10 + (chars[at++] - u'0');
        if (at == indexStart)
            StringFormat_RaiseBadFormat();
        int64_t width = 0;
        bool leftAlign = false;
        if (at < length && chars[at] == u',')
        {
            ++at;
            if (at < length && chars[at] == u'-')
            {
                leftAlign = true;
                ++at;
            }
            const int32_t widthStart = at;
            while (at < length && chars[at] >= u'0' && chars[at] <= u'9' && width < 1000000)
                width = width * 10 + (chars[at++] - u'0');
            if (at == widthStart)
                StringFormat_RaiseBadFormat();
        }
        if (at < length && chars[at] == u':')
            while (at < length && chars[at] != u'}')
                ++at;
        if (at >= length || chars[at] != u'}')
            StringFormat_RaiseBadFormat();
        if (index >= int64_t(args->Length()))
            StringFormat_RaiseBadFormat();
        aotrun::String* text = InvariantText((*args)[index]);
        const int32_t textLength = text ? aotrun::StringGetLength(text) : 0;
        const int64_t pad = width > textLength ? width - textLength : 0;
        if (!leftAlign)
            out.append(size_t(pad), u' ');
        if (text)
            out.append(aotrun::StringGetChars(text), size_t(textLength));
        if (leftAlign)
            out.append(size_t(pad), u' ');
        i = at;
    }
    return aotrun::StringNewUtf16(out.data(), int32_t(out.size()));
}
