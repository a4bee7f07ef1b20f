// FileEntry: path normalisation and the bind/unbind handshake with the serving handler.
#include "Runtime/Core/Files/FileEntry.h"

#include <cstring>

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Logging/Log.h"

FileEntry::FileEntry() : m_Handler(nullptr), m_File(nullptr), m_Error(kFileErrorNone)
{
    m_Path[0] = '\0';
}

FileEntry::FileEntry(const char* path) : FileEntry()
{
    Set(path);
}

FileEntry::FileEntry(const char* path, FileSystemHandler& handler) : FileEntry()
{
    Set(path, handler);
}

FileEntry::~FileEntry()
{
    Unbind();
}

void FileEntry::Unbind()
{
    if (m_Handler != nullptr)
        m_Handler->UnbindEntry(*this);
    m_Handler = nullptr;
    m_File = nullptr;
}

bool FileEntry::CopyPath(const char* path)
{
    m_Error = kFileErrorNone;
    if (path == nullptr)
        path = "";
    if (NormalizePath(path, m_Path, sizeof(m_Path)))
        return true;
    // A cut path would name a different file; such an entry stays unbound so every operation fails.
    LOG_ERROR("File path is longer than %zu bytes and cannot be used: '%.64s...'", sizeof(m_Path) - 1, path);
    m_Error = kFileErrorOpenFailed;
    return false;
}

void FileEntry::Set(const char* path)
{
    Unbind();
    if (!CopyPath(path))
        return;
    FileSystemHandler* handler = GetGlobalFileSystem().FindHandler(m_Path);
    if (handler != nullptr)
        handler->BindEntry(*this);
}

void FileEntry::Set(const char* path, FileSystemHandler& handler)
{
    Unbind();
    if (CopyPath(path))
        handler.BindEntry(*this);
}

UInt64 FileEntry::GetSize()
{
    return m_Handler != nullptr ? m_Handler->GetFileSize(*this) : 0;
}

bool FileEntry::NormalizePath(const char* path, char* buffer, size_t bufferSize)
{
    size_t out = 0;
    size_t schemeEnd = 0; // index just past "scheme:" when the path starts with one
    for (size_t i = 0; path[i] != '\0'; ++i)
    {
        const char c = path[i];
        if (c == ':' && schemeEnd == 0)
        {
            bool lettersOnly = i > 0;
            for (size_t k = 0; k < i && lettersOnly; ++k)
                lettersOnly = (path[k] >= 'a' && path[k] <= 'z') || (path[k] >= 'A' && path[k] <= 'Z');
            if (lettersOnly)
                schemeEnd = i + 1;
        }
    }

    for (size_t i = 0; path[i] != '\0'; ++i)
    {
        char c = path[i] == '\\' ? '/' : path[i];
        // "scheme://" keeps both slashes; elsewhere a run of slashes is one.
        const bool inSchemeSlashes = schemeEnd != 0 && i >= schemeEnd && i < schemeEnd + 2;
        if (c == '/' && out > 0 && buffer[out - 1] == '/' && !inSchemeSlashes)
            continue;
        if (out + 1 >= bufferSize)
        {
            buffer[0] = '\0';
            return false;
        }
        buffer[out++] = c;
    }
    // Drop one trailing separator unless it is the whole root ("/") or follows a scheme ("mem:/").
    if (out > 1 && buffer[out - 1] == '/' && buffer[out - 2] != ':' && buffer[out - 2] != '/')
        --out;
    buffer[out] = '\0';
    return true;
}
