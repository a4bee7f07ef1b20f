// Small helpers shared by the core script API tests.
#pragma once
#include <string>

#include "kits/aotrun/Aotrun.h"

// Runs fn and returns the class name of the script exception it raised ("" when none).
template <class Fn>
std::string CoreTest_RaisedClass(Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const aotrun::ScriptException& e)
    {
        return aotrun::ClassGetName(aotrun::ObjectGetClass(e.Get()));
    }
    return "";
}

inline std::string CoreTest_Utf8(aotrun::String* text)
{
    return text ? aotrun::StringToUtf8(text) : std::string("<null>");
}
