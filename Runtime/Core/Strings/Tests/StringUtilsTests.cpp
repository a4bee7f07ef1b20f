// Text helpers, the common-string index, shared and UTF-16 strings, and the string hash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <xxhash.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Core/Strings/SharedConstString.h"
#include "Runtime/Core/Strings/StringHash.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Core/Strings/Tests/StringTestSupport.h"

namespace
{
int Sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(StringUtils, ComparisonsFoldOnlyASCIILetters)
{
    struct Case
    {
        const char* a;
        const char* b;
        int strcmpSign;
        int foldedSign;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},     {"ABC", "abc", -1, 0}, {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1},    {"Z", "a", -1, 1}, // 'Z' < 'a' as bytes, 'z' > 'a' folded
        {"[", "a", -1, -1},                          // '[' (0x5B) is no letter: not folded to '{'
        {"\xC9", "\xE9", -1, -1},                    // bytes above 0x7F are not letters, and compare unsigned
        {"\xE9", "e", 1, 1},      {"", "", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Sign(CompareStrings(c.a, c.b)), c.strcmpSign);
        EXPECT_EQ(Sign(std::strcmp(c.a, c.b)), c.strcmpSign); // the table itself follows strcmp
        EXPECT_EQ(Sign(CompareCaseInsensitive(c.a, c.b)), c.foldedSign);
    }
    // The result is the difference of the first differing folded bytes.
    EXPECT_EQ(CompareCaseInsensitive("abcX", "ABCa"), 'x' - 'a');
    EXPECT_EQ(CompareStrings("a", "c"), 'a' - 'c');

    struct BoundedCase
    {
        const char* a;
        const char* b;
        size_t n;
        int sign;
    };
    const BoundedCase bounded[] = {
        {"HelloA", "helloB", 5, 0}, {"HelloA", "helloB", 6, -1}, {"ab", "abc", 2, 0}, {"ab", "abc", 3, -1},
        {"x", "y", 0, 0},           {"ab", "ab", 10, 0},
    };
    for (const BoundedCase& c : bounded)
    {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Sign(CompareCaseInsensitive(c.a, c.b, c.n)), c.sign);
    }
}

TEST(StringUtils, PrefixAndSuffixTests)
{
    struct Case
    {
        const char* text;
        const char* part;
        bool starts;
        bool startsFolded;
        bool endsFolded;
    };
    const Case cases[] = {
        {"Assets/Foo.PNG", "Assets", true, true, false},
        {"Assets/Foo.PNG", "assets", false, true, false},
        {"Assets/Foo.PNG", ".png", false, false, true},
        {"Assets/Foo.PNG", "", true, true, true},
        {"ab", "abc", false, false, false},
        {"", "", true, true, true},
        {"abc", "ABC", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.part);
        EXPECT_EQ(StartsWith(c.text, c.part), c.starts);
        EXPECT_EQ(StartsWithCaseInsensitive(c.text, c.part), c.startsFolded);
        EXPECT_EQ(EndsWithCaseInsensitive(c.text, c.part), c.endsFolded);
        EXPECT_EQ(StartsWith(core::string(c.text), c.part), c.starts);
    }
}

TEST(StringUtils, CaseConversionCopiesKeepTheLabel)
{
    const core::string mixed("Hello, World! 123 \xC4\xE4 [z]", kMemFont);
    const core::string lower = ToLowerASCII(mixed);
    const core::string upper = ToUpper(mixed);
    EXPECT_EQ(Text(lower), "hello, world! 123 \xC4\xE4 [z]");
    EXPECT_EQ(Text(upper), "HELLO, WORLD! 123 \xC4\xE4 [Z]");
    EXPECT_EQ(Text(mixed), "Hello, World! 123 \xC4\xE4 [z]");
    EXPECT_EQ(lower.get_memory_label(), kMemFont);
    EXPECT_EQ(GetAllocatedLabel(upper.c_str()), kMemFont);
}

