#include "script-api/core/ScriptConsole.h"

#include <string>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Logging.h"

namespace kovraengine
{
namespace
{
// The fixed texts of the stack-trace formatter.
const char16_t kConsole_NamespaceSeparator[] = u".";
const char16_t kConsole_MethodSeparator[] = u":";
const char16_t kConsole_ParameterSeparator[] = u", ";
const char16_t kConsole_LocationOpening[] = u" (at ";
const char16_t kConsole_LineSeparator[] = u"\n";
const char16_t kConsole_MessageSeparator[] = u": ";
const char16_t kConsole_RethrowPrefix[] = u"Rethrown as ";

// Frames of the script logging code itself carry no location: the reader wants the line that
// called Debug.Log, not the logger's own.
struct Console_ExcludedFrame
{
    const char* nameSpace;
    const char* className;
    const char* methodName; // null: every method of the class
};
const Console_ExcludedFrame kConsole_ExcludedFrames[] = {
    {"KovraEngine", "Debug", nullptr},
    {"KovraEngine", "Logger", nullptr},
    {"KovraEngine", "DebugLogHandler", nullptr},
    {"KovraEngine.Assertions", "Assert", nullptr},
    {"KovraEngine", "ScriptBehaviour", "print"},
};

void Console_Append(std::u16string& out, aotrun::String* text)
{
    if (text)
        out.append(aotrun::StringGetChars(text), size_t(aotrun::StringGetLength(text)));
}

bool Console_Equals(aotrun::String* text, const char* ascii)
{
    const std::string utf8 = aotrun::StringToUtf8(text);
    return text != nullptr && utf8 == ascii;
}

bool Console_StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool Console_IsBlank(aotrun::String* text)
{
    if (text == nullptr)
        return true;
    const char16_t* chars = aotrun::StringGetChars(text);
    for (int32_t i = 0, n = aotrun::StringGetLength(text); i < n; ++i)
        if (chars[i] != u' ' && chars[i] != u'\t' && chars[i] != u'\n' && chars[i] != u'\r' && chars[i] != 0xA0 &&
            chars[i] != u'\v' && chars[i] != u'\f')
            return false;
    return true;
}

bool Console_IsExcluded(const StackFrame* frame)
{
    for (const Console_ExcludedFrame& rule : kConsole_ExcludedFrames)
    {
        if (!Console_Equals(frame->m_ClassName, rule.className))
            continue;
        const std::string nameSpace = aotrun::StringToUtf8(frame->m_Namespace);
        if (nameSpace != rule.nameSpace)
            continue;
        if (rule.methodName == nullptr || Console_Equals(frame->m_MethodName, rule.methodName))
            return true;
    }
    return false;
}

aotrun::String* Console_ToString(const std::u16string& text)
{
    return aotrun::StringNewUtf16(text.data(), int32_t(text.size()));
}

aotrun::String* Console_ClassName(aotrun::Object* object)
{
    char* name = aotrun::TypeGetName(aotrun::ClassGetType(aotrun::ObjectGetClass(object)));
    aotrun::String* text = aotrun::StringNew(name);
    aotrun::Free(name);
    return text;
}

void Console_HandlerThunk(aotrun::Exception* exception)
{
    UnhandledExceptionHandler::HandleUnhandledException(nullptr, exception);
}
} // namespace

// --- TextWriter and Console ----------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(TextWriter, "mscorlib.dll", "System.IO", "TextWriter")
void TextWriter::Describe(aotrun::ClassBuilder<TextWriter>& builder)
{
    builder.Field("CoreNewLine", &TextWriter::m_NewLine, aotrun::kFieldPrivate);
    builder.Method<&TextWriter::WriteChar>("Write");
    builder.Method<&TextWriter::WriteString>("Write");
    builder.Method<&TextWriter::WriteBuffer>("Write");
    builder.Method<&TextWriter::WriteLine>("WriteLine");
    builder.Method<&TextWriter::get_NewLine>("get_NewLine");
}

void TextWriter::WriteChar(char16_t) {}

void TextWriter::WriteString(aotrun::String* value)
{
    if (value == nullptr)
        return;
    const char16_t* chars = aotrun::StringGetChars(value);
    for (int32_t i = 0, n = aotrun::StringGetLength(value); i < n; ++i)
        WriteChar(chars[i]);
}

void TextWriter::WriteBuffer(aotrun::Array<char16_t>* buffer, int32_t index, int32_t count)
{
    if (buffer == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("buffer"));
    if (index < 0)
        aotrun::Raise(aotrun::New<aotrun::ArgumentOutOfRangeException>(aotrun::Str("Non-negative number required."),
                                                                        aotrun::Str("index")));
    if (count < 0)
        aotrun::Raise(aotrun::New<aotrun::ArgumentOutOfRangeException>(aotrun::Str("Non-negative number required."),
                                                                        aotrun::Str("count")));
    if (int64_t(buffer->Length()) - index < count)
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
            aotrun::Str("Offset and length were out of bounds for the array.")));
    for (int32_t i = 0; i < count; ++i)
        WriteChar(buffer->Data()[index + i]);
}

