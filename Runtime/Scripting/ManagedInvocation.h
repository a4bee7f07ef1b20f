// The argument block and the invocation record through which every engine-to-script call is made.
// Both live on the caller's stack and own nothing: arguments passed by value sit in the block's own
// slots, everything else is passed as the pointer the caller gave. An exception thrown by the
// called script code never unwinds into native code: it comes back through the out-variable and is
// logged (with the context object's instance ID) unless the caller turned logging off.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

class ManagedArguments
{
public:
    static constexpr int kMaxArguments = 12;
    enum ArgumentKind : SInt32
    {
        kArgumentBool = 0,
        kArgumentInt = 1,
        kArgumentFloat = 2,
        kArgumentDouble = 3,
        kArgumentString = 4,
        kArgumentObject = 5,
        kArgumentStruct = 6,
        kArgumentArray = 7,
        kArgumentEnum = 8,
        kArgumentInt64 = 9,
        kArgumentIntPtr = 10,
        kArgumentUInt64 = 11,
        kArgumentOutObject = 12,
    };

    // Only the count starts cleared: pointers past it are never read, because an invocation with
    // fewer arguments than the method has parameters is refused. Clearing all twelve compiled to a
    // rep stos that made a call without arguments cost 2.3x the runtime's own invoke (1.8x without;
    // bench/Scripting, BM_ManagedInvocation0 against BM_KitInvoke0).
    ManagedArguments() : m_Count(0) {}
    // Values are copied into this block's own slots and re-pointed there; other arguments keep the
    // pointers the source had.
    ManagedArguments(const ManagedArguments& other);
    ManagedArguments& operator=(const ManagedArguments& other);

    void AddBool(bool value) { AddSlot(kArgumentBool, value ? 1 : 0); }
    void AddInt(SInt32 value) { AddSlot(kArgumentInt, value); }
    void AddFloat(float value) { AddSlot(kArgumentFloat, value); }
    void AddDouble(double value) { AddSlot(kArgumentDouble, value); }
    void AddEnum(SInt32 value) { AddSlot(kArgumentEnum, value); }
    void AddInt64(SInt64 value) { AddSlot(kArgumentInt64, value); }
    void AddIntPtr(void* value) { AddSlot(kArgumentIntPtr, value); }
    void AddUInt64(UInt64 value) { AddSlot(kArgumentUInt64, value); }
    void AddString(const char* utf8); // converted to a new managed string
    void AddManagedString(ScriptingStringPtr value) { AddPointer(kArgumentString, value); }
    void AddObject(ScriptingObjectPtr value) { AddPointer(kArgumentObject, value); }
    void AddStruct(void* value) { AddPointer(kArgumentStruct, value); } // caller owns the value
    void AddArray(ScriptingArrayPtr value) { AddPointer(kArgumentArray, value); }
    // An "out" or "ref" object parameter: the method writes the caller's variable.
    void AddOutObject(ScriptingObjectPtr* variable) { AddPointer(kArgumentOutObject, variable); }

    int GetCount() const { return m_Count; }
    ArgumentKind GetKind(int index) const { return static_cast<ArgumentKind>(m_Kinds[index]); }
    void* const* GetArgumentPointers() const { return m_Arguments; }

protected:
    template <class T>
    void AddSlot(ArgumentKind kind, T value)
    {
        if (!HasRoom())
            return;
        static_assert(sizeof(T) <= sizeof(UInt64), "a value slot is 8 bytes");
        m_Values[m_Count] = 0;
        __builtin_memcpy(&m_Values[m_Count], &value, sizeof(T));
        m_Arguments[m_Count] = &m_Values[m_Count];
        m_Kinds[m_Count++] = kind;
    }
    void AddPointer(ArgumentKind kind, const void* pointer)
    {
        if (!HasRoom())
            return;
        m_Arguments[m_Count] = const_cast<void*>(pointer);
        m_Kinds[m_Count++] = kind;
    }
    // A thirteenth argument would write past the block: it is refused (and reported) instead.
    bool HasRoom() const { return m_Count < kMaxArguments || ReportArgumentOverflow(); }
    static bool ReportArgumentOverflow();
    void CopyFrom(const ManagedArguments& other);

    UInt64 m_Values[kMaxArguments];   // storage of arguments passed by value
    void* m_Arguments[kMaxArguments]; // what the runtime receives, per argument
    SInt32 m_Kinds[kMaxArguments];
    SInt32 m_Count;
};

class ManagedInvocation : public ManagedArguments
{
public:
    explicit ManagedInvocation(ScriptingMethodPtr method) // static call
        : m_Method(method), m_Object(nullptr), m_ContextInstanceID(0), m_LogException(true)
    {
    }
    ManagedInvocation(ScriptingObjectPtr object, ScriptingMethodPtr method)
        : m_Method(method), m_Object(object), m_ContextInstanceID(0), m_LogException(true)
    {
    }
    // The method found by name (any parameter count) on the object's class; null when missing.
    ManagedInvocation(ScriptingObjectPtr object, const char* methodName);
    // A static call of the method found by name on the class.
    ManagedInvocation(ScriptingClassPtr klass, const char* methodName);

    // Calls the method (which must be set) with the arguments added. convertArguments: every
    // argument is an object (values boxed) that the runtime converts to the parameter type. Returns
    // the result (null for void methods and after an exception; boxed for value results).
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* outException = nullptr, bool convertArguments = false);
    ScriptingObjectPtr InvokeObject(ScriptingExceptionPtr* outException = nullptr)
    {
        return Invoke(outException);
    }
    // For methods returning a boolean: true when no exception was raised and the result is true.
    bool InvokeBool(ScriptingExceptionPtr* outException = nullptr);
    // For methods returning a 32-bit integer: 0 after an exception.
    SInt32 InvokeInt(ScriptingExceptionPtr* outException = nullptr);
    ScriptingStringPtr InvokeString(ScriptingExceptionPtr* outException = nullptr);

    // Lowers the argument count to the method's parameter count when it has fewer parameters.
    void AdjustArgumentCount();
    // Null with the error "Failed to call function because it was null" without a method; null
    // without a message when the argument count differs from the parameter count; else Invoke.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* outException);

    ScriptingMethodPtr m_Method;
    ScriptingObjectPtr m_Object; // null for a static method
    SInt32 m_ContextInstanceID;  // the engine object named in a logged exception; 0 none
    bool m_LogException;         // default true
};
