// Helpers shared by the string module's tests.
#pragma once
#include <string>

#include "Runtime/Core/Strings/String.h"

// The engine string as a standard string, so test failures print its characters (embedded nuls too).
inline std::string Text(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}
