// Foundation stand-in for the headless host: the user-defaults store (a key-value file written
// atomically), the user's preferred languages (from the locale environment), the process uptime
// and the platform log. Plain std:: code; nothing here knows the engine.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace uikit
{
// One stored value. The type is kept so that a typed read can refuse a value of another kind, as
// the platform's number objects tell integers from floats.
struct DefaultsValue
{
    enum class Kind
    {
        Integer,
        Float,
        String,
    };
    Kind kind = Kind::String;
    long long integer = 0;
    double real = 0;
    std::string text;
};

// The standard user defaults, kept in memory and written to one file by Synchronize. The file is
// written to a temporary name beside it, flushed and renamed over the old one, so a crash or a
// signal in the middle leaves either the old or the new contents, never a torn file.
// File format: one "kind<TAB>key<TAB>value" line per key (kind i, f or s); tabs, newlines and
// backslashes in keys and texts are escaped. Unreadable lines are skipped on load.
class UserDefaults
{
public:
    // Loads path when it exists (an empty store otherwise); Synchronize writes it back.
    explicit UserDefaults(std::string path);

    void SetInteger(const std::string& key, long long value);
    void SetFloat(const std::string& key, double value);
    void SetString(const std::string& key, const std::string& value);
    // Null when absent.
    const DefaultsValue* ValueForKey(const std::string& key) const;
    void RemoveObjectForKey(const std::string& key);
    // Writes the file when something changed since the last write; false when it cannot be written
    // (the store keeps its contents and stays dirty).
    bool Synchronize();

    const std::string& GetPath() const { return m_Path; }
    size_t GetCount() const { return m_Values.size(); }

private:
    std::string m_Path;
    std::map<std::string, DefaultsValue> m_Values;
    bool m_Dirty = false;
};

// The process-wide store. Its file is set once by the host before first use ("" keeps the store in
// memory only); the default is "$XDG_CONFIG_HOME/Kovra/userdefaults" (else "$HOME/.config/...").
void SetStandardUserDefaultsPath(const std::string& path);
UserDefaults& StandardUserDefaults();

// The user's languages, most preferred first, as language tags ("en", "pt-BR"): from LANGUAGE
// (colon-separated), else LC_ALL, LC_MESSAGES, LANG (the first one set). "C" and "POSIX" mean "en";
// an empty result is {"en"}. env reads a variable (null: not set); the default reads the process's.
std::vector<std::string> PreferredLanguages();
std::vector<std::string> PreferredLanguages(const char* (*env)(const char* name));

// Seconds of the monotonic clock since an arbitrary start (the uptime of the platform).
double SystemUptime();

// The platform log: one line on standard error with a time stamp.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace uikit
