#include "Runtime/Core/Platform/Console.h"

#include <cstdio>

void PlatformWriteConsole(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void PlatformWriteConsoleError(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}
