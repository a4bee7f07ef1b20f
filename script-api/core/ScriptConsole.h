// Script console output, stack-trace texts and the unhandled-exception hook.
// - TextWriter and Console: the small part of the class library's text output that script code
//   uses (character, string and buffer writes, line writes as text then the new-line characters).
// - KovraLogWriter: the console's output writer once installed; every write goes to the engine's
//   plain console print unchanged.
// - StackTraceUtility: the texts of the engine's log records for script stack traces and
//   exceptions. An exception chain yields the innermost message and a trace that lists the
//   innermost frames first, each outer exception introduced by "Rethrown as " and its own message.
// - UnhandledExceptionHandler: logs an unhandled exception and each inner one, outermost first,
//   then hands type name, message and trace to the engine's crash path.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class TextWriter : public aotrun::Object
{
    AOTRUN_CLASS(TextWriter, aotrun::Object)
    aotrun::String* m_NewLine = nullptr; // null: "\n"

    virtual void WriteChar(char16_t value);
    virtual void WriteString(aotrun::String* value);
    // count characters of the buffer from index; invalid ranges raise the argument exceptions.
    virtual void WriteBuffer(aotrun::Array<char16_t>* buffer, int32_t index, int32_t count);
    void WriteLine(aotrun::String* value);
    aotrun::String* get_NewLine();
};

class Console : public aotrun::Object
{
    AOTRUN_CLASS(Console, aotrun::Object)
    static TextWriter* s_Out;
    static TextWriter* get_Out() { return s_Out; }
    static void SetOut(TextWriter* writer); // null raises ArgumentNullException
    static void Write(aotrun::String* value);
    static void WriteLine(aotrun::String* value);
};

class KovraLogWriter : public TextWriter
{
    AOTRUN_CLASS(KovraLogWriter, TextWriter)
    static void Init();
    aotrun::String* get_Encoding();
    void WriteChar(char16_t value) override;
    void WriteString(aotrun::String* value) override;
    void WriteBuffer(aotrun::Array<char16_t>* buffer, int32_t index, int32_t count) override;
    static void WriteStringToKovraLog(aotrun::String* value);
    static void WriteStringToKovraLogImpl(aotrun::String* value);
};

// One frame of a script stack trace, as the formatter reads it.
class StackFrame : public aotrun::Object
{
    AOTRUN_CLASS(StackFrame, aotrun::Object)
    aotrun::String* m_Namespace = nullptr;
    aotrun::String* m_ClassName = nullptr; // null: the frame has no declaring class
    aotrun::String* m_MethodName = nullptr; // null: the frame has no method
    aotrun::Array<aotrun::String*>* m_ParameterTypes = nullptr;
    aotrun::String* m_FileName = nullptr;
    int32_t m_Line = 0;
};

class StackTrace : public aotrun::Object
{
    AOTRUN_CLASS(StackTrace, aotrun::Object)
    aotrun::Array<StackFrame*>* m_Frames = nullptr;
    // The script frames this thread is running, innermost first, without the trace utility's own.
    static StackTrace* Current();
    int32_t get_FrameCount() { return m_Frames ? int32_t(m_Frames->Length()) : 0; }
    StackFrame* GetFrame(int32_t index);
};

class StackTraceUtility : public aotrun::Object
{
    AOTRUN_CLASS(StackTraceUtility, aotrun::Object)
    static aotrun::String* s_ProjectFolder;
    static void StaticCtor();

    static void SetProjectFolder(aotrun::String* folder);
    static aotrun::String* ExtractStackTrace();
    static aotrun::String* ExtractFormattedStackTrace(StackTrace* stackTrace);
    static void ExtractStringFromExceptionInternal(aotrun::Object* exceptionObject,
                                                   aotrun::Out<aotrun::String*> message,
                                                   aotrun::Out<aotrun::String*> stackTrace);
};

class UnhandledExceptionHandler : public aotrun::Object
{
    AOTRUN_CLASS(UnhandledExceptionHandler, aotrun::Object)
    static void RegisterUECatcher();
    static void HandleUnhandledException(aotrun::Object* sender, aotrun::Object* exceptionObject);
    static void iOSNativeUnhandledExceptionHandler(aotrun::String* managedExceptionType,
                                                   aotrun::String* managedExceptionMessage,
                                                   aotrun::String* managedExceptionStack);
};
} // namespace kovraengine
