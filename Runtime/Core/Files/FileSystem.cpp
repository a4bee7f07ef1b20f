// FileSystem: handler lookup under a reader-writer lock, the root handler and the memory file
// system's use count.
#include "Runtime/Core/Files/FileSystem.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/LocalFileSystemPosix.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"

struct FileSystem::State
{
    ReadWriteLock handlersLock;                           // guards handlers and root
    dynamic_array<FileSystemHandler*> handlers{kMemFile}; // in mount order; asked from the back
    FileSystemHandler* root = nullptr;
    LocalFileSystemPosix local;

    Mutex memoryLock; // guards the two fields below
    FileSystemHandler* memoryFileSystem = nullptr;
    int memoryUseCount = 0;
};

FileSystem::FileSystem() : m_State(KOVRA_NEW(State, kMemFile)())
{
    m_State->root = &m_State->local;
}

FileSystem::~FileSystem()
{
    KOVRA_DELETE(m_State, kMemFile);
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    ENGINE_ASSERT(handler != nullptr);
    ReadWriteLock::WriteLockGuard guard(m_State->handlersLock);
    for (FileSystemHandler* mounted : m_State->handlers)
    {
        if (mounted == handler)
            return false;
    }
    m_State->handlers.push_back(handler);
    return true;
}

bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    ReadWriteLock::WriteLockGuard guard(m_State->handlersLock);
    dynamic_array<FileSystemHandler*>& handlers = m_State->handlers;
    for (size_t i = 0; i < handlers.size(); ++i)
    {
        if (handlers[i] == handler)
        {
            handlers.erase(handlers.begin() + i); // keeps the mount order of the others
            return true;
        }
    }
    return false;
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadWriteLock::ReadLockGuard guard(m_State->handlersLock);
    const dynamic_array<FileSystemHandler*>& handlers = m_State->handlers;
    for (size_t i = handlers.size(); i > 0; --i)
    {
        if (handlers[i - 1]->CanHandlePath(path))
            return handlers[i - 1];
    }
    return m_State->root;
}

FileSystemHandler* FileSystem::GetRootHandler()
{
    ReadWriteLock::ReadLockGuard guard(m_State->handlersLock);
    return m_State->root;
}

void FileSystem::SetRootHandler(FileSystemHandler* handler)
{
    ReadWriteLock::WriteLockGuard guard(m_State->handlersLock);
    m_State->root = handler != nullptr ? handler : &m_State->local;
}

LocalFileSystemPosix& FileSystem::GetLocalFileSystem()
{
    return m_State->local;
}

void FileSystem::SetMemoryFileSystem(FileSystemHandler* handler)
{
    MutexLockGuard guard(m_State->memoryLock);
    // Replacing a mounted handler would leave the old one mounted with nobody to release it.
    ENGINE_ASSERT(m_State->memoryUseCount == 0);
    m_State->memoryFileSystem = handler;
}

FileSystemHandler* FileSystem::AcquireMemoryFileSystem()
{
    MutexLockGuard guard(m_State->memoryLock);
    if (m_State->memoryFileSystem == nullptr)
    {
        LOG_ERROR("The memory file system is used before it was registered");
        return nullptr;
    }
    if (m_State->memoryUseCount++ == 0)
        MountHandler(m_State->memoryFileSystem);
    return m_State->memoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    MutexLockGuard guard(m_State->memoryLock);
    // A release without its acquire would unmount the handler under another user's feet.
    ENGINE_ASSERT(m_State->memoryUseCount > 0);
    if (m_State->memoryUseCount <= 0)
        return;
    if (--m_State->memoryUseCount == 0)
        UnmountHandler(m_State->memoryFileSystem);
}

int FileSystem::GetMemoryFileSystemUseCount()
{
    MutexLockGuard guard(m_State->memoryLock);
    return m_State->memoryUseCount;
}

core::string FileSystem::ToAbsolutePath(const char* path)
{
    core::string result;
    if (FindHandler(path)->ToAbsolutePath(path, &result))
        return result;
    return core::string(path);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    ReadWriteLock::ReadLockGuard guard(m_State->handlersLock);
    for (FileSystemHandler* handler : m_State->handlers)
    {
        if (handler->IsAbsolutePath(path))
            return true;
    }
    return m_State->root->IsAbsolutePath(path);
}

core::string FileSystem::ResolvePath(const char* path)
{
    ReadWriteLock::ReadLockGuard guard(m_State->handlersLock);
    const dynamic_array<FileSystemHandler*>& handlers = m_State->handlers;
    core::string result;
    for (size_t i = handlers.size(); i > 0; --i)
    {
        // A mounted handler converts only paths it serves: some join any path to their prefix,
        // which would turn every local path into one of theirs while they are mounted.
        if (handlers[i - 1]->CanHandlePath(path) && handlers[i - 1]->ToAbsolutePath(path, &result))
            return result;
    }
    if (m_State->root->ToAbsolutePath(path, &result))
        return result;
    return core::string(path);
}

core::string FileSystem::PathToAbsolutePath(const char* path)
{
    ReadWriteLock::ReadLockGuard guard(m_State->handlersLock);
    const dynamic_array<FileSystemHandler*>& handlers = m_State->handlers;
    core::string result;
    for (size_t i = handlers.size(); i > 0; --i)
    {
        if (handlers[i - 1]->IsAbsolutePath(path))
            return core::string(path);
        if (handlers[i - 1]->CanHandlePath(path) && handlers[i - 1]->ToAbsolutePath(path, &result))
            return result;
    }
    if (m_State->root->IsAbsolutePath(path))
        return core::string(path);
    if (m_State->root->ToAbsolutePath(path, &result))
        return result;
    return core::string(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.IsBound() && entry.GetHandler()->Delete(entry, recursive);
}

core::string FileSystem::GetCurrentDirectory()
{
    return m_State->local.GetCurrentDirectory();
}

void FileSystem::SetCurrentDirectory(const char* path)
{
    m_State->local.SetCurrentDirectory(path);
}

FileSystem& GetGlobalFileSystem()
{
    // Built on first use so that it exists for static initialisers that read files, and never
    // destroyed, so code that runs late at exit still finds it.
    static FileSystem* s_fileSystem = KOVRA_NEW(FileSystem, kMemFile)();
    return *s_fileSystem;
}

core::string PathToAbsolutePath(const char* path)
{
    return GetGlobalFileSystem().PathToAbsolutePath(path);
}

core::string GetCurrentDirectory()
{
    return GetGlobalFileSystem().GetCurrentDirectory();
}
