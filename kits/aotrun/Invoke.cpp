// The invoke boundary, script exceptions and internal calls. Invoke is the one place where a
// C++ exception thrown by script code is caught and turned into the exception out-parameter;
// Raise is where a script exception starts, with its stack trace captured from the raise site
// and the script frames this thread is running (a shadow stack kept by Invoke). The runtime's
// own raises (bounds checks, casts, null receivers) have no site of their own in the trace.
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/Internal/GcApi.h"
#include "kits/aotrun/Internal/RuntimeData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace aotrun
{
namespace
{
thread_local detail::ShadowStack t_shadowStack;
std::atomic<UnhandledExceptionFn> s_unhandledHandler{nullptr};

struct Invoke_ShadowFrame
{
    explicit Invoke_ShadowFrame(const Method* method) : stack(t_shadowStack)
    {
        if (stack.depth < detail::ShadowStack::kCapacity)
            stack.frames[stack.depth] = method;
        ++stack.depth;
    }
    ~Invoke_ShadowFrame() { --stack.depth; }
    detail::ShadowStack& stack;
};

void Invoke_AppendTypeName(std::string& out, const TypeRef& type)
{
    char* name = TypeGetName(&type);
    out += name;
    Free(name);
}

// "void Game::Player::Update(int)" -> "Game.Player.Update (int)"
std::string Invoke_FormatFunction(const char* function)
{
    std::string text = function;
    size_t open = text.find('(');
    std::string head = open == std::string::npos ? text : text.substr(0, open);
    std::string params = open == std::string::npos ? "" : text.substr(open + 1, text.rfind(')') - open - 1);
    size_t space = head.rfind(' ');
    std::string name = space == std::string::npos ? head : head.substr(space + 1);
    for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at))
        name.replace(at, 2, ".");
    return name + " (" + params + ")";
}

std::mutex& Invoke_InternalCallMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::unordered_map<std::string, const void*>& Invoke_InternalCalls()
{
    static auto* table = new std::unordered_map<std::string, const void*>();
    return *table;
}

Exception* Invoke_FallbackException(const char* message)
{
    return CreateException(nullptr, "System", "Exception", message);
}

Exception* Invoke_CreateByName(const char* nameSpace, const char* name, const char* message)
{
    Exception* exception = CreateException(nullptr, nameSpace, name, message);
    return exception ? exception : Invoke_FallbackException(message);
}

// raiseSite is null when the runtime raises on behalf of the script frame that called into it:
// that frame, not a line of the runtime, is where the script's author has to look.
[[noreturn]] void Invoke_Raise(Exception* exception, const std::source_location* raiseSite)
{
    if (!exception)
        exception = CreateException(nullptr, "System", "NullReferenceException",
                                    "Object reference not set to an instance of an object.");
    if (!exception->m_StackTrace)
        detail::CaptureStackTrace(exception, raiseSite);
    throw ScriptException(exception);
}
} // namespace

