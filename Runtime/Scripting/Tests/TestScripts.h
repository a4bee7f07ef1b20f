// The test assembly of the scripting backend's tests: small script classes registered through the
// kit under "TestScripts.dll", native engine types whose wrappers they are, and stand-ins for the
// engine script classes the bridge calls by name (KovraEngine.Object and StackTraceUtility, in the assemblies
// the engine keeps them in; the runtime itself provides KovraException).
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "kits/aotrun/Aotrun.h"

namespace scriptingtests
{
using aotrun::Array;
using aotrun::Object;
using aotrun::String;

// --- engine stand-ins ---------------------------------------------------------------------------------
// KovraEngine.Object: the native address is the first field.
class EngineObject : public Object
{
    AOTRUN_CLASS(EngineObject, Object)
    void* m_CachedPtr = nullptr;
};

// KovraEngine.StackTraceUtility: hands back what the test put in its statics.
class StackTraceUtility : public Object
{
    AOTRUN_CLASS(StackTraceUtility, Object)
    static String* ExtractStackTrace();
    static void ExtractStringFromExceptionInternal(Object* exception, aotrun::Out<String*> message,
                                                   aotrun::Out<String*> stackTrace);
    static String* s_CurrentTrace;     // what ExtractStackTrace answers
    static bool s_ExtractTraceThrows;  // ExtractStackTrace raises InvalidOperationException
    static bool s_ExtractStringThrows; // ExtractStringFromExceptionInternal raises NotSupportedException
    static int s_ExtractStringCalls;
};

// --- method search ------------------------------------------------------------------------------------
class Creature : public Object
{
    AOTRUN_CLASS(Creature, Object)
    int32_t Speak() { return 1; }
    static int32_t Speak(int32_t volume) { return 100 + volume; }
    int32_t Walk(int32_t steps) { return steps; }
    static int32_t Count() { return 7; }
};

class Dragon : public Creature
{
    AOTRUN_CLASS(Dragon, Creature)
    static int32_t Speak(int32_t volume) { return 200 + volume; }
    int32_t Speak() { return 2; }
    int32_t Fly() { return 3; }
    int32_t Fly(int32_t height) { return height; }
    int32_t Breathe() { return 4; }
};

// Nested: Outer/Inner/Core.
class Outer : public Object
{
    AOTRUN_CLASS(Outer, Object)
    class Inner : public Object
    {
        AOTRUN_CLASS(Inner, Object)
        class Core : public Object
        {
            AOTRUN_CLASS(Core, Object)
        };
    };
};

// "Box`1": a generic class definition.
aotrun::Class* BoxDefinition();

// --- invocation ---------------------------------------------------------------------------------------
struct Point
{
    AOTRUN_CLASS(Point, void)
    int32_t x = 0;
    int32_t y = 0;
    int32_t Sum() const { return x + y; }
};

class Calculator : public Object
{
    AOTRUN_CLASS(Calculator, Object)
    int32_t m_Calls = 0;
    int32_t Zero() { return ++m_Calls, 0; }
    int32_t Sum4(int32_t a, int32_t b, int32_t c, int32_t d) { return ++m_Calls, a + b + c + d; }
    static bool IsEven(int32_t value) { return value % 2 == 0; }
    static String* DescribeAll(bool b, int32_t i, float f, double d, String* s, Object* o, Point p,
                               Array<int32_t>* a, int32_t e, int64_t l, void* ptr, uint64_t u);
    static void MakeCalculator(aotrun::Out<Object*> result);
    static int32_t Fail(int32_t code);
    static String* Greet(String* name);
    static int32_t Twice(int32_t value) { return value * 2; }
    // Script code that calls the internal call "TestScripts.Calculator::GetHealth".
    static int32_t HealthOf(Object* target);
};

// --- wrappers -----------------------------------------------------------------------------------------
class ThingWrapper : public EngineObject
{
    AOTRUN_CLASS(ThingWrapper, EngineObject)
};

// A tracked reference: the first field receives the address of the native handle record.
class TrackedState : public Object
{
    AOTRUN_CLASS(TrackedState, Object)
    void* m_Handle = nullptr;
};

// No fields: too small to hold a native address.
class Empty : public Object
{
    AOTRUN_CLASS(Empty, Object)
};
} // namespace scriptingtests

// Native types for the wrapper tests: one with a script class, a subclass without its own, one with
// no script class anywhere, and one whose script side creates itself.
class ScriptingTestThing : public Object
{
    KOVRA_DECLARE_OBJECT(ScriptingTestThing, Object)
public:
    ScriptingTestThing(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

class ScriptingTestChildThing : public ScriptingTestThing
{
    KOVRA_DECLARE_OBJECT(ScriptingTestChildThing, ScriptingTestThing)
public:
    ScriptingTestChildThing(MemLabelId label, ObjectCreationMode mode) : ScriptingTestThing(label, mode) {}
};

class ScriptingTestUnwrapped : public Object
{
    KOVRA_DECLARE_OBJECT(ScriptingTestUnwrapped, Object)
public:
    ScriptingTestUnwrapped(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

class ScriptingTestSelfCreated : public ScriptingTestThing
{
    KOVRA_DECLARE_OBJECT(ScriptingTestSelfCreated, ScriptingTestThing)
public:
    ScriptingTestSelfCreated(MemLabelId label, ObjectCreationMode mode) : ScriptingTestThing(label, mode) {}
    bool IsScriptingObjectSelfCreated() const override { return true; }
};

template <class T>
T* CreateScriptingTestObject()
{
    return static_cast<T*>(Object::CreateInstanceOfType(T::GetTypeStatic(), kMemBaseObject));
}
