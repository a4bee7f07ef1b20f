// Test support: captures the memory module's messages while alive (memory sits below the log
// system, so its messages come through the memory log hook rather than log records). Records
// from every thread are kept; the previous handler is restored on destruction.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryLog.h"

class ScopedMemoryLogCapture
{
public:
    struct Record
    {
        int mode;
        std::string message;
    };

    ScopedMemoryLogCapture() : m_Previous(SetMemoryLogHandler(&Capture))
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Records().clear();
    }
    ~ScopedMemoryLogCapture() { SetMemoryLogHandler(m_Previous); }

    std::vector<Record> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<Record> taken;
        taken.swap(Records());
        return taken;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Record>& Records()
    {
        static std::vector<Record> records;
        return records;
    }
    static void Capture(int mode, const char* message, const char*, int)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Records().push_back(Record{mode, message});
    }

    MemoryLogHandler m_Previous;
};
