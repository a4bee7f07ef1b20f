#include "kits/uikit/Foundation.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace uikit
{
namespace
{
std::string EscapeDefaultsText(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

bool UnescapeDefaultsText(const std::string& text, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            *out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i])
        {
        case '\\': *out += '\\'; break;
        case 't': *out += '\t'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

bool ParseDefaultsLine(const std::string& line, std::string* key, DefaultsValue* value)
{
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
    if (tab1 != 1 || tab2 == std::string::npos)
        return false;
    std::string text;
    if (!UnescapeDefaultsText(line.substr(tab1 + 1, tab2 - tab1 - 1), key) ||
        !UnescapeDefaultsText(line.substr(tab2 + 1), &text))
        return false;
    char* end = nullptr;
    errno = 0;
    switch (line[0])
    {
    case 'i':
        value->kind = DefaultsValue::Kind::Integer;
        value->integer = std::strtoll(text.c_str(), &end, 10);
        return !text.empty() && *end == '\0' && errno == 0;
    case 'f':
        value->kind = DefaultsValue::Kind::Float;
        value->real = std::strtod(text.c_str(), &end);
        return !text.empty() && *end == '\0';
    case 's':
        value->kind = DefaultsValue::Kind::String;
        value->text = text;
        return true;
    default: return false;
    }
}

bool WriteWholeFileAtomically(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool complete = written == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !complete || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void CreateParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

std::string s_standardPath;
bool s_standardPathSet = false;
std::unique_ptr<UserDefaults> s_standard;
} // namespace

UserDefaults::UserDefaults(std::string path) : m_Path(std::move(path))
{
    if (m_Path.empty())
        return;
    FILE* file = std::fopen(m_Path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string line;
    for (int c = std::fgetc(file);; c = std::fgetc(file))
    {
        if (c == EOF || c == '\n')
        {
            std::string key;
            DefaultsValue value;
            if (ParseDefaultsLine(line, &key, &value))
                m_Values[key] = value;
            line.clear();
            if (c == EOF)
                break;
        }
        else
            line += static_cast<char>(c);
    }
    std::fclose(file);
}

void UserDefaults::SetInteger(const std::string& key, long long value)
{
    DefaultsValue& entry = m_Values[key];
    entry = DefaultsValue{DefaultsValue::Kind::Integer, value, 0, {}};
    m_Dirty = true;
}

void UserDefaults::SetFloat(const std::string& key, double value)
{
    DefaultsValue& entry = m_Values[key];
    entry = DefaultsValue{DefaultsValue::Kind::Float, 0, value, {}};
    m_Dirty = true;
}

void UserDefaults::SetString(const std::string& key, const std::string& value)
{
    DefaultsValue& entry = m_Values[key];
    entry = DefaultsValue{DefaultsValue::Kind::String, 0, 0, value};
    m_Dirty = true;
}

const DefaultsValue* UserDefaults::ValueForKey(const std::string& key) const
{
    auto found = m_Values.find(key);
    return found == m_Values.end() ? nullptr : &found->second;
}

void UserDefaults::RemoveObjectForKey(const std::string& key)
{
    if (m_Values.erase(key) != 0)
        m_Dirty = true;
}

bool UserDefaults::Synchronize()
{
    if (!m_Dirty || m_Path.empty())
        return true;
    std::string bytes;
    char number[64];
    for (const auto& [key, value] : m_Values)
    {
        switch (value.kind)
        {
        case DefaultsValue::Kind::Integer:
            std::snprintf(number, sizeof(number), "%lld", value.integer);
            bytes += "i\t" + EscapeDefaultsText(key) + "\t" + number + "\n";
            break;
        case DefaultsValue::Kind::Float:
            std::snprintf(number, sizeof(number), "%.17g", value.real);
            bytes += "f\t" + EscapeDefaultsText(key) + "\t" + number + "\n";
            break;
        case DefaultsValue::Kind::String:
            bytes += "s\t" + EscapeDefaultsText(key) + "\t" + EscapeDefaultsText(value.text) + "\n";
            break;
        }
    }
    CreateParentFolders(m_Path);
    if (!WriteWholeFileAtomically(m_Path, bytes))
        return false;
    m_Dirty = false;
    return true;
}

void SetStandardUserDefaultsPath(const std::string& path)
{
    s_standardPath = path;
    s_standardPathSet = true;
    s_standard.reset();
}

UserDefaults& StandardUserDefaults()
{
    if (s_standard == nullptr)
    {
        std::string path = s_standardPath;
        if (!s_standardPathSet)
        {
            const char* config = std::getenv("XDG_CONFIG_HOME");
            const char* home = std::getenv("HOME");
            if (config != nullptr && config[0] != '\0')
                path = std::string(config) + "/Kovra/userdefaults";
            else if (home != nullptr && home[0] != '\0')
                path = std::string(home) + "/.config/Kovra/userdefaults";
        }
        s_standard = std::make_unique<UserDefaults>(path);
    }
    return *s_standard;
}

std::vector<std::string> PreferredLanguages(const char* (*env)(const char* name))
{
    std::vector<std::string> languages;
    // "pt_BR.UTF-8@euro" -> "pt-BR"; "C"/"POSIX" -> "en".
    auto addLocale = [&languages](const std::string& locale) {
        std::string tag = locale.substr(0, locale.find_first_of(".@"));
        if (tag.empty())
            return;
        if (tag == "C" || tag == "POSIX")
            tag = "en";
        for (char& c : tag)
            if (c == '_')
                c = '-';
        languages.push_back(tag);
    };
    const char* list = env("LANGUAGE");
    if (list != nullptr && list[0] != '\0')
    {
        std::string text(list);
        for (size_t start = 0; start <= text.size();)
        {
            const size_t colon = text.find(':', start);
            addLocale(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    if (languages.empty())
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* value = env(name);
            if (value != nullptr && value[0] != '\0')
            {
                addLocale(value);
                break;
            }
        }
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

std::vector<std::string> PreferredLanguages()
{
    return PreferredLanguages([](const char* name) -> const char* { return std::getenv(name); });
}

double SystemUptime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Log(const char* format, ...)
{
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "[%10.3f] %s\n", SystemUptime(), line);
}
} // namespace uikit
