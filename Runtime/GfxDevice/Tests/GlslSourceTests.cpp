// Splitting combined GLSL texts by stage and parsing uniform names.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GlslSource.h"

TEST(GlslSource, ExtractIfdefBlocksCases)
{
    const struct
    {
        const char* name;
        const char* define;
        const char* source;
        const char* body;
        const char* remaining;
    } cases[] = {
        {"one block between lines", "VERTEX",
         "first\n#ifdef VERTEX\nvbody\n#endif\nsecond\n#ifdef FRAGMENT\nfbody\n#endif\nlast\n", "\nvbody\n",
         "first\nsecond\n#ifdef FRAGMENT\nfbody\n#endif\nlast\n"},
        {"the other stage of the left-over text", "FRAGMENT", "first\nsecond\n#ifdef FRAGMENT\nfbody\n#endif\nlast\n",
         "\nfbody\n", "first\nsecond\nlast\n"},
        {"nested conditional stays in the body", "VERTEX",
         "#ifdef VERTEX\na\n#if X\nb\n#endif\nc\n#endif\nrest", "\na\n#if X\nb\n#endif\nc\n", "rest"},
        {"no block keeps the source", "VERTEX", "#ifdef FRAGMENT\nf\n#endif\n", "", "#ifdef FRAGMENT\nf\n#endif\n"},
        {"longer define with the same start is another block", "VERTEX",
         "#ifdef VERTEX_LIGHTS\nx\n#endif\n#ifdef VERTEX\tv\n#endif\n", "\tv\n", "#ifdef VERTEX_LIGHTS\nx\n#endif\n"},
        {"two blocks are concatenated", "VERTEX", "#ifdef VERTEX\na\n#endif\nmid\n#ifdef VERTEX\nb\n#endif\nend",
         "\na\n\nb\n", "mid\nend"},
        {"unterminated block stays in the remaining text", "VERTEX",
         "#ifdef VERTEX\na\n#endif\nmid\n#ifdef VERTEX\nb\n", "\na\n", "mid\n#ifdef VERTEX\nb\n"},
        {"endif at the very end", "VERTEX", "x\n#ifdef VERTEX\na\n#endif", "\na\n", "x\n"},
        {"pattern at the very end is no block", "VERTEX", "x\n#ifdef VERTEX", "", "x\n#ifdef VERTEX"},
    };
    for (const auto& c : cases)
    {
        core::string remaining("stale");
        const core::string body = ExtractIfdefBlocks(c.define, core::string(c.source), &remaining);
        EXPECT_STREQ(c.body, body.c_str()) << c.name;
        EXPECT_STREQ(c.remaining, remaining.c_str()) << c.name;
        EXPECT_STREQ(c.body, ExtractIfdefBlocks(c.define, core::string(c.source)).c_str()) << c.name;
    }
}

TEST(GlslSource, ExtractedTextsTakeTheSourceLabel)
{
    const core::string source("#ifdef VERTEX\na long enough body to live on the heap\n#endif\nand a long remaining text",
                              kMemGfxDevice);
    core::string remaining;
    const core::string body = ExtractIfdefBlocks("VERTEX", source, &remaining);
    EXPECT_EQ(kMemGfxDevice.identifier, body.get_memory_label().identifier);
}

TEST(GlslSource, ArrayUniformNames)
{
    const struct
    {
        const char* name;
        int arraySize;
        bool isArray;
        bool endsWithZero;
    } cases[] = {
        {"lights[0]", 1, true, true}, {"lights", 4, true, false}, {"lights", 1, false, false},
        {"[0]", 1, false, false},     {"a[0]", 0, true, true},    {"a[1]", 1, false, false},
    };
    for (const auto& c : cases)
    {
        bool endsWithZero = !c.endsWithZero;
        EXPECT_EQ(c.isArray, IsArrayUniformName(c.name, strlen(c.name), c.arraySize, &endsWithZero)) << c.name;
        EXPECT_EQ(c.endsWithZero, endsWithZero) << c.name;
    }
}

TEST(GlslSource, StructArrayUniformNames)
{
    const struct
    {
        const char* name;
        bool isStructMember;
        const char* arrayName;
        const char* memberName;
        int index;
        const char* error;
    } cases[] = {
        {"props[3].color", true, "props", "color", 3, ""},
        {"props[12].color.r", true, "props", "color.r", 12, ""},
        {"props[0].color", true, "props", "color", 0, ""},
        {"propsArray.color", true, "propsArray", "color", 0, ""},
        {"props", false, "", "", -1, ""},
        {"props[2]", false, "", "", -1, ""},
        {"props[x].color", true, "", "", -1, "array index of struct parameter 'props[x].color' cannot be recognized"},
        {"props[-1].color", true, "", "", -1, "array index of struct parameter 'props[-1].color' cannot be recognized"},
        {"props[].color", true, "", "", -1, "array index of struct parameter 'props[].color' cannot be recognized"},
        {"props[99999999999].c", true, "", "", -1,
         "array index of struct parameter 'props[99999999999].c' cannot be recognized"},
        {"a[1].b[2].c", true, "", "", -1, "struct parameter 'a[1].b[2].c' has nested arrays"},
    };
    for (const auto& c : cases)
    {
        core::string arrayName, memberName, error;
        int index = -1;
        EXPECT_EQ(c.isStructMember, ParseStructArrayUniformName(core::string(c.name), &arrayName, &memberName, &index, &error))
            << c.name;
        EXPECT_STREQ(c.arrayName, arrayName.c_str()) << c.name;
        EXPECT_STREQ(c.memberName, memberName.c_str()) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
        EXPECT_STREQ(c.error, error.c_str()) << c.name;
    }
}