namespace detail
{
ShadowStack& CurrentShadowStack()
{
    return t_shadowStack;
}

void* CheckedReceiver(const Method* method, Object* receiver)
{
    if (method->isStatic)
        return nullptr;
    if (!receiver)
        RaiseNullReference();
    // A receiver of another class would run the method on foreign memory: refuse it.
    Class* klass = receiver->GetClass();
    if (klass != method->klass && !ClassIsSubclassOf(klass, method->klass))
        detail::RaiseByNameFromRuntime("System", "InvalidCastException",
                                       "The receiver is not an instance of the method's class.");
    if (method->klass->Has(kClassValueType))
        return reinterpret_cast<char*>(receiver) + kObjectHeaderSize;
    return receiver;
}

void CaptureStackTrace(Exception* exception, const std::source_location* raiseSite)
{
    std::string trace;
    if (raiseSite)
    {
        trace += "at " + Invoke_FormatFunction(raiseSite->function_name()) + " [0x00000] in " +
                 raiseSite->file_name() + ":" + std::to_string(raiseSite->line()) + "\n";
    }
    const ShadowStack& stack = t_shadowStack;
    for (int i = std::min(stack.depth, ShadowStack::kCapacity) - 1; i >= 0; --i)
    {
        const Method* method = stack.frames[i];
        trace += "at ";
        Invoke_AppendTypeName(trace, method->klass->byValType);
        trace += "." + method->name + " (";
        for (size_t p = 0; p < method->params.size(); ++p)
        {
            if (p)
                trace += ", ";
            Invoke_AppendTypeName(trace, method->params[p]);
        }
        trace += ") [0x00000] in <filename unknown>:0\n";
    }
    exception->m_StackTrace = StringNew(trace.c_str());
}

Exception* ExceptionFromCurrent() noexcept
{
    try
    {
        try
        {
            throw;
        }
        catch (const ScriptException& e)
        {
            return e.Get();
        }
        catch (const std::bad_alloc&)
        {
            return CreateException(nullptr, "System", "OutOfMemoryException", "Out of memory.");
        }
        catch (const std::exception& e)
        {
            return Invoke_FallbackException(e.what());
        }
        catch (...)
        {
            return Invoke_FallbackException("A native exception of unknown type was thrown.");
        }
    }
    catch (...)
    {
        return nullptr; // creating the exception itself failed (out of memory)
    }
}
} // namespace detail

ScriptException::ScriptException(Exception* exception)
{
    m_Root = static_cast<Exception**>(GC_MALLOC_UNCOLLECTABLE(sizeof(Exception*)));
    if (!m_Root)
        std::abort(); // no memory even for one root cell: nothing sensible is left to do
    *m_Root = exception;
}

ScriptException::ScriptException(const ScriptException& other) : ScriptException(other.Get()) {}

ScriptException::~ScriptException()
{
    GC_FREE(m_Root);
}

[[noreturn]] void Raise(Exception* exception, std::source_location where)
{
    Invoke_Raise(exception, &where);
}

Object* Invoke(const Method* method, Object* receiver, void** args, Exception** outException)
{
    Exception* ignored = nullptr;
    Exception** out = outException ? outException : &ignored;
    *out = nullptr;
    Invoke_ShadowFrame frame(method);
    try
    {
        if (!method->invoker)
            detail::RaiseByNameFromRuntime(
                "System", "MissingMethodException",
                ("Cannot invoke generic method definition " + method->name).c_str());
        return method->invoker(detail::CheckedReceiver(method, receiver), args);
    }
    catch (...)
    {
        *out = detail::ExceptionFromCurrent();
    }
    return nullptr;
}

Object* InvokeConvert(const Method* method, Object* receiver, Object** args, int32_t argCount,
                      Exception** outException)
{
    *outException = nullptr;
    void* converted[16];
    if (argCount < 0 || argCount > 16 || size_t(argCount) != method->params.size())
    {
        try
        {
            detail::RaiseByNameFromRuntime("System", "ArgumentException", "Parameter count mismatch.");
        }
        catch (...)
        {
            *outException = detail::ExceptionFromCurrent();
        }
        return nullptr;
    }
    for (int32_t i = 0; i < argCount; ++i)
    {
        const TypeRef& param = method->params[i];
        bool isValue = param.klass->Has(kClassValueType);
        if (param.byRef)
            converted[i] = isValue && args[i] ? ObjectUnbox(args[i]) : static_cast<void*>(&args[i]);
        else if (isValue)
        {
            if (!args[i] || args[i]->GetClass() != param.klass)
            {
                try
                {
                    detail::RaiseByNameFromRuntime("System", "ArgumentException",
                                                   "Object type cannot be converted to target type.");
                }
                catch (...)
                {
                    *outException = detail::ExceptionFromCurrent();
                }
                return nullptr;
            }
            converted[i] = ObjectUnbox(args[i]);
        }
        else
            converted[i] = args[i];
    }
    return Invoke(method, receiver, converted, outException);
}

