// The bundle file system: it joins the global file system only while bundles are mounted, hands
// prefixed entries on to the inner archive file system and makes relative paths absolute.
#include <gtest/gtest.h>

#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

namespace
{
ArchiveBytes BundleFs_ReadAll(const char* path)
{
    FileEntry entry(path);
    FileAccessor accessor;
    ArchiveBytes bytes;
    if (!accessor.Open(entry, kFileOpenRead))
        return bytes;
    bytes.resize(size_t(accessor.Size()));
    UInt64 count = 0;
    accessor.Read(bytes.size(), bytes.data(), &count);
    bytes.resize(size_t(count));
    return bytes;
}
} // namespace

TEST(AssetBundleFileSystem, JoinsTheFileSystemOnlyWhileBundlesAreMounted)
{
    MemoryArchive first(BuildArchiveBytes({{"CAB-first", ArchiveBytes(12, 7)}}, ArchiveBuildOptions()));
    MemoryArchive second(BuildArchiveBytes({{"CAB-second", ArchiveBytes(5, 9)}}, ArchiveBuildOptions()));
    ASSERT_EQ(first.Open(), ArchiveReadResult::Ok);
    ASSERT_EQ(second.Open(), ArchiveReadResult::Ok);
    FileSystem& files = GetGlobalFileSystem();
    {
        AssetBundleFileSystem bundles(kMemFile, "archive:/");
        EXPECT_NE(files.FindHandler("archive:/CAB-first"), &bundles);
        EXPECT_FALSE(bundles.UnmountBundle(first.reader)); // nothing mounted yet

        ASSERT_TRUE(bundles.MountBundle(first.reader));
        EXPECT_EQ(files.FindHandler("archive:/CAB-first"), &bundles);
        EXPECT_EQ(BundleFs_ReadAll("archive:/CAB-first"), ArchiveBytes(12, 7));
        // The entry is served by the inner archive file system, not by the redirect.
        FileEntry entry("archive:/CAB-first");
        ASSERT_NE(entry.GetHandler(), nullptr);
        EXPECT_STREQ(entry.GetHandler()->GetHandlerName(), "Archive");
        EXPECT_STREQ(bundles.GetHandlerName(), "ArchiveRedirect");
        EXPECT_TRUE(BundleFs_ReadAll("archive:/CAB-missing").empty());

        ASSERT_TRUE(bundles.MountBundle(second.reader));
        EXPECT_TRUE(bundles.UnmountBundle(first.reader));
        EXPECT_TRUE(bundles.IsRegistered()); // the second bundle is still mounted
        EXPECT_TRUE(BundleFs_ReadAll("archive:/CAB-first").empty());
        EXPECT_EQ(BundleFs_ReadAll("archive:/CAB-second"), ArchiveBytes(5, 9));

        EXPECT_TRUE(bundles.UnmountBundle(second.reader));
        EXPECT_FALSE(bundles.IsRegistered());
        EXPECT_NE(files.FindHandler("archive:/CAB-second"), &bundles);

        ASSERT_TRUE(bundles.MountBundle(second.reader)); // registration can repeat
        EXPECT_EQ(files.FindHandler("archive:/CAB-second"), &bundles);
        EXPECT_TRUE(bundles.UnmountBundle(second.reader));
        EXPECT_FALSE(bundles.IsRegistered());
    }
    first.reader->ReleaseFile();
    second.reader->ReleaseFile();
}

TEST(AssetBundleFileSystem, PathsAreClaimedAndMadeAbsoluteUnderThePrefix)
{
    AssetBundleFileSystem bundles(kMemFile, "archive:/");
    struct Case
    {
        const char* path;
        bool claimed;
        const char* absolute;
    } const cases[] = {
        {"archive:/CAB-1/level0", true, "archive:/CAB-1/level0"},
        {"CAB-1/level0", false, "archive:/CAB-1/level0"},
        {"/CAB-1", false, "archive:/CAB-1"},
        {"archive:", false, "archive:/archive:"},
        {"ARCHIVE:/CAB-1", false, "archive:/ARCHIVE:/CAB-1"}, // the prefix compares byte-wise
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(bundles.CanHandlePath(c.path), c.claimed);
        EXPECT_EQ(bundles.IsAbsolutePath(c.path), c.claimed);
        core::string absolute;
        EXPECT_TRUE(bundles.ToAbsolutePath(c.path, &absolute));
        EXPECT_STREQ(absolute.c_str(), c.absolute);
    }
    // Operations that would change files answer false.
    FileEntry entry("archive:/CAB-1", bundles);
    EXPECT_FALSE(bundles.Delete(entry, false));
    EXPECT_FALSE(bundles.CreateDirectory(entry));
    EXPECT_FALSE(bundles.IsAccessible(entry));
}
