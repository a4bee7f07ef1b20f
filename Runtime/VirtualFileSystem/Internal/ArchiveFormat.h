// The archive container: many files packed into one, their bytes split into storage blocks that
// are stored as is or compressed, and a directory of byte ranges of the uncompressed payload.
// "KovraFS" block archives (versions up to 6) are read and written; the older "KovraWeb",
// "KovraRaw" and "KovraArchive" containers are read. Integers are big-endian, texts end with NUL,
// nothing is padded. The helpers read from and write to an opened, positioned FileAccessor and keep
// no state; readers answer an ArchiveReadResult.
// Archives come from disk and downloads, so every count, size and text length is checked against
// the bytes that remain before anything is sized from it.
#pragma once
#include "Runtime/VirtualFileSystem/ArchiveTypes.h"

class FileAccessor;

inline constexpr const char* kArchiveSignatureFS = "KovraFS";
inline constexpr const char* kArchiveSignatureWeb = "KovraWeb";
inline constexpr const char* kArchiveSignatureRaw = "KovraRaw";
inline constexpr const char* kArchiveSignatureArchive = "KovraArchive";
inline constexpr UInt32 kArchiveFormatVersion = 6;
inline constexpr size_t kArchiveBlockRecordSize = 10;
inline constexpr size_t kArchiveNodeRecordMinSize = 21; // 20 bytes of fields and the path's NUL

// Limits on values read from archives. A node path must fit a FileEntry path buffer; header texts
// are short version strings; the block information is a table, never near this size in practice.
inline constexpr size_t kMaxArchivePathLength = 1039;
inline constexpr size_t kMaxArchiveHeaderTextLength = 4096;
inline constexpr UInt32 kMaxArchiveBlockInfoSize = 64u * 1024u * 1024u;

// Largest uncompressed size of a block decompressed in one call. The cache allocates a block's
// whole size, and the size comes from the file: larger blocks are refused as corrupt.
inline constexpr UInt32 kMaxArchiveBlockSize = 128u * 1024u * 1024u;
// Size of one decoding window of a streamed block.
inline constexpr UInt32 kArchiveStreamWindowSize = 65536;
// Cap on the bytes collected while looking for an older container's directory.
inline constexpr UInt64 kMaxLegacyDirectoryBufferSize = 16u * 1024u * 1024u;

// The writer's header: "KovraFS", version 6, "5.x.x", the engine version, sizes and flags 0.
void InitArchiveStorageHeader(ArchiveStorageHeader& header);
const char* GetArchiveEngineVersion();

ArchiveReadResult DetectArchiveSignature(FileAccessor& accessor, ArchiveStorageHeader& header);
ArchiveReadResult ReadArchiveStorageHeader(FileAccessor& accessor, ArchiveStorageHeader& header);
ArchiveReadResult ReadLegacyWebHeader(FileAccessor& accessor, ArchiveStorageHeader& header,
                                      ArchiveBlockInfo& blockInfo);
ArchiveReadResult ReadLegacyArchiveHeader(FileAccessor& accessor, ArchiveStorageHeader& header,
                                          ArchiveBlockInfo& blockInfo, dynamic_array<ArchiveNode>& nodes);
ArchiveReadResult ReadLegacyDirectory(FileAccessor& accessor, dynamic_array<ArchiveNode>& nodes);
ArchiveReadResult ReadStorageBlocks(FileAccessor& accessor, ArchiveBlockInfo& blockInfo);
ArchiveReadResult ReadDirectory(FileAccessor& accessor, const core::string& signature,
                                dynamic_array<ArchiveNode>& nodes);
// Blocks, then the directory when the header says it is there; *outDirectoryLoaded is set when the
// directory is complete (an archive without one has an empty, loaded directory).
ArchiveReadResult ReadBlockInfo(FileAccessor& accessor, const ArchiveStorageHeader& header,
                                ArchiveBlockInfo& blockInfo, dynamic_array<ArchiveNode>& nodes,
                                bool* outDirectoryLoaded);

UInt64 GetArchiveHeaderSize(const ArchiveStorageHeader& header);
UInt64 GetBlockInfoOffset(const ArchiveStorageHeader& header);
UInt64 GetDataOffset(const ArchiveStorageHeader& header);
UInt64 GetStreamHeaderSize(const ArchiveStorageHeader& header);
bool IsWebOrRawSignature(const core::string& signature);
bool IsArchiveOrRawSignature(const core::string& signature);

bool ReadBigEndianUInt32(FileAccessor& accessor, UInt32* value);
bool ReadBigEndianUInt64(FileAccessor& accessor, UInt64* value);
// Reads up to the NUL (at most maxLength characters; a longer text is invalid). Data that ends
// after at least one character counts as a complete text; nothing readable is short data.
ArchiveReadResult ReadNullTerminatedString(FileAccessor& accessor, core::string& text, size_t maxLength);

bool WriteArchiveStorageHeader(FileAccessor& accessor, const ArchiveStorageHeader& header);
bool WriteStorageBlocks(FileAccessor& accessor, const ArchiveBlockInfo& blockInfo);
bool WriteDirectory(FileAccessor& accessor, const dynamic_array<ArchiveNode>& nodes);
