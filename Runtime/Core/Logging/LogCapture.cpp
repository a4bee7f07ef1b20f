#include "Runtime/Core/Logging/LogCapture.h"

#include <cstring>
#include <mutex>

namespace
{
std::mutex s_captureMutex;
ScopedLogCapture* s_topCapture = nullptr;
} // namespace

struct ScopedLogCapture::State
{
    mutable std::mutex mutex;
    std::vector<CapturedLogRecord> records;
};

ScopedLogCapture::ScopedLogCapture() : m_State(new State)
{
    std::lock_guard<std::mutex> lock(s_captureMutex);
    m_Previous = s_topCapture;
    s_topCapture = this;
}

ScopedLogCapture::~ScopedLogCapture()
{
    {
        std::lock_guard<std::mutex> lock(s_captureMutex);
        s_topCapture = m_Previous;
    }
    delete m_State;
}

bool ScopedLogCapture::Offer(const LogRecord& record)
{
    std::lock_guard<std::mutex> lock(s_captureMutex);
    if (s_topCapture == nullptr)
        return false;
    std::lock_guard<std::mutex> stateLock(s_topCapture->m_State->mutex);
    s_topCapture->m_State->records.push_back(
        {record.message ? record.message : "", record.mode, record.instanceID});
    return true;
}

std::vector<CapturedLogRecord> ScopedLogCapture::Records() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->records;
}

size_t ScopedLogCapture::Count() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->records.size();
}

bool ScopedLogCapture::Contains(const char* text) const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    for (const CapturedLogRecord& r : m_State->records)
        if (std::strstr(r.message.c_str(), text) != nullptr)
            return true;
    return false;
}

void ScopedLogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->records.clear();
}
