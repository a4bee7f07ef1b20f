// Path helpers over a shared table of awkward inputs.
#include <gtest/gtest.h>

#include "Runtime/Core/Files/PathUtilities.h"

TEST(PathUtilities, ComponentHelpersOverEdgeCases)
{
    struct Case
    {
        const char* path;
        const char* withoutLast; // RemoveLastPathComponent
        const char* parent;      // GetPathParent
        const char* fileName;    // GetPathFileName
        const char* noExtension; // RemovePathExtension
    };
    const Case cases[] = {
        {"", "", "", "", ""},
        {"/", "/", "", "", "/"},
        {"a", "", "", "a", "a"},
        {"/a", "/", "", "a", "/a"},
        {"a/b.c/d", "a/b.c", "a/b.c", "d", "a/b.c/d"},
        {"a/b/", "a/b", "a/b", "", "a/b/"},
        {"dir/file.tar.gz", "dir", "dir", "file.tar.gz", "dir/file.tar"},
        {"/x/.hidden", "/x", "/x", ".hidden", "/x/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(RemoveLastPathComponent(c.path).c_str(), c.withoutLast);
        EXPECT_STREQ(GetPathParent(c.path).c_str(), c.parent);
        EXPECT_STREQ(GetPathFileName(c.path).c_str(), c.fileName);
        EXPECT_STREQ(RemovePathExtension(c.path).c_str(), c.noExtension);
    }
}

TEST(PathUtilities, JoinAndExtension)
{
    struct Join
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    const Join joins[] = {
        {"", "", ""},          {"", "b", "b"},     {"a", "", "a"},
        {"a", "b", "a/b"},     {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
        {"a//", "//b", "a/b"}, {"/", "b", "/b"},   {"/root/x", "y/z", "/root/x/y/z"},
    };
    for (const Join& j : joins)
    {
        SCOPED_TRACE(std::string(j.a) + " + " + j.b);
        EXPECT_STREQ(JoinPath(j.a, j.b).c_str(), j.joined);
    }
    EXPECT_STREQ(AppendPathExtension("a/b", "txt").c_str(), "a/b.txt");
    EXPECT_STREQ(AppendPathExtension("a/b", "").c_str(), "a/b");

    core::string path("C:\\dir\\file\\");
    ReplaceBackslashesWithSlashes(path);
    EXPECT_STREQ(path.c_str(), "C:/dir/file/");
}
