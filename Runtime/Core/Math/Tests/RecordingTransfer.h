// Test transfer objects for the Transfer member templates of core types. The writer records every
// call as text ("version 2", "flags 0x200000", "align", "m_Center.x=1"); the reader feeds values
// from a list in field order, so a test can check both the field names/order a type hands to
// serialization and what a read does to the object.
#pragma once
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

template <class T>
struct IsDynamicArray : std::false_type
{
};
template <class T>
struct IsDynamicArray<dynamic_array<T>> : std::true_type
{
};

template <bool kReading>
class RecordingTransferTpl
{
public:
    static constexpr bool IsReading() { return kReading; }

    std::vector<std::string> log;
    std::vector<double> input; // reader: values consumed in field order (array sizes included)
    size_t inputIndex = 0;

    void SetVersion(int version) { log.push_back(m_Prefix + "version " + std::to_string(version)); }
    void AddMetaFlag(unsigned flag)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "flags 0x%x", flag);
        log.push_back(m_Prefix + text);
    }
    void Align() { log.push_back(m_Prefix + "align"); }

    // Meta flags given with a field are logged before it ("m_Mode flags 0x1").
    template <class T>
    void Transfer(T& value, const char* name, unsigned metaFlags = 0)
    {
        if (metaFlags != 0)
        {
            char text[32];
            std::snprintf(text, sizeof(text), " flags 0x%x", metaFlags);
            log.push_back(m_Prefix + name + text);
        }
        if constexpr (std::is_arithmetic_v<T>)
        {
            if constexpr (kReading)
                value = static_cast<T>(Next());
            char text[64];
            std::snprintf(text, sizeof(text), "=%g", static_cast<double>(value));
            log.push_back(m_Prefix + name + text);
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            if constexpr (kReading)
                value.resize(static_cast<size_t>(Next()));
            log.push_back(m_Prefix + name + " size " + std::to_string(value.size()));
            for (auto& element : value)
                Transfer(element, (std::string(name) + ".data").c_str());
        }
        else
        {
            const std::string saved = m_Prefix;
            m_Prefix += std::string(name) + ".";
            value.Transfer(*this);
            m_Prefix = saved;
        }
    }

    // The field names of the log in order, values and sizes stripped (flags/version/align kept).
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const std::string& entry : log)
        {
            const size_t eq = entry.find('=');
            names.push_back(eq == std::string::npos ? entry : entry.substr(0, eq));
        }
        return names;
    }

private:
    double Next() { return inputIndex < input.size() ? input[inputIndex++] : 0.0; }

    std::string m_Prefix;
};

typedef RecordingTransferTpl<false> RecordingWriteTransfer;
typedef RecordingTransferTpl<true> RecordingReadTransfer;
