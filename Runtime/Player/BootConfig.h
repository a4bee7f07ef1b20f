// BootConfig: the start-up options of the player, read once before the engine starts from the
// command line and the "boot.config" file of the data folder. Option records ({registry, name,
// default}, usually statics of the code that reads them) ask the registry by name when read, so a
// record may be declared before or after parsing. Parse on the main thread before other threads
// start; afterwards the registry is only read and any thread may query it.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"

class BootConfig
{
public:
    BootConfig();
    BootConfig(const BootConfig&) = delete;
    BootConfig& operator=(const BootConfig&) = delete;

    // The process-wide registry (constructed on first use, so static records may name it).
    static BootConfig& GetGlobalConfig();

    void Clear();
    // One occurrence of an option: a name with a value, or with none when value is null. A name
    // given several times collects its values in order.
    void AddOption(const char* name, size_t nameLength, const char* value, size_t valueLength);
    void Swap(BootConfig& other);

    // True when the option was given at all, with or without a value.
    bool HasKey(const char* name) const;
    // The index-th value of the option (0: its first), or null when the option is absent or has no
    // such value. The text stays valid until the registry is parsed or cleared again.
    const char* GetValue(const char* name, size_t index = 0) const;
    size_t GetValueCount(const char* name) const;

    // Absent: the default. Present without a value, with an empty value or with "true", "yes", "1",
    // "on": true. "false", "no", "0", "off": false. Any other text: the default. Words ignore ASCII case.
    bool ParseBool(const char* name, bool defaultValue) const;
    // The first value read as "%u" reads it (blanks, one optional sign, decimal digits; a '-' negates
    // modulo 2^32, text after the digits is ignored); the default when absent, without digits, or
    // when the digits do not fit in 32 bits.
    UInt32 ParseUInt32(const char* name, UInt32 defaultValue) const;

    // Option records. The name is kept, not copied: pass a literal.
    class BoolParameter
    {
    public:
        BoolParameter(BootConfig& config, const char* name, bool defaultValue)
            : m_Config(&config), m_Name(name), m_Default(defaultValue)
        {
        }
        bool operator()() const { return m_Config->ParseBool(m_Name, m_Default); }
        const char* GetName() const { return m_Name; }

    private:
        BootConfig* m_Config;
        const char* m_Name;
        bool m_Default;
    };
    class UInt32Parameter
    {
    public:
        UInt32Parameter(BootConfig& config, const char* name, UInt32 defaultValue)
            : m_Config(&config), m_Name(name), m_Default(defaultValue)
        {
        }
        UInt32 operator()() const { return m_Config->ParseUInt32(m_Name, m_Default); }
        const char* GetName() const { return m_Name; }

    private:
        BootConfig* m_Config;
        const char* m_Name;
        UInt32 m_Default;
    };
    // A text option; its default is "none" (null).
    class StringParameter
    {
    public:
        StringParameter(BootConfig& config, const char* name) : m_Config(&config), m_Name(name) {}
        const char* operator()() const { return m_Config->GetValue(m_Name); }
        const char* GetName() const { return m_Name; }

    private:
        BootConfig* m_Config;
        const char* m_Name;
    };

private:
    static constexpr size_t kNoValue = ~size_t(0);
    struct Option
    {
        size_t name;  // offset of the NUL-terminated name in m_Text
        size_t value; // offset of the NUL-terminated value, or kNoValue
    };
    // Names and values, each followed by a NUL, in one buffer: a big file costs its own size plus 16
    // bytes per line, not an allocation per text.
    dynamic_array<char> m_Text;
    dynamic_array<Option> m_Options;
};

// Arguments: "-name" (one or two leading dashes) starts an option; "-name=value" carries its value,
// otherwise a following argument that does not start with '-' is the value. Other arguments and
// null entries are skipped. argv[0] (the program) must not be passed.

// Clears the registry and parses the arguments alone (args may be null when count is 0).
void ParseBootArguments(BootConfig& config, const char* const* args, int count);
void ParseBootArguments(const char* const* args, int count);

// Reads the whole file at path (any size) and replaces the registry's contents with the arguments'
// options followed by the file's, so a value given on the command line is an option's first value
// and wins over the file. Lines: "name=value" (split at the first '=', blanks around both trimmed),
// "name" alone (present, no value); blank lines and lines with an empty name are skipped; a line
// ends at LF, CR or NUL. A line longer than kMaxBootConfigLineBytes is skipped with one warning.
// False when the file cannot be opened or read; the registry is then unchanged.
inline constexpr size_t kMaxBootConfigLineBytes = 64 * 1024;
bool ReadBootConfigFile(BootConfig& config, const char* const* args, int count, const char* path);
bool ReadBootConfigFile(const char* const* args, int count, const char* path);