Exception* CreateException(const char* imageName, const char* nameSpace, const char* name,
                           const char* message)
{
    Image* image = imageName ? DomainOpenAssembly(GetDomain(), imageName) : GetCorlib();
    Class* klass = ClassFromName(image, nameSpace, name);
    if (!klass || !ClassIsSubclassOf(klass, Exception::StaticClass()))
        return nullptr;
    Exception* exception = static_cast<Exception*>(ObjectNew(klass));
    if (exception && message)
    {
        constexpr size_t kMaxMessageBytes = 5119;
        exception->m_Message = StringNewLen(message, std::min(std::strlen(message), kMaxMessageBytes));
    }
    return exception;
}

Exception* CreateArgumentNullException(const char* paramName)
{
    auto* exception = static_cast<ArgumentException*>(
        CreateException(nullptr, "System", "ArgumentNullException", "Value cannot be null."));
    if (exception)
        exception->m_ParamName = StringNew(paramName);
    return exception;
}

[[noreturn]] void RaiseByName(const char* nameSpace, const char* name, const char* message,
                              std::source_location where)
{
    Invoke_Raise(Invoke_CreateByName(nameSpace, name, message), &where);
}

namespace detail
{
[[noreturn]] void RaiseFromRuntime(Exception* exception)
{
    Invoke_Raise(exception, nullptr);
}

[[noreturn]] void RaiseByNameFromRuntime(const char* nameSpace, const char* name, const char* message)
{
    Invoke_Raise(Invoke_CreateByName(nameSpace, name, message), nullptr);
}
} // namespace detail

String* ExceptionGetMessage(Exception* exception)
{
    if (!exception)
        return nullptr;
    try
    {
        return exception->get_Message();
    }
    catch (...)
    {
        return exception->m_Message; // an overridden Message that raises: fall back to the field
    }
}

uint32_t CurrentFrameCount()
{
    const detail::ShadowStack& stack = t_shadowStack;
    return uint32_t(std::clamp(stack.depth, 0, detail::ShadowStack::kCapacity));
}

const Method* CurrentFrameMethod(uint32_t innermostFirstIndex)
{
    const uint32_t count = CurrentFrameCount();
    return innermostFirstIndex < count ? t_shadowStack.frames[count - 1 - innermostFirstIndex] : nullptr;
}

String* ExceptionGetStackTrace(const Exception* exception)
{
    return exception ? exception->m_StackTrace : nullptr;
}

void SetUnhandledExceptionHandler(UnhandledExceptionFn handler)
{
    s_unhandledHandler.store(handler);
}

void ReportUnhandledException(Exception* exception)
{
    if (UnhandledExceptionFn handler = s_unhandledHandler.load())
    {
        handler(exception);
        return;
    }
    if (!exception)
        return;
    std::string className = ClassGetName(exception->GetClass());
    std::fprintf(stderr, "Unhandled Exception: %s: %s\n%s", className.c_str(),
                 StringToUtf8(ExceptionGetMessage(exception)).c_str(),
                 StringToUtf8(exception->m_StackTrace).c_str());
}

// --- internal calls ---------------------------------------------------------------------------------------
void RegisterInternalCall(const char* name, const void* function)
{
    std::lock_guard<std::mutex> lock(Invoke_InternalCallMutex());
    Invoke_InternalCalls()[name] = function;
}

const void* ResolveInternalCall(const char* signature)
{
    if (!signature)
        return nullptr;
    std::lock_guard<std::mutex> lock(Invoke_InternalCallMutex());
    auto& table = Invoke_InternalCalls();
    auto it = table.find(signature);
    if (it != table.end())
        return it->second;
    if (const char* open = std::strchr(signature, '('))
    {
        it = table.find(std::string(signature, size_t(open - signature)));
        if (it != table.end())
            return it->second;
    }
    return nullptr;
}

const void* ResolveInternalCallOrRaise(const char* signature)
{
    if (const void* function = ResolveInternalCall(signature))
        return function;
    detail::RaiseByNameFromRuntime("System", "MissingMethodException", signature);
}
} // namespace aotrun
