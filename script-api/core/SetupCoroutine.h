// The engine's two entries into script code for coroutines and calls by name: stepping an
// enumerator (its MoveNext answer stored as one byte at the address the engine gives) and calling a
// method by name with an optional argument through reflection (instance methods, public or not;
// the argument converted to the parameter's type).
#pragma once
#include "kits/aotrun/ClassLibrary/Enumerator.h"

namespace kovraengine
{
class SetupCoroutine : public aotrun::Object
{
    AOTRUN_CLASS(SetupCoroutine, aotrun::Object)
    static void InvokeMoveNext(aotrun::IEnumerator* enumerator, intptr_t returnValueAddress);
    static aotrun::Object* InvokeMember(aotrun::Object* behaviour, aotrun::String* name, aotrun::Object* variable);
};
} // namespace kovraengine
