// Argument blocks and invocations: every engine-to-script call goes through here. The runtime's
// invoke catches whatever the script code throws and hands it back; this layer logs it with the
// context object's instance ID and answers null, so no script exception ever unwinds native frames.
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "kits/aotrun/Aotrun.h"

static_assert(sizeof(ScriptingObjectPtr) == sizeof(void*),
              "object arguments are passed as the pointer itself");

// --- arguments -------------------------------------------------------------------------------------------
bool ManagedArguments::ReportArgumentOverflow()
{
    LOG_ERROR("A script call takes at most %d arguments; the extra argument was dropped", kMaxArguments);
    return false;
}

void ManagedArguments::AddString(const char* utf8)
{
    AddPointer(kArgumentString, ScriptingStringNew(utf8));
}

void ManagedArguments::CopyFrom(const ManagedArguments& other)
{
    m_Count = other.m_Count;
    for (int i = 0; i < m_Count; ++i)
    {
        m_Kinds[i] = other.m_Kinds[i];
        m_Values[i] = other.m_Values[i];
        if (other.m_Arguments[i] == &other.m_Values[i])
            m_Arguments[i] = &m_Values[i];
        else
            m_Arguments[i] = other.m_Arguments[i];
    }
    // A bool slot holds exactly 0 or 1: the runtime reads the byte as the script's boolean.
    for (int i = 0; i < m_Count; ++i)
        if (m_Kinds[i] == kArgumentBool)
            m_Values[i] = (*reinterpret_cast<const UInt8*>(&other.m_Values[i]) == 1) ? 1 : 0;
}

ManagedArguments::ManagedArguments(const ManagedArguments& other)
{
    CopyFrom(other);
}

ManagedArguments& ManagedArguments::operator=(const ManagedArguments& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// --- invocation ------------------------------------------------------------------------------------------
ManagedInvocation::ManagedInvocation(ScriptingObjectPtr object, const char* methodName)
    : m_Method(object != nullptr ? ScriptingFindMethodByName(ScriptingObjectGetClass(object), methodName)
                                 : nullptr),
      m_Object(object), m_ContextInstanceID(0), m_LogException(true)
{
}

ManagedInvocation::ManagedInvocation(ScriptingClassPtr klass, const char* methodName)
    : m_Method(ScriptingFindMethodByName(klass, methodName)), m_Object(nullptr), m_ContextInstanceID(0),
      m_LogException(true)
{
}

ScriptingObjectPtr ManagedInvocation::Invoke(ScriptingExceptionPtr* outException, bool convertArguments)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    if (outException != nullptr)
        *outException = nullptr;
    ENGINE_ASSERT(m_Method != nullptr);
    if (m_Method == nullptr)
        return nullptr;
    const int paramCount = int(aotrun::MethodGetParamCount(m_Method));
    if (convertArguments)
        result = aotrun::InvokeConvert(m_Method, m_Object, reinterpret_cast<aotrun::Object**>(m_Arguments),
                                       paramCount < m_Count ? paramCount : m_Count, &exception);
    else if (m_Count >= paramCount)
        result = aotrun::Invoke(m_Method, m_Object, m_Arguments, &exception);
    else
    {
        // The runtime would read the missing arguments' pointers as values: refuse the call.
        LOG_ERROR("Script method %s takes %d arguments but the call has %d; not called",
                  aotrun::MethodGetName(m_Method), paramCount, m_Count);
    }
    if (outException != nullptr)
        *outException = exception;
    if (exception != nullptr)
    {
        if (m_LogException)
            LogManagedException(exception, m_ContextInstanceID, nullptr, true);
        return nullptr;
    }
    return result;
}

bool ManagedInvocation::InvokeBool(ScriptingExceptionPtr* outException)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = Invoke(&exception);
    if (outException != nullptr)
        *outException = exception;
    return exception == nullptr && result != nullptr &&
           *static_cast<const bool*>(aotrun::ObjectUnbox(result));
}

SInt32 ManagedInvocation::InvokeInt(ScriptingExceptionPtr* outException)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = Invoke(&exception);
    if (outException != nullptr)
        *outException = exception;
    return exception == nullptr && result != nullptr
               ? *static_cast<const SInt32*>(aotrun::ObjectUnbox(result))
               : 0;
}

ScriptingStringPtr ManagedInvocation::InvokeString(ScriptingExceptionPtr* outException)
{
    return static_cast<ScriptingStringPtr>(Invoke(outException));
}

void ManagedInvocation::AdjustArgumentCount()
{
    const int paramCount = m_Method != nullptr ? int(aotrun::MethodGetParamCount(m_Method)) : m_Count;
    if (paramCount < m_Count)
        m_Count = paramCount;
}

ScriptingObjectPtr ManagedInvocation::InvokeChecked(ScriptingExceptionPtr* outException)
{
    if (outException != nullptr)
        *outException = nullptr;
    if (m_Method == nullptr)
    {
        LOG_ERROR("Failed to call function because it was null");
        return nullptr;
    }
    if (int(aotrun::MethodGetParamCount(m_Method)) != m_Count)
        return nullptr;
    return Invoke(outException);
}