void TextWriter::WriteLine(aotrun::String* value)
{
    WriteString(value);
    WriteString(get_NewLine());
}

aotrun::String* TextWriter::get_NewLine()
{
    return m_NewLine ? m_NewLine : aotrun::Str("\n");
}

TextWriter* Console::s_Out = nullptr;

AOTRUN_REGISTER_CLASS(Console, "mscorlib.dll", "System", "Console")
void Console::Describe(aotrun::ClassBuilder<Console>& builder)
{
    builder.StaticField("stdout", &Console::s_Out, aotrun::kFieldPrivate);
    builder.Method<&Console::get_Out>("get_Out");
    builder.Method<&Console::SetOut>("SetOut");
    builder.Method<&Console::Write>("Write");
    builder.Method<&Console::WriteLine>("WriteLine");
}

void Console::SetOut(TextWriter* writer)
{
    if (writer == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("newOut"));
    s_Out = writer;
}

void Console::Write(aotrun::String* value)
{
    if (s_Out)
        s_Out->WriteString(value);
}

void Console::WriteLine(aotrun::String* value)
{
    if (s_Out)
        s_Out->WriteLine(value);
}

// --- KovraLogWriter --------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(KovraLogWriter, kCoreModuleAssembly, "KovraEngine", "KovraLogWriter")
void KovraLogWriter::Describe(aotrun::ClassBuilder<KovraLogWriter>& builder)
{
    builder.Method<&KovraLogWriter::WriteStringToKovraLogImpl>("WriteStringToKovraLogImpl");
    builder.Method<&KovraLogWriter::Init>("Init");
    builder.Method<&KovraLogWriter::get_Encoding>("get_Encoding");
    builder.Method<&KovraLogWriter::WriteChar>("Write");
    builder.Method<&KovraLogWriter::WriteString>("Write");
    builder.Method<&KovraLogWriter::WriteBuffer>("Write");
    builder.Method<&KovraLogWriter::WriteStringToKovraLog>("WriteStringToKovraLog");
}

void KovraLogWriter::Init()
{
    Console::SetOut(aotrun::New<KovraLogWriter>());
}

aotrun::String* KovraLogWriter::get_Encoding()
{
    // The class library has no encoding objects: the writer's encoding is named.
    return aotrun::Str("utf-8");
}

void KovraLogWriter::WriteChar(char16_t value)
{
    WriteStringToKovraLogImpl(aotrun::StringNewUtf16(&value, 1));
}

void KovraLogWriter::WriteString(aotrun::String* value)
{
    if (value != nullptr)
        WriteStringToKovraLogImpl(value);
}

void KovraLogWriter::WriteBuffer(aotrun::Array<char16_t>* buffer, int32_t index, int32_t count)
{
    if (buffer == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("value"));
    if (index < 0 || count < 0)
        aotrun::Raise(aotrun::New<aotrun::ArgumentOutOfRangeException>(
            aotrun::Str("Index and count must be non-negative."), aotrun::Str(index < 0 ? "startIndex" : "length")));
    if (int64_t(buffer->Length()) - index < count)
        aotrun::Raise(aotrun::New<aotrun::ArgumentOutOfRangeException>(
            aotrun::Str("Index and length must refer to a location within the string."), aotrun::Str("length")));
    WriteStringToKovraLogImpl(aotrun::StringNewUtf16(buffer->Data() + index, count));
}

void KovraLogWriter::WriteStringToKovraLog(aotrun::String* value)
{
    if (value != nullptr)
        WriteStringToKovraLogImpl(value);
}

void KovraLogWriter::WriteStringToKovraLogImpl(aotrun::String* value)
{
    KOVRA_ICALL(void (*)(aotrun::String*), "KovraEngine.KovraLogWriter::WriteStringToKovraLogImpl(System.String)")(
        value);
}

