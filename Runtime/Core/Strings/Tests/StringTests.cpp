// core::string storage rules: the inline/heap boundary, sources inside the string's own characters,
// borrowed texts and the memory label used for every allocation and free.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryLog.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Strings/Tests/StringTestSupport.h"

namespace
{
// A label no other code in this test program allocates under, so counts are exact.
const MemLabelId kTestLabel = kMemGeometry;

SInt64 LiveAllocations(MemLabelId label)
{
    return GetMemoryLabelStats(label).allocationCount;
}

bool IsInsideObject(const core::string& s)
{
    const char* object = reinterpret_cast<const char*>(&s);
    return s.c_str() >= object && s.c_str() < object + sizeof(s);
}

// Checks that no free in the scope named a label other than the allocating one. The memory manager
// accounts such a free to the allocating label anyway, so only its message shows the fault.
std::atomic<int> s_labelMismatches{0};

void CountLabelMismatch(int, const char* message, const char*, int)
{
    if (std::strstr(message, "freed with label") != nullptr)
        s_labelMismatches.fetch_add(1);
}

class NoLabelMismatch
{
public:
    NoLabelMismatch() : m_Previous(SetMemoryLogHandler(&CountLabelMismatch)) { s_labelMismatches = 0; }
    ~NoLabelMismatch()
    {
        SetMemoryLogHandler(m_Previous);
        EXPECT_EQ(s_labelMismatches.load(), 0);
    }

private:
    MemoryLogHandler m_Previous;
};
} // namespace

TEST(String, LayoutIs40BytesWithInlineCharactersUpTo15)
{
    static_assert(sizeof(core::string) == 40);
    struct Case
    {
        size_t length;
        bool inlineChars;
    };
    const Case cases[] = {{0, true}, {1, true}, {15, true}, {16, false}, {17, false}, {200, false}};
    const std::string source(200, 'x');
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        NoLabelMismatch check;
        const SInt64 before = LiveAllocations(kTestLabel);
        {
            core::string s(source.c_str(), c.length, kTestLabel);
            EXPECT_EQ(IsInsideObject(s), c.inlineChars);
            EXPECT_EQ(LiveAllocations(kTestLabel) - before, c.inlineChars ? 0 : 1);
            EXPECT_EQ(s.capacity(), c.inlineChars ? 15u : c.length);
            EXPECT_EQ(Text(s), source.substr(0, c.length));
            EXPECT_EQ(s.c_str()[c.length], '\0');
            if (!c.inlineChars)
            {
                EXPECT_EQ(GetAllocatedLabel(s.c_str()), kTestLabel);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(s.c_str()) % 16, 0u);
                EXPECT_EQ(GetAllocatedSize(s.c_str()), c.length + 1);
            }
        }
        EXPECT_EQ(LiveAllocations(kTestLabel), before);
    }
}

TEST(String, AssignFromOwnCharactersMovesInPlace)
{
    // (initial text, offset of the source inside it, requested length, expected result)
    struct Case
    {
        const char* initial;
        size_t offset;
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 2, 3, "cde"},
        {"abcdef", 2, 100, "cdef"}, // cut to the characters that exist from the source on
        {"abcdef", 0, 6, "abcdef"},
        {"abcdef", 6, 5, ""},
        {"0123456789abcdefghijXYZ", 10, 13, "abcdefghijXYZ"},
        {"0123456789abcdefghijXYZ", 1, 1000, "123456789abcdefghijXYZ"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.initial);
        SCOPED_TRACE(c.offset);
        NoLabelMismatch check;
        core::string s(c.initial, kTestLabel);
        const SInt64 before = LiveAllocations(kTestLabel);
        const char* buffer = s.c_str();
        s.assign(s.c_str() + c.offset, c.length);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
        EXPECT_EQ(s.c_str(), buffer); // no new storage
        EXPECT_EQ(LiveAllocations(kTestLabel), before);
    }
}

