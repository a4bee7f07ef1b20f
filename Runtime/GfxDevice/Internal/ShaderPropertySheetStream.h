// A property sheet as it travels in the device command stream: the six kind bounds (i32 each),
// the names (u32 each), the descriptors (u32 each), the value bytes, the full hash and the layout
// hash. The receiving side rebuilds an equivalent sheet from it.
#pragma once
#include <cstddef>

#include "Runtime/Core/Platform/PlatformTypes.h"

class ShaderPropertySheet;

UInt32 GetShaderPropertySheetStreamSize(const ShaderPropertySheet& sheet);
// Writes exactly GetShaderPropertySheetStreamSize bytes.
void WriteShaderPropertySheetStream(const ShaderPropertySheet& sheet, UInt8* out);
// Fills an empty sheet from the bytes; false (with an error logged, the sheet left empty) when the
// bytes do not describe a sheet.
bool ReadShaderPropertySheetStream(ShaderPropertySheet& sheet, const UInt8* bytes, size_t size);