// --- StackFrame, StackTrace --------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(StackFrame, "mscorlib.dll", "System.Diagnostics", "StackFrame")
void StackFrame::Describe(aotrun::ClassBuilder<StackFrame>& builder)
{
    builder.Field("namespaceName", &StackFrame::m_Namespace, aotrun::kFieldPrivate);
    builder.Field("className", &StackFrame::m_ClassName, aotrun::kFieldPrivate);
    builder.Field("methodName", &StackFrame::m_MethodName, aotrun::kFieldPrivate);
    builder.Field("parameterTypes", &StackFrame::m_ParameterTypes, aotrun::kFieldPrivate);
    builder.Field("fileName", &StackFrame::m_FileName, aotrun::kFieldPrivate);
    builder.Field("lineNumber", &StackFrame::m_Line, aotrun::kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(StackTrace, "mscorlib.dll", "System.Diagnostics", "StackTrace")
void StackTrace::Describe(aotrun::ClassBuilder<StackTrace>& builder)
{
    builder.Field("frames", &StackTrace::m_Frames, aotrun::kFieldPrivate);
    builder.Method<&StackTrace::get_FrameCount>("get_FrameCount");
    builder.Method<&StackTrace::GetFrame>("GetFrame");
}

StackTrace* StackTrace::Current()
{
    // The extracting methods' own frames are skipped: the trace starts at the one that asked.
    // Frames carry no file: script code is compiled ahead of time without line records.
    uint32_t first = 0;
    const uint32_t count = aotrun::CurrentFrameCount();
    while (first < count && aotrun::MethodGetClass(aotrun::CurrentFrameMethod(first)) == StackTraceUtility::StaticClass())
        ++first;
    auto* trace = aotrun::New<StackTrace>();
    trace->m_Frames = aotrun::Array<StackFrame*>::New(count - first);
    for (uint32_t i = first; i < count; ++i)
    {
        const aotrun::Method* method = aotrun::CurrentFrameMethod(i);
        aotrun::Class* klass = aotrun::MethodGetClass(method);
        auto* frame = aotrun::New<StackFrame>();
        frame->m_Namespace = aotrun::StringNew(aotrun::ClassGetNamespace(klass));
        frame->m_ClassName = aotrun::StringNew(aotrun::ClassGetName(klass));
        frame->m_MethodName = aotrun::StringNew(aotrun::MethodGetName(method));
        const uint32_t parameterCount = aotrun::MethodGetParamCount(method);
        frame->m_ParameterTypes = aotrun::Array<aotrun::String*>::New(parameterCount);
        for (uint32_t p = 0; p < parameterCount; ++p)
        {
            char* typeName = aotrun::TypeGetName(aotrun::MethodGetParam(method, p));
            (*frame->m_ParameterTypes)[p] = aotrun::StringNew(typeName);
            aotrun::Free(typeName);
        }
        (*trace->m_Frames)[i - first] = frame;
    }
    return trace;
}

StackFrame* StackTrace::GetFrame(int32_t index)
{
    if (m_Frames == nullptr || index < 0 || index >= int32_t(m_Frames->Length()))
        return nullptr;
    return (*m_Frames)[index];
}

// --- StackTraceUtility ------------------------------------------------------------------------------
aotrun::String* StackTraceUtility::s_ProjectFolder = nullptr;

AOTRUN_REGISTER_CLASS(StackTraceUtility, kCoreModuleAssembly, "KovraEngine", "StackTraceUtility")
void StackTraceUtility::Describe(aotrun::ClassBuilder<StackTraceUtility>& builder)
{
    builder.StaticConstructor(&StackTraceUtility::StaticCtor);
    builder.StaticField("projectFolder", &StackTraceUtility::s_ProjectFolder, aotrun::kFieldPrivate);
    builder.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
    builder.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    builder.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    builder.Method<&StackTraceUtility::ExtractFormattedStackTrace>("ExtractFormattedStackTrace");
}

void StackTraceUtility::StaticCtor()
{
    s_ProjectFolder = aotrun::Str("");
}

void StackTraceUtility::SetProjectFolder(aotrun::String* folder)
{
    aotrun::EnsureClassConstructed<StackTraceUtility>();
    if (folder == nullptr || aotrun::StringGetLength(folder) == 0)
    {
        s_ProjectFolder = folder;
        return;
    }
    std::u16string text(aotrun::StringGetChars(folder), size_t(aotrun::StringGetLength(folder)));
    for (char16_t& c : text)
        if (c == u'\\')
            c = u'/';
    s_ProjectFolder = Console_ToString(text);
}

aotrun::String* StackTraceUtility::ExtractStackTrace()
{
    return ExtractFormattedStackTrace(StackTrace::Current());
}

aotrun::String* StackTraceUtility::ExtractFormattedStackTrace(StackTrace* stackTrace)
{
    aotrun::EnsureClassConstructed<StackTraceUtility>();
    if (stackTrace == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException",
                            "Object reference not set to an instance of an object.");
    std::u16string out;
    out.reserve(255);
    std::u16string folder;
    Console_Append(folder, s_ProjectFolder);
    for (int32_t i = 0, count = stackTrace->get_FrameCount(); i < count; ++i)
    {
        StackFrame* frame = stackTrace->GetFrame(i);
        if (frame == nullptr || frame->m_MethodName == nullptr || frame->m_ClassName == nullptr)
            continue;
        if (!Console_IsBlank(frame->m_Namespace) && aotrun::StringGetLength(frame->m_Namespace) > 0)
        {
            Console_Append(out, frame->m_Namespace);
            out += kConsole_NamespaceSeparator;
        }
        Console_Append(out, frame->m_ClassName);
        out += kConsole_MethodSeparator;
        Console_Append(out, frame->m_MethodName);
        out += u'(';
        if (frame->m_ParameterTypes)
            for (uint32_t p = 0; p < frame->m_ParameterTypes->Length(); ++p)
            {
                if (p)
                    out += kConsole_ParameterSeparator;
                Console_Append(out, (*frame->m_ParameterTypes)[p]);
            }
        out += u')';
        if (frame->m_FileName != nullptr && aotrun::StringGetLength(frame->m_FileName) > 0 &&
            !Console_IsExcluded(frame))
        {
            out += kConsole_LocationOpening;
            std::u16string file;
            Console_Append(file, frame->m_FileName);
            if (!folder.empty() && Console_StartsWith(file, folder))
                file.erase(0, folder.size());
            out += file;
            out += kConsole_MethodSeparator;
            const std::string line = std::to_string(frame->m_Line);
            out.append(line.begin(), line.end());
            out += u')';
        }
        out += kConsole_LineSeparator;
    }
    return Console_ToString(out);
}

void StackTraceUtility::ExtractStringFromExceptionInternal(aotrun::Object* exceptionObject,
                                                           aotrun::Out<aotrun::String*> message,
                                                           aotrun::Out<aotrun::String*> stackTrace)
{
    if (exceptionObject == nullptr)
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
            aotrun::Str("ExtractStringFromExceptionInternal called with null exception")));
    aotrun::Exception* exception = aotrun::TryCast<aotrun::Exception>(exceptionObject);
    if (exception == nullptr)
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
            aotrun::Str("ExtractStringFromExceptionInternal called with an exception that was not of type Exception")));

    std::u16string builder;
    builder.reserve(exception->m_StackTrace ? size_t(aotrun::StringGetLength(exception->m_StackTrace)) * 2 : 512);
    std::u16string messageText;
    std::u16string traceText;
    for (aotrun::Exception* current = exception; current != nullptr; current = current->m_InnerException)
    {
        std::u16string own;
        Console_Append(own, current->m_StackTrace);
        if (!traceText.empty())
        {
            own += kConsole_LineSeparator;
            own += traceText;
        }
        traceText = own;

        std::u16string text;
        Console_Append(text, Console_ClassName(current));
        aotrun::String* currentMessage = current->get_Message();
        if (!Console_IsBlank(currentMessage))
        {
            text += kConsole_MessageSeparator;
            Console_Append(text, currentMessage);
        }
        messageText = text;
        if (current->m_InnerException != nullptr)
            traceText = kConsole_RethrowPrefix + text + kConsole_LineSeparator + traceText;
    }
    builder += traceText;
    builder += kConsole_LineSeparator;
    Console_Append(builder, ExtractFormattedStackTrace(StackTrace::Current()));
    message = Console_ToString(messageText);
    stackTrace = Console_ToString(builder);
}