TEST(String, AppendOwnCharactersAcrossTheInlineBoundary)
{
    struct Case
    {
        size_t length;
        size_t offset;
        size_t count;
    };
    const Case cases[] = {
        {7, 0, 7},   // 14: stays inline
        {8, 0, 8},   // 16: moves to the heap while reading the inline source
        {15, 3, 10}, // inline -> heap from the middle
        {20, 0, 20}, // heap grows while reading the old heap buffer
        {40, 5, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        NoLabelMismatch check;
        std::string model;
        for (size_t i = 0; i < c.length; ++i)
            model.push_back(char('a' + i % 26));
        core::string s(model.c_str(), kTestLabel);
        s.append(s.c_str() + c.offset, c.count);
        model.append(model, c.offset, c.count);
        EXPECT_EQ(Text(s), model);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
        if (!IsInsideObject(s))
        {
            EXPECT_EQ(GetAllocatedLabel(s.c_str()), kTestLabel);
        }
    }
    // With room reserved the append happens in place, still reading its own characters.
    core::string s("hello", kTestLabel);
    s.reserve(64);
    const char* buffer = s.c_str();
    s.append(s.c_str() + 1, 4).append(s);
    EXPECT_EQ(Text(s), "helloellohelloello");
    EXPECT_EQ(s.c_str(), buffer);
}

TEST(String, BorrowedTextIsSharedByCopiesAndNeverFreedOrWritten)
{
    NoLabelMismatch check;
    // The external text lives in a labelled block, so any free or write of it is visible.
    const char kText[] = "borrowed external text";
    const size_t length = sizeof(kText) - 1;
    char* external = static_cast<char*>(AllocateMemory(sizeof(kText), 16, kMemFont));
    std::memcpy(external, kText, sizeof(kText));
    const SInt64 fontBefore = LiveAllocations(kMemFont);
    const SInt64 labelBefore = LiveAllocations(kTestLabel);
    {
        core::string owner(std::string(40, 'q').c_str(), kTestLabel);
        owner.borrow(external, length); // frees its own heap buffer first
        EXPECT_EQ(LiveAllocations(kTestLabel), labelBefore);
        EXPECT_TRUE(owner.is_borrowed());
        EXPECT_EQ(owner.capacity(), 0u);

        core::string copy(owner);
        core::string assigned("something else", kTestLabel);
        assigned = owner;
        for (const core::string* s : {&owner, &copy, &assigned})
        {
            EXPECT_TRUE(s->is_borrowed());
            EXPECT_EQ(s->c_str(), external);
            EXPECT_EQ(s->size(), length);
        }

        // Every kind of change takes storage of its own and leaves the external text as it was.
        core::string appended(owner), erased(owner), resized(owner), selfAssigned(owner), written(owner);
        appended.append("!");
        erased.erase(0, 9);
        resized.resize(3);
        selfAssigned.assign(selfAssigned.c_str() + 9, 8);
        written.data()[0] = 'B';
        EXPECT_EQ(Text(appended), std::string(kText) + "!");
        EXPECT_EQ(Text(erased), "external text");
        EXPECT_EQ(Text(resized), "bor");
        EXPECT_EQ(Text(selfAssigned), "external");
        EXPECT_EQ(Text(written), "Borrowed external text");
        for (const core::string* s : {&appended, &erased, &resized, &selfAssigned, &written})
        {
            EXPECT_FALSE(s->is_borrowed());
            EXPECT_NE(s->c_str(), external);
        }
        EXPECT_STREQ(external, kText);

        // An owned copy under an explicit label, as a reader that parses a text in place needs.
        core::string labelled(owner, kTestLabel);
        EXPECT_FALSE(labelled.is_borrowed());
        EXPECT_EQ(GetAllocatedLabel(labelled.c_str()), kTestLabel);
        EXPECT_EQ(Text(labelled), kText);
    }
    EXPECT_EQ(LiveAllocations(kMemFont), fontBefore);
    EXPECT_EQ(LiveAllocations(kTestLabel), labelBefore);
    EXPECT_STREQ(external, kText);
    FreeMemory(external, kMemFont);
}

TEST(String, BufferChangesHandsOnlyUnderItsOwnLabel)
{
    NoLabelMismatch check;
    const SInt64 testBefore = LiveAllocations(kTestLabel);
    const SInt64 stringBefore = LiveAllocations(kMemString);
    {
        const std::string longText(30, 'z');
        core::string a(longText.c_str(), kTestLabel);
        core::string b(longText.c_str(), kMemString);
        core::string c(kTestLabel);
        c = std::move(a); // same label: the buffer moves
        EXPECT_EQ(GetAllocatedLabel(c.c_str()), kTestLabel);
        EXPECT_TRUE(a.empty());
        core::string d(kTestLabel);
        d = std::move(b); // other label: copied into d's own label
        EXPECT_EQ(GetAllocatedLabel(d.c_str()), kTestLabel);
        EXPECT_EQ(Text(d), longText);
        core::string e(std::move(d)); // a moved-to string adopts the label with the buffer
        EXPECT_EQ(e.get_memory_label(), kTestLabel);
        e.assign(std::string(100, 'y').c_str()); // reallocation under the string's label
        EXPECT_EQ(GetAllocatedLabel(e.c_str()), kTestLabel);
    }
    EXPECT_EQ(LiveAllocations(kTestLabel), testBefore);
    EXPECT_EQ(LiveAllocations(kMemString), stringBefore);
}

TEST(String, ResizeEraseAndRelease)
{
    struct Case
    {
        const char* initial;
        int op;
        size_t a;
        size_t b;
        const char* expected;
    };
    enum
    {
        kResize,
        kErase
    };
    const Case cases[] = {
        {"abcdefghijklmnopqrst", kResize, 3, 0, "abc"},
        {"abc", kResize, 6, 'x', "abcxxx"},
        {"abcdefghijklm", kResize, 18, '-', "abcdefghijklm-----"},
        {"abcdef", kErase, 1, 2, "adef"},
        {"abcdef", kErase, 4, 100, "abcd"},
        {"abcdef", kErase, 0, core::string::npos, ""},
        {"abcdefghijklmnopqrstuvwxyz", kErase, 5, 16, "abcdevwxyz"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.initial);
        core::string s(c.initial);
        if (c.op == kResize)
            s.resize(c.a, char(c.b));
        else
            s.erase(c.a, c.b);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }

    core::string s("abc");
    {
        ScopedLogCapture capture;
        s.erase(4, 1); // position past the end: a caller error, reported, string unchanged
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_TRUE(capture.Contains("pos <= this->m_Size"));
    }
    EXPECT_EQ(Text(s), "abc");

    const SInt64 before = LiveAllocations(kTestLabel);
    core::string r(std::string(50, 'r').c_str(), kTestLabel);
    r.release();
    EXPECT_EQ(LiveAllocations(kTestLabel), before);
    EXPECT_TRUE(r.empty());
    EXPECT_STREQ(r.c_str(), "");
}

TEST(String, FindAndCompare)
{
    const core::string text("abcabcXYZ");
    struct FindCase
    {
        const char* needle;
        size_t pos;
        size_t expected;
    };
    const FindCase finds[] = {
        {"abc", 0, 0},
        {"abc", 1, 3},
        {"abc", 4, core::string::npos},
        {"XYZ", 0, 6},
        {"XYZW", 0, core::string::npos},
        {"", 9, 9},
        {"", 10, core::string::npos},
        {"Z", 8, 8},
        {"q", 0, core::string::npos},
    };
    for (const FindCase& f : finds)
    {
        SCOPED_TRACE(f.needle);
        EXPECT_EQ(text.find(f.needle, f.pos), f.expected);
    }
    EXPECT_EQ(text.find('c', 3), 5u);
    EXPECT_EQ(size_t(-1), core::string::npos);

    struct CompareCase
    {
        const char* a;
        const char* b;
        int mode;
        int sign;
    };
    const CompareCase compares[] = {
        {"abc", "abc", 0, 0}, {"abc", "abd", 0, -1},
        {"abd", "abc", 0, 1}, {"ab", "abc", 0, -1},
        {"abc", "ab", 0, 1},  {"ABC", "abc", 0, -1},
        {"ABC", "abc", 1, 0}, {"Hello_World", "hello_world", 1, 0},
        {"a[", "A{", 1, -1}, // '[' sorts below '{', and only letters fold
        {"\xE9", "e", 0, 1}, // bytes compare unsigned
        {"", "", 0, 0},       {"", "a", 1, -1},
    };
    for (const CompareCase& c : compares)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const core::string a(c.a);
        const core::string b(c.b);
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(a.compare(b, c.mode)), c.sign);
        EXPECT_EQ(sign(a.compare(c.b, c.mode)), c.sign);
        if (c.mode == 0)
        {
            EXPECT_EQ(a < b, c.sign < 0);
            EXPECT_EQ(a == b, c.sign == 0);
            EXPECT_EQ(a == c.b, c.sign == 0);
        }
    }
}
