// The exception classes of the class library that script code raises and the bridge creates by
// name, plus the engine's own KovraException ("KovraEngine.CoreModule.dll"). Raise one with
// aotrun::Raise(aotrun::New<ArgumentException>(aotrun::Str("text"))).
#pragma once

#include "kits/aotrun/Aotrun.h"

namespace aotrun
{
#define AOTRUN_DETAIL_EXCEPTION(Type, Base)                                                                  \
    class Type : public Base                                                                                 \
    {                                                                                                        \
        AOTRUN_CLASS(Type, Base)                                                                             \
        using Base::Base;                                                                                    \
    };

AOTRUN_DETAIL_EXCEPTION(SystemException, Exception)
AOTRUN_DETAIL_EXCEPTION(NullReferenceException, SystemException)
AOTRUN_DETAIL_EXCEPTION(InvalidOperationException, SystemException)
AOTRUN_DETAIL_EXCEPTION(IndexOutOfRangeException, SystemException)
AOTRUN_DETAIL_EXCEPTION(InvalidCastException, SystemException)
AOTRUN_DETAIL_EXCEPTION(ArrayTypeMismatchException, SystemException)
AOTRUN_DETAIL_EXCEPTION(NotSupportedException, SystemException)
AOTRUN_DETAIL_EXCEPTION(NotImplementedException, SystemException)
AOTRUN_DETAIL_EXCEPTION(OutOfMemoryException, SystemException)
AOTRUN_DETAIL_EXCEPTION(ArithmeticException, SystemException)
AOTRUN_DETAIL_EXCEPTION(OverflowException, ArithmeticException)
AOTRUN_DETAIL_EXCEPTION(FormatException, SystemException)
AOTRUN_DETAIL_EXCEPTION(KeyNotFoundException, SystemException)
AOTRUN_DETAIL_EXCEPTION(SynchronizationLockException, SystemException)
AOTRUN_DETAIL_EXCEPTION(TypeInitializationException, SystemException)
AOTRUN_DETAIL_EXCEPTION(MemberAccessException, SystemException)
AOTRUN_DETAIL_EXCEPTION(MissingMemberException, MemberAccessException)
AOTRUN_DETAIL_EXCEPTION(MissingMethodException, MissingMemberException)
AOTRUN_DETAIL_EXCEPTION(ObjectDisposedException, InvalidOperationException)

class ArgumentException : public SystemException
{
    AOTRUN_CLASS(ArgumentException, SystemException)
    using SystemException::SystemException;
    ArgumentException() = default;
    ArgumentException(String* message, String* paramName) : SystemException(message), m_ParamName(paramName)
    {
    }
    String* m_ParamName = nullptr;
};
AOTRUN_DETAIL_EXCEPTION(ArgumentNullException, ArgumentException)
AOTRUN_DETAIL_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)

// The engine's own exception; HResult 0x80004003.
class KovraException : public SystemException
{
    AOTRUN_CLASS(KovraException, SystemException)
    KovraException() { m_HResult = int32_t(0x80004003u); }
    explicit KovraException(String* message, Exception* inner = nullptr) : SystemException(message, inner)
    {
        m_HResult = int32_t(0x80004003u);
    }
};
#undef AOTRUN_DETAIL_EXCEPTION
} // namespace aotrun