// --- UnhandledExceptionHandler -------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(UnhandledExceptionHandler, kCoreModuleAssembly, "KovraEngine", "UnhandledExceptionHandler")
void UnhandledExceptionHandler::Describe(aotrun::ClassBuilder<UnhandledExceptionHandler>& builder)
{
    builder.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
    builder.Method<&UnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException");
    builder.Method<&UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler>(
        "iOSNativeUnhandledExceptionHandler");
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // The runtime's unhandled-exception event is one function slot: installing twice is harmless.
    aotrun::SetUnhandledExceptionHandler(&Console_HandlerThunk);
}

void UnhandledExceptionHandler::HandleUnhandledException(aotrun::Object*, aotrun::Object* exceptionObject)
{
    aotrun::Exception* exception = aotrun::TryCast<aotrun::Exception>(exceptionObject);
    if (exception == nullptr)
    {
        iOSNativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    for (aotrun::Exception* current = exception; current != nullptr; current = current->m_InnerException)
        Debug::LogException(current);
    iOSNativeUnhandledExceptionHandler(Console_ClassName(exception), exception->get_Message(),
                                       exception->m_StackTrace);
}

void UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler(aotrun::String* managedExceptionType,
                                                                   aotrun::String* managedExceptionMessage,
                                                                   aotrun::String* managedExceptionStack)
{
    KOVRA_ICALL(void (*)(aotrun::String*, aotrun::String*, aotrun::String*), "KovraEngine.UnhandledExceptionHandler::"
                                                  "iOSNativeUnhandledExceptionHandler(System.String,System.String,"
                                                  "System.String)")(managedExceptionType, managedExceptionMessage,
                                                                    managedExceptionStack);
}
} // namespace kovraengine
