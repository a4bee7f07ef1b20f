// BootConfig: the option registry, the argument and file parsers, and the typed readers.
#include "Runtime/Player/BootConfig.h"

#include <cstring>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Logging/Log.h"

namespace
{
bool BootConfig_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

char BootConfig_Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool BootConfig_EqualsIgnoringCase(const char* text, const char* word)
{
    for (; *text != '\0' && *word != '\0'; ++text, ++word)
        if (BootConfig_Lower(*text) != *word)
            return false;
    return *text == *word;
}

// Adds "name" or "name=value" (blanks around both trimmed); an empty name adds nothing.
void BootConfig_AddOptionText(BootConfig& config, const char* text, size_t length)
{
    const char* begin = text;
    const char* end = text + length;
    const char* equals = static_cast<const char*>(std::memchr(begin, '=', length));
    const char* nameEnd = equals != nullptr ? equals : end;
    while (begin < nameEnd && BootConfig_IsBlank(*begin))
        ++begin;
    while (nameEnd > begin && BootConfig_IsBlank(nameEnd[-1]))
        --nameEnd;
    if (nameEnd == begin)
        return;
    if (equals == nullptr)
    {
        config.AddOption(begin, static_cast<size_t>(nameEnd - begin), nullptr, 0);
        return;
    }
    const char* value = equals + 1;
    while (value < end && BootConfig_IsBlank(*value))
        ++value;
    while (end > value && BootConfig_IsBlank(end[-1]))
        --end;
    config.AddOption(begin, static_cast<size_t>(nameEnd - begin), value, static_cast<size_t>(end - value));
}

void BootConfig_AddArguments(BootConfig& config, const char* const* args, int count)
{
    if (args == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const char* arg = args[i];
        if (arg == nullptr || arg[0] != '-')
            continue;
        const char* name = arg + (arg[1] == '-' ? 2 : 1);
        const size_t length = std::strlen(name);
        if (std::memchr(name, '=', length) != nullptr)
        {
            BootConfig_AddOptionText(config, name, length);
            continue;
        }
        if (length == 0)
            continue;
        const char* next = i + 1 < count ? args[i + 1] : nullptr;
        if (next != nullptr && next[0] != '-')
        {
            config.AddOption(name, length, next, std::strlen(next));
            ++i;
        }
        else
            config.AddOption(name, length, nullptr, 0);
    }
}

// Splits the file into lines as it streams in; only the current line is buffered.
class BootConfigLineReader
{
public:
    explicit BootConfigLineReader(BootConfig& config) : m_Config(config) {}

    void Feed(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            const char c = data[i];
            if (c == '\n' || c == '\r' || c == '\0')
            {
                EndLine();
                continue;
            }
            if (m_LineTooLong)
                continue;
            if (m_Line.size() == kMaxBootConfigLineBytes)
            {
                m_LineTooLong = true;
                ++m_TooLongCount;
                m_Line.clear();
                continue;
            }
            m_Line.push_back(c);
        }
    }
    void Finish() { EndLine(); }
    int GetTooLongCount() const { return m_TooLongCount; }

private:
    void EndLine()
    {
        if (!m_LineTooLong && !m_Line.empty())
            BootConfig_AddOptionText(m_Config, m_Line.data(), m_Line.size());
        m_Line.clear();
        m_LineTooLong = false;
    }

    BootConfig& m_Config;
    dynamic_array<char> m_Line{kMemTempAlloc};
    bool m_LineTooLong = false;
    int m_TooLongCount = 0;
};
} // namespace

BootConfig::BootConfig() : m_Text(kMemEnvironment), m_Options(kMemEnvironment) {}

BootConfig& BootConfig::GetGlobalConfig()
{
    // Never destroyed: records may be read from static destructors.
    static BootConfig* s_config = new BootConfig();
    return *s_config;
}

void BootConfig::Clear()
{
    m_Text.clear();
    m_Options.clear();
}

void BootConfig::Swap(BootConfig& other)
{
    m_Text.swap(other.m_Text);
    m_Options.swap(other.m_Options);
}

