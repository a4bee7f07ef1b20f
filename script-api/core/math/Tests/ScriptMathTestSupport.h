// Shared by the math tests: the name of the script exception a call raises ("" when none).
#pragma once

#include "kits/aotrun/Aotrun.h"

#include <string>

template <class F>
std::string ScriptMathTests_RaisedName(F&& call)
{
    try
    {
        call();
    }
    catch (const aotrun::ScriptException& e)
    {
        return aotrun::ClassGetName(aotrun::ObjectGetClass(e.Get()));
    }
    return "";
}
