// The engine callback record and the bridge from LogMessage's forwarding to its log-message list.
#include "Runtime/Core/Callbacks/EngineCallbacks.h"

#include <mutex>
#include <new>

namespace
{
// Recursive: a log-message callback that logs re-enters Invoke on the same thread (LogMessage caps
// that nesting at two levels).
std::recursive_mutex& EngineCallbacks_LogMutex()
{
    static std::recursive_mutex* s_mutex = new std::recursive_mutex();
    return *s_mutex;
}

void EngineCallbacks_ForwardLog(const LogRecord& record, LogType type)
{
    GetEngineCallbacks().logMessage.Invoke(record, type);
}

EngineCallbacks* EngineCallbacks_Create()
{
    EngineCallbacks_LogMutex();
    // Never destroyed: code running in static destructors may still log and unregister.
    alignas(EngineCallbacks) static unsigned char s_storage[sizeof(EngineCallbacks)];
    EngineCallbacks* callbacks = new (s_storage) EngineCallbacks();
    SetLogForwardHandler(&EngineCallbacks_ForwardLog);
    return callbacks;
}
} // namespace

EngineCallbacks& GetEngineCallbacks()
{
    static EngineCallbacks* s_callbacks = EngineCallbacks_Create();
    return *s_callbacks;
}

bool LogMessageCallbackArray::Register(ArrayType::FunctionType function)
{
    std::lock_guard<std::recursive_mutex> lock(EngineCallbacks_LogMutex());
    return m_Array.Register(function);
}

bool LogMessageCallbackArray::Register(ArrayType::FunctionTypeWithUserData function, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(EngineCallbacks_LogMutex());
    return m_Array.Register(function, userData);
}

bool LogMessageCallbackArray::Unregister(ArrayType::FunctionType function)
{
    std::lock_guard<std::recursive_mutex> lock(EngineCallbacks_LogMutex());
    return m_Array.Unregister(function);
}

bool LogMessageCallbackArray::Unregister(ArrayType::FunctionTypeWithUserData function, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(EngineCallbacks_LogMutex());
    return m_Array.Unregister(function, userData);
}

bool LogMessageCallbackArray::IsRegistered(ArrayType::FunctionType function)
{
    std::lock_guard<std::recursive_mutex> lock(EngineCallbacks_LogMutex());
    return m_Array.IsRegistered(function);
}

void LogMessageCallbackArray::Invoke(const LogRecord& record, LogType type)
{
    std::lock_guard<std::recursive_mutex> lock(EngineCallbacks_LogMutex());
    m_Array.Invoke(record, type);
}
