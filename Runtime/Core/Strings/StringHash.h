// Key hash of engine strings for the hash containers: XXH32 of the characters with the engine's
// seed (0x8F37154B), so string-keyed tables hash like every other content hash of the engine.
// Kept out of String.h so only code that hashes strings pulls in the hash declarations.
#pragma once
#include "Runtime/Core/Hash/HashFunctions.h"
#include "Runtime/Core/Hash/XXHash.h"
#include "Runtime/Core/Strings/String.h"

namespace core
{
template <>
struct hash<core::string>
{
    UInt32 operator()(const core::string& text) const { return ComputeXXH32(text.c_str(), text.size()); }
};
} // namespace core
