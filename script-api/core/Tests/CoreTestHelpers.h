// Small helpers of the service classes' tests, over the shared core test support.
#pragma once
#include <string>

#include "script-api/core/Tests/CoreTestSupport.h"

// The class name of the script exception the call raised ("" when it returned).
template <class Fn>
std::string CoreTest_RaisedClass(Fn&& fn)
{
    aotrun::Exception* raised = coretests::Raised(fn);
    return raised ? aotrun::ClassGetName(aotrun::ObjectGetClass(raised)) : "";
}

inline std::string CoreTest_Utf8(aotrun::String* text)
{
    return text ? aotrun::StringToUtf8(text) : std::string("<null>");
}