TEST(StringUtils, CopyStringTruncatedRespectsBothLimits)
{
    struct Case
    {
        const char* source;
        size_t count;
        size_t destSize;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 3, 10, "abc"}, // count limits
        {"abcdef", 10, 4, "abc"}, // destSize - 1 limits
        {"ab", 10, 10, "ab"},     // the source's NUL limits
        {"abcdef", 0, 10, ""},    {"abcdef", 6, 1, ""}, {nullptr, 5, 10, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        char dest[12];
        std::memset(dest, '#', sizeof(dest));
        const size_t copied = CopyStringTruncated(dest, c.destSize, c.source, c.count);
        EXPECT_STREQ(dest, c.expected);
        EXPECT_EQ(copied, std::strlen(c.expected));
        EXPECT_EQ(dest[c.destSize], '#'); // nothing written past the destination
    }
    char untouched = '#';
    EXPECT_EQ(CopyStringTruncated(&untouched, 0, "abc", 3), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST(StringUtils, ConcatAndReplaceAll)
{
    EXPECT_EQ(Text(ConcatStrings("Material", " (Instance)")), "Material (Instance)");
    EXPECT_EQ(Text(ConcatStrings(nullptr, "b")), "b");
    EXPECT_EQ(Text(ConcatStrings("", "")), "");

    struct Case
    {
        const char* text;
        const char* oldText;
        const char* newText;
        const char* expected;
    };
    const Case cases[] = {
        {"a.b.c", ".", "::", "a::b::c"},
        {"aaaa", "aa", "a", "aa"},    // no rescanning of replaced text
        {"aaa", "a", "aa", "aaaaaa"}, // growing replacement terminates
        {"abc", "", "x", "abc"},      // empty pattern matches nothing
        {"abc", "abc", "", ""},
        {"xabcx", "abc", nullptr, "xx"},
        {"nothing here", "zz", "y", "nothing here"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(ReplaceAll(core::string(c.text), c.oldText, c.newText)), c.expected);
    }
}

TEST(StringUtils, SplitStringKeepsEmptyPieces)
{
    struct Case
    {
        const char* text;
        char separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"m_Field.sub.x", '.', {"m_Field", "sub", "x"}},
        {"a..b", '.', {"a", "", "b"}},
        {".a.", '.', {"", "a", ""}},
        {"no separator here", '.', {"no separator here"}},
        {"", '.', {}},
        {"line1\nline two with more than fifteen characters\n",
         '\n',
         {"line1", "line two with more than fifteen characters", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const dynamic_array<core::string> pieces = SplitString(core::string(c.text, kMemFont), c.separator);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            EXPECT_EQ(Text(pieces[i]), c.pieces[i]);
            EXPECT_EQ(pieces[i].get_memory_label(), kMemFont);
        }
    }
}

TEST(StringUtils, IsURLPathNeedsLettersThenSchemeSeparator)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"http://x", true}, {"file:///tmp", true}, {"JAR://", true},   {"://x", false}, {"c:/x", false},
        {"h2://x", false},  {"/a://b", false},     {"http:/x", false}, {"", false},     {"http", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsURLPath(c.text), c.expected);
    }
}

TEST(CommonString, FindsByHashAndTextAndKeepsBufferPointers)
{
    // FNV-1a 32 published vectors.
    EXPECT_EQ(HashCommonString(""), 0x811C9DC5u);
    EXPECT_EQ(HashCommonString("a"), 0xE40C292Cu);
    EXPECT_EQ(HashCommonString("foobar"), 0xBF9CF968u);

    EXPECT_EQ(FindCommonString("int"), nullptr); // no index yet
    static const char kBuffer[] = "AABB\0int\0float\0m_Name\0int\0vector\0Array\0data\0string\0unterminated";
    const size_t size = sizeof(kBuffer) - 1; // the last string has no NUL inside the range
    const SInt64 before = GetMemoryLabelStats(kMemString).allocationCount;
    InitializeCommonStringIndex(kBuffer, size);
    EXPECT_EQ(GetMemoryLabelStats(kMemString).allocationCount, before + 1);

    const char* names[] = {"AABB", "int", "float", "m_Name", "vector", "Array", "data", "string"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        std::string copy(name); // a different pointer with the same text
        const char* found = FindCommonString(copy.c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, name);
        EXPECT_TRUE(found >= kBuffer && found < kBuffer + size);
    }
    EXPECT_EQ(FindCommonString(std::string("int").c_str()), kBuffer + 5); // the first of two equal strings
    EXPECT_EQ(FindCommonString("unterminated"), nullptr);
    EXPECT_EQ(FindCommonString("in"), nullptr);
    EXPECT_EQ(FindCommonString("m_name"), nullptr);
    EXPECT_EQ(FindCommonString(kBuffer + 7), kBuffer + 7); // inside the buffer: returned unchanged

    CleanupCommonStringIndex();
    EXPECT_EQ(GetMemoryLabelStats(kMemString).allocationCount, before);
    EXPECT_EQ(FindCommonString("int"), nullptr);
}

