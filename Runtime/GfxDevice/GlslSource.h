// Text helpers for devices that take each program as one GLSL text with its stages in
// "#ifdef <STAGE>" blocks and read the linked program's uniforms back by name: cutting one stage's
// blocks out of the combined text, recognising array uniform names and splitting the name of a
// member of an array of structs.
#pragma once
#include "Runtime/Core/Strings/String.h"

// The bodies of the source's "#ifdef <define>" blocks, concatenated; nested conditionals stay in
// the body. With `outRemaining`, the source without those blocks (an unterminated block and all
// after it stay there). The results take the source's memory label.
core::string ExtractIfdefBlocks(const char* define, const core::string& source, core::string* outRemaining = nullptr);

// True when the name ends with "[0]" (then *outEndsWithIndexZero is set) or the driver reports
// more than one element.
bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool* outEndsWithIndexZero);

// False when the name is not a member of an array of structs. True otherwise; *outError is then
// set when the name cannot be used (nested arrays, an index that is not a decimal number).
bool ParseStructArrayUniformName(const core::string& name, core::string* outArrayName, core::string* outMemberName,
                                 int* outIndex, core::string* outError);
