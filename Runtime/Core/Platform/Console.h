// Plain console output of the platform layer: text to standard output, then flush.
#pragma once

void PlatformWriteConsole(const char* text);
void PlatformWriteConsoleError(const char* text);