TEST(SharedConstString, CopiesShareOneBlockFreedByTheLastRelease)
{
    const SInt64 before = GetMemoryLabelStats(kMemFile).allocationCount;
    {
        SharedConstString a("bundle-name", kMemFile);
        SharedConstString b(a);
        SharedConstString c;
        c = b;
        EXPECT_TRUE(a.SharesTextWith(c));
        EXPECT_STREQ(c.c_str(), "bundle-name");
        EXPECT_EQ(GetMemoryLabelStats(kMemFile).allocationCount, before + 1);
        a.release();
        b.release();
        EXPECT_STREQ(a.c_str(), "");
        EXPECT_STREQ(c.c_str(), "bundle-name");
        EXPECT_EQ(GetMemoryLabelStats(kMemFile).allocationCount, before + 1);
        c.assign(c.c_str() + 7, kMemFile); // from its own text: copied before the old block goes
        EXPECT_STREQ(c.c_str(), "name");
        EXPECT_EQ(c.size(), 4u);
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemFile).allocationCount, before);

    // Copies and releases from many threads leave exactly the original reference.
    SharedConstString shared("x", kMemFile);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 10000; ++i)
                {
                    SharedConstString copy(shared);
                    SharedConstString other;
                    other = copy;
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    shared.release();
    EXPECT_EQ(GetMemoryLabelStats(kMemFile).allocationCount, before);
}

TEST(UTF16String, ConversionsReplaceMalformedInput)
{
    struct Case
    {
        std::vector<UInt16> units;
        const char* utf8;
        bool valid;
    };
    const Case cases[] = {
        {{'A', 'b'}, "Ab", true},
        {{0xE9}, "\xC3\xA9", true},
        {{0x20AC}, "\xE2\x82\xAC", true},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", true}, // surrogate pair
        {{0xD83D}, "\xEF\xBF\xBD", false},            // lone high surrogate
        {{0xDE00, 'x'}, "\xEF\xBF\xBDx", false},      // lone low surrogate
        {{}, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        std::vector<char> out(4 * c.units.size() + 1, '#'); // + 1 only so an empty case has a buffer
        size_t written = 99;
        EXPECT_EQ(ConvertUTF16ToUTF8(c.units.data(), c.units.size(), out.data(), &written), c.valid);
        EXPECT_EQ(written, std::strlen(c.utf8));
        EXPECT_EQ(std::string(out.data(), written), c.utf8);
        if (!c.units.empty())
        {
            EXPECT_EQ(out[written], '\0');
        }
    }

    struct Utf8Case
    {
        const char* utf8;
        std::vector<UInt16> units;
        bool valid;
    };
    const Utf8Case decode[] = {
        {"A\xC3\xA9", {'A', 0xE9}, true},      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, true},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}, false}, // C0 never starts a sequence: two bad bytes
        {"\xED\xA0\x80", {0xFFFD}, false},     // encoded surrogate
        {"\xF4\x90\x80\x80", {0xFFFD}, false}, // above U+10FFFF
        {"\x80x", {0xFFFD, 'x'}, false},       // stray continuation
        {"\xE2\x82", {0xFFFD}, false},         // truncated at the end
        {"\xE2(x", {0xFFFD, '(', 'x'}, false}, // broken sequence: the next byte is kept
    };
    for (const Utf8Case& c : decode)
    {
        SCOPED_TRACE(c.utf8);
        const size_t length = std::strlen(c.utf8);
        std::vector<UInt16> out(length, 0xEEEE);
        size_t written = 99;
        EXPECT_EQ(ConvertUTF8ToUTF16(c.utf8, length, out.data(), &written), c.valid);
        out.resize(written);
        EXPECT_EQ(out, c.units);
    }

    const SInt64 before = GetMemoryLabelStats(kMemGUI).allocationCount;
    {
        UTF16String title("Caf\xC3\xA9 \xF0\x9F\x98\x80", kMemGUI);
        UTF16String copy(title);
        UTF16String assigned;
        assigned = copy;
        const UInt16 expected[] = {'C', 'a', 'f', 0xE9, ' ', 0xD83D, 0xDE00, 0};
        for (const UTF16String* s : {&title, &copy, &assigned})
        {
            ASSERT_EQ(s->length(), 7u);
            EXPECT_EQ(std::memcmp(s->text(), expected, sizeof(expected)), 0);
        }
        EXPECT_EQ(GetMemoryLabelStats(kMemGUI).allocationCount,
                  before + 2); // assigned uses the default label
        EXPECT_EQ(UTF16String(nullptr).length(), 0u);
        EXPECT_EQ(UTF16String("").text()[0], 0);
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemGUI).allocationCount, before);
}

TEST(StringHash, IsXXH32WithTheEngineSeed)
{
    core::hash<core::string> hasher;
    const char* texts[] = {"", "a", "m_Name", "a longer text that spans more than one sixteen-byte stripe"};
    for (const char* t : texts)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(hasher(core::string(t)), XXH32(t, std::strlen(t), 0x8F37154Bu));
    }
    // The published XXH32 vector for the empty input with seed 0, as a check of the library itself.
    EXPECT_EQ(XXH32("", 0, 0), 0x02CC5D05u);
    EXPECT_NE(hasher(core::string("a")), hasher(core::string("b")));
}
