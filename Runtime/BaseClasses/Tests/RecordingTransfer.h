// A tiny transfer object for tests: writing records (name, value) pairs; reading replays the values
// in the same order. Values of arithmetic fields are kept; other fields record their name and
// recurse when they have a Transfer function of their own.
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Platform/PlatformTypes.h"

class RecordingTransfer
{
public:
    explicit RecordingTransfer(UInt32 flags, bool reading = false) : m_Flags(flags), m_Reading(reading) {}

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsRemapPPtrTransfer() const { return false; }
    SInt32 RemapInstanceID(SInt32 id) const { return id; }
    UInt32 GetFlags() const { return m_Flags; }
    void AddMetaFlag(UInt32) {}
    void SetVersion(int) {}
    void Align() {}
    // Replays what a writer recorded.
    void StartReading(const RecordingTransfer& written)
    {
        m_Reading = true;
        m_Values = written.m_Values;
        m_Cursor = 0;
    }

    template <class T>
    void Transfer(T& value, const char* name, UInt32 metaFlags = 0)
    {
        names.push_back(name);
        metas.push_back(metaFlags);
        if constexpr (std::is_arithmetic_v<T>)
        {
            if (m_Reading)
                value = static_cast<T>(m_Values[m_Cursor++]);
            else
                m_Values.push_back(static_cast<double>(value));
        }
        else if constexpr (requires { value.Transfer(*this); })
        {
            value.Transfer(*this);
        }
    }

    std::vector<std::string> names;
    std::vector<UInt32> metas;

private:
    UInt32 m_Flags;
    bool m_Reading;
    std::vector<double> m_Values;
    size_t m_Cursor = 0;
};
