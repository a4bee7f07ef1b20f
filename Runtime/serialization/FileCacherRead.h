// The block cache through which serialized files on disk are read: a CacheReaderBase over a file,
// reading blocks through the asynchronous read service, optionally one block ahead. Reads the
// file cannot satisfy read as zeros and are reported once.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"

class CacheReaderBase;

// A reader over the file at path with blocks of blockSize bytes, allocated under label; the caller
// owns it (KOVRA_DELETE with the same label). With readAhead the next block is fetched while the
// current one is in use.
CacheReaderBase* CreateFileCacherRead(MemLabelId label, const core::string& path, size_t blockSize,
                                      bool readAhead);