void BootConfig::AddOption(const char* name, size_t nameLength, const char* value, size_t valueLength)
{
    ENGINE_ASSERT(name != nullptr && nameLength > 0);
    Option option;
    option.name = m_Text.size();
    m_Text.insert(m_Text.end(), name, name + nameLength);
    m_Text.push_back('\0');
    option.value = kNoValue;
    if (value != nullptr)
    {
        option.value = m_Text.size();
        m_Text.insert(m_Text.end(), value, value + valueLength);
        m_Text.push_back('\0');
    }
    m_Options.push_back(option);
}

bool BootConfig::HasKey(const char* name) const
{
    for (const Option& option : m_Options)
        if (std::strcmp(m_Text.data() + option.name, name) == 0)
            return true;
    return false;
}

const char* BootConfig::GetValue(const char* name, size_t index) const
{
    for (const Option& option : m_Options)
    {
        if (option.value == kNoValue || std::strcmp(m_Text.data() + option.name, name) != 0)
            continue;
        if (index == 0)
            return m_Text.data() + option.value;
        --index;
    }
    return nullptr;
}

size_t BootConfig::GetValueCount(const char* name) const
{
    size_t count = 0;
    for (const Option& option : m_Options)
        if (option.value != kNoValue && std::strcmp(m_Text.data() + option.name, name) == 0)
            ++count;
    return count;
}

bool BootConfig::ParseBool(const char* name, bool defaultValue) const
{
    if (!HasKey(name))
        return defaultValue;
    const char* value = GetValue(name);
    if (value == nullptr || value[0] == '\0')
        return true;
    static const char* const kTrueWords[] = {"true", "yes", "1", "on"};
    static const char* const kFalseWords[] = {"false", "no", "0", "off"};
    for (const char* word : kTrueWords)
        if (BootConfig_EqualsIgnoringCase(value, word))
            return true;
    for (const char* word : kFalseWords)
        if (BootConfig_EqualsIgnoringCase(value, word))
            return false;
    return defaultValue;
}

UInt32 BootConfig::ParseUInt32(const char* name, UInt32 defaultValue) const
{
    const char* text = GetValue(name);
    if (text == nullptr)
        return defaultValue;
    while (BootConfig_IsBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return defaultValue;
    UInt64 value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + static_cast<UInt64>(*text - '0');
        if (value > 0xFFFFFFFFull)
            return defaultValue;
    }
    const UInt32 result = static_cast<UInt32>(value);
    return negative ? 0u - result : result;
}

void ParseBootArguments(BootConfig& config, const char* const* args, int count)
{
    config.Clear();
    BootConfig_AddArguments(config, args, count);
}

void ParseBootArguments(const char* const* args, int count)
{
    ParseBootArguments(BootConfig::GetGlobalConfig(), args, count);
}

bool ReadBootConfigFile(BootConfig& config, const char* const* args, int count, const char* path)
{
    if (path == nullptr)
        return false;
    FileAccessor file(kMemTempAlloc);
    if (!file.Open(path, kFileOpenRead))
        return false;
    BootConfig parsed;
    BootConfig_AddArguments(parsed, args, count);
    BootConfigLineReader lines(parsed);
    static constexpr UInt64 kChunkBytes = 64 * 1024;
    dynamic_array<char> chunk(static_cast<size_t>(kChunkBytes), kMemTempAlloc);
    for (;;)
    {
        UInt64 read = 0;
        if (!file.Read(kChunkBytes, chunk.data(), &read))
        {
            LOG_WARNING("Boot configuration '%s' could not be read to the end; none of its options are used",
                        path);
            return false;
        }
        if (read == 0)
            break;
        lines.Feed(chunk.data(), static_cast<size_t>(read));
    }
    lines.Finish();
    if (lines.GetTooLongCount() > 0)
        LOG_WARNING("Boot configuration '%s': %d line(s) longer than %zu bytes ignored", path,
                    lines.GetTooLongCount(), kMaxBootConfigLineBytes);
    config.Swap(parsed);
    return true;
}

bool ReadBootConfigFile(const char* const* args, int count, const char* path)
{
    return ReadBootConfigFile(BootConfig::GetGlobalConfig(), args, count, path);
}
