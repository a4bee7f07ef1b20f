// Test support: while a ScopedLogCapture lives, records are captured instead of printed, so a test
// can check both an error result and the message that came with it. Captures nest (the innermost
// one receives); they see records from every thread.
#pragma once
#include <string>
#include <vector>

#include "Runtime/Core/Logging/Log.h"

struct CapturedLogRecord
{
    std::string message;
    int mode = 0;
    SInt32 instanceID = 0;
};

class ScopedLogCapture
{
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<CapturedLogRecord> Records() const;
    size_t Count() const;
    // True when some captured message contains the text.
    bool Contains(const char* text) const;
    void Clear();

    // Called by LogMessage; true when a capture took the record.
    static bool Offer(const LogRecord& record);

private:
    struct State;
    State* m_State;
    ScopedLogCapture* m_Previous;
};
