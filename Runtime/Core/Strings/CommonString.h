// Lookup of texts in the common-string buffer: one block of NUL-terminated strings (type and field
// names) shared by every loaded type tree, so equal names are stored once and compared by pointer.
// The index is built once at start-up from the buffer and read without locks afterwards.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// Builds the 21-bucket index over the NUL-terminated strings in [buffer, buffer + size), in buffer
// order (the first of two equal strings wins). The buffer must outlive the index. Replaces an
// index built before. A last string without its NUL is left out.
void InitializeCommonStringIndex(const char* buffer, size_t size);
// Frees the index; FindCommonString answers null afterwards.
void CleanupCommonStringIndex();

// The common string equal to text, or null. A pointer that already lies inside the buffer is
// returned unchanged. Texts are hashed with 32-bit FNV-1a and matched on equal hash and equal text.
const char* FindCommonString(const char* text);

// 32-bit FNV-1a (basis 0x811C9DC5, prime 16777619) over the bytes of text without its NUL.
UInt32 HashCommonString(const char* text);
