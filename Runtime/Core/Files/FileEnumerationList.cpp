// FileEnumerationList: chunked growth of fixed-size enumeration records.
#include "Runtime/Core/Files/FileEnumerationList.h"

#include <cstring>

#include "Runtime/Core/Memory/Memory.h"

FileEnumerationList::FileEnumerationList(MemLabelId label)
    : m_Label(label), m_Items(nullptr), m_Count(0), m_Capacity(0)
{
}

FileEnumerationList::~FileEnumerationList()
{
    FreeMemory(m_Items, m_Label);
}

void FileEnumerationList::Add(const char* path, FileTime lastModified, bool isDirectory)
{
    if (m_Count == m_Capacity)
    {
        m_Capacity += kGrowItems;
        m_Items = static_cast<FileEnumerationItem*>(ReallocateMemory(
            m_Items, m_Capacity * sizeof(FileEnumerationItem), alignof(FileEnumerationItem), m_Label));
    }
    FileEnumerationItem& item = m_Items[m_Count++];
    const size_t length = strnlen(path, sizeof(item.path) - 1);
    memcpy(item.path, path, length);
    item.path[length] = '\0';
    item.lastModified = lastModified;
    item.isDirectory = isDirectory;
    item.reserved[0] = 0;
    item.reserved[1] = 0;
}
