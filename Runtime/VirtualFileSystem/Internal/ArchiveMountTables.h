// The archive file system's tables, all guarded by its lock: the mounted readers in mount order,
// the archives it opened itself, and the node map from key (mount prefix + node path) to the
// node and its reader. The node map stays ordered: enumeration walks the keys below a folder in
// byte order from the folder's key on. Every table allocates under a memory label.
#pragma once
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Strings/StringHash.h"
#include "Runtime/VirtualFileSystem/ArchiveTypes.h"

class ArchiveStorageReader;

struct ArchiveNodeRef
{
    ArchiveStorageReader* reader;
    const ArchiveNode* node; // in the reader's directory, which lives as long as the reader
};

struct ArchiveMountTables
{
    // The node map's nodes are counted under File, whatever label the file system was given: the
    // allocator's label is part of its type.
    typedef std::map<core::string, ArchiveNodeRef, std::less<core::string>,
                     core::stl_allocator<std::pair<const core::string, ArchiveNodeRef>, kMemFileId>>
        NodeMap;

    explicit ArchiveMountTables(MemLabelId label) : readers(label), ownedArchives(label) {}

    dynamic_array<ArchiveStorageReader*> readers; // mount order; no reference of their own
    core::hash_map<core::string, ArchiveStorageReader*> ownedArchives; // path -> reader, one reference
    NodeMap nodes;
};
