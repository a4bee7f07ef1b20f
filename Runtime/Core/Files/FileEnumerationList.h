// FileEnumerationList: what a handler's Enumerate fills. Items are fixed-size records (the path is
// cut to the buffer) so handlers can append without allocating per item; storage grows 32 items
// at a time.
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

struct FileEnumerationItem
{
    char path[kFilePathBufferSize]; // NUL-terminated, cut to the buffer
    FileTime lastModified;
    bool isDirectory;
    UInt8 reserved[2]; // always 0
};

class FileEnumerationList
{
public:
    static constexpr size_t kGrowItems = 32;

    explicit FileEnumerationList(MemLabelId label = kMemFile);
    ~FileEnumerationList();
    FileEnumerationList(const FileEnumerationList&) = delete;
    FileEnumerationList& operator=(const FileEnumerationList&) = delete;

    void Add(const char* path, FileTime lastModified, bool isDirectory);
    void Clear() { m_Count = 0; }

    size_t size() const { return m_Count; }
    size_t capacity() const { return m_Capacity; }
    const FileEnumerationItem& operator[](size_t index) const { return m_Items[index]; }
    const FileEnumerationItem* begin() const { return m_Items; }
    const FileEnumerationItem* end() const { return m_Items + m_Count; }

private:
    MemLabelId m_Label;
    FileEnumerationItem* m_Items;
    size_t m_Count;
    size_t m_Capacity;
};
