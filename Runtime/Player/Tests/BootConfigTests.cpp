// Start-up options: argument and file parsing into the registry, the boolean and "%u" readers and
// the option records, and files that are missing, empty, huge or binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Files/Tests/FilesTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/BootConfig.h"

namespace
{
void ParseArgs(BootConfig& config, const std::vector<const char*>& args)
{
    ParseBootArguments(config, args.data(), static_cast<int>(args.size()));
}

std::string ValueOrNull(const BootConfig& config, const char* name, size_t index = 0)
{
    const char* value = config.GetValue(name, index);
    return value != nullptr ? std::string("'") + value + "'" : std::string("null");
}
} // namespace

TEST(BootConfig, ParseBoolFollowsTheWordTablesElseTheDefault)
{
    struct Case
    {
        std::vector<const char*> args;
        bool expectedWithDefaultFalse;
        bool expectedWithDefaultTrue;
    };
    const Case cases[] = {
        {{}, false, true},         // absent
        {{"-other"}, false, true}, // another option only
        {{"-opt"}, true, true},    // present without a value
        {{"-opt="}, true, true},   // empty value
        {{"-opt", "TRUE"}, true, true},
        {{"-opt", "Yes"}, true, true},
        {{"-opt", "1"}, true, true},
        {{"-opt", "oN"}, true, true},
        {{"-opt", "False"}, false, false},
        {{"-opt", "NO"}, false, false},
        {{"-opt", "0"}, false, false},
        {{"-opt", "off"}, false, false},
        {{"-opt", "maybe"}, false, true}, // other text
        {{"-opt", "2"}, false, true},
        {{"-opt", "yess"}, false, true}, // a word must match whole
        {{"-opt", "of"}, false, true},
        {{"-opt=no", "-opt=yes"}, false, false}, // the first value decides
    };
    for (const Case& c : cases)
    {
        std::string trace;
        for (const char* a : c.args)
            trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        BootConfig config;
        ParseArgs(config, c.args);
        EXPECT_EQ(config.ParseBool("opt", false), c.expectedWithDefaultFalse);
        EXPECT_EQ(config.ParseBool("opt", true), c.expectedWithDefaultTrue);
    }
}

TEST(BootConfig, ArgumentsNameOptionsAndTheirValues)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* name;
        bool present;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {{"-a", "v"}, "a", true, "'v'", "null"},
        {{"--a", "v"}, "a", true, "'v'", "null"},
        {{"-a", "-b"}, "a", true, "null", "null"}, // the next option is no value
        {{"-a", "-b"}, "b", true, "null", "null"},
        {{"-a=x y"}, "a", true, "'x y'", "null"},
        {{"-a", ""}, "a", true, "''", "null"},
        {{"stray", "-a"}, "stray", false, "null", "null"},
        {{"-a", "1", "-a", "2"}, "a", true, "'1'", "'2'"},
        {{"-a", "-a", "2"}, "a", true, "'2'", "null"}, // values are collected over occurrences
        {{"-", "--", "-=v"}, "", false, "null", "null"},
        {{"-", "--", "-=v"}, "=v", false, "null", "null"},
        {{nullptr, "-a", "v"}, "a", true, "'v'", "null"},
        {{"-A", "v"}, "a", false, "null", "null"}, // names are exact
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BootConfig config;
        config.AddOption("left", 4, "over", 4); // a parse starts from an empty registry
        ParseArgs(config, c.args);
        EXPECT_FALSE(config.HasKey("left"));
        EXPECT_EQ(config.HasKey(c.name), c.present);
        EXPECT_EQ(ValueOrNull(config, c.name, 0), c.first);
        EXPECT_EQ(ValueOrNull(config, c.name, 1), c.second);
    }
    BootConfig config;
    ParseBootArguments(config, nullptr, 3); // no array: nothing, whatever the count
    EXPECT_FALSE(config.HasKey("a"));
}

TEST(BootConfig, RecordsReadTheirOptionWhenAsked)
{
    BootConfig config;
    // Declared before the parse, as static records are.
    const BootConfig::BoolParameter skinning(config, "disable-gpu-skinning", false);
    const BootConfig::UInt32Parameter stack(config, "preload-manager-thread-stack-size", 0);
    const BootConfig::StringParameter sync(config, "gfx-jobs-sync");
    EXPECT_FALSE(skinning());
    EXPECT_EQ(stack(), 0u);
    EXPECT_EQ(sync(), nullptr);

    struct Case
    {
        std::vector<const char*> args;
        UInt32 expected;
    };
    const Case cases[] = {
        {{"-preload-manager-thread-stack-size", "65536"}, 65536u},
        {{"-preload-manager-thread-stack-size", " 12kb"}, 12u}, // text after the digits is ignored
        {{"-preload-manager-thread-stack-size=+7"}, 7u},
        {{"-preload-manager-thread-stack-size=-1"}, 0xFFFFFFFFu}, // as "%u" reads a sign
        {{"-preload-manager-thread-stack-size=4294967295"}, 0xFFFFFFFFu},
        {{"-preload-manager-thread-stack-size=4294967296"}, 0u}, // does not fit: the default
        {{"-preload-manager-thread-stack-size", "abc"}, 0u},
        {{"-preload-manager-thread-stack-size="}, 0u},
        {{"-preload-manager-thread-stack-size"}, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.back());
        ParseArgs(config, c.args);
        EXPECT_EQ(stack(), c.expected);
    }
    ParseArgs(config, {"-disable-gpu-skinning", "-gfx-jobs-sync", "WAIT-FOR-PRESENT"});
    EXPECT_TRUE(skinning());
    EXPECT_STREQ(sync(), "WAIT-FOR-PRESENT");

    // The process-wide registry is one object, and the global forms parse into it.
    BootConfig& global = BootConfig::GetGlobalConfig();
    EXPECT_EQ(&global, &BootConfig::GetGlobalConfig());
    const char* args[] = {"-force-gfx-mt"};
    ParseBootArguments(args, 1);
    EXPECT_TRUE(BootConfig::BoolParameter(global, "force-gfx-mt", false)());
    ParseBootArguments(nullptr, 0);
    EXPECT_FALSE(global.HasKey("force-gfx-mt"));
}

TEST(BootConfig, FileLinesMergeAfterTheArguments)
{
    ScratchFolder folder;
    const std::string path = folder / "boot.config";
    // The text holds a NUL, so its length comes from the array, not from strlen.
    static const char kText[] = "gfx-enable-gfx-jobs=1\r\n"
                                "  spaced name  =  value with spaces  \n"
                                "\n   \n"
                                "flag\n"
                                "=no name\n"
                                "k=a=b\n"
                                "empty=\n"
                                "shared=file\n"
                                "cr-only=1\rnul=2\0after-nul=3\n"
                                "last-without-newline=yes";
    WriteTestFile(path, std::string(kText, sizeof(kText) - 1));
    struct Expect
    {
        const char* name;
        bool present;
        std::string first;
        std::string second;
    };
    const Expect expected[] = {
        {"gfx-enable-gfx-jobs", true, "'1'", "null"},
        {"spaced name", true, "'value with spaces'", "null"},
        {"flag", true, "null", "null"},
        {"", false, "null", "null"},
        {"k", true, "'a=b'", "null"},
        {"empty", true, "''", "null"},
        {"shared", true, "'cli'", "'file'"}, // the command line's value comes first
        {"cr-only", true, "'1'", "null"},
        {"nul", true, "'2'", "null"},
        {"after-nul", true, "'3'", "null"},
        {"last-without-newline", true, "'yes'", "null"},
        {"only-cli", true, "null", "null"},
    };
    BootConfig config;
    config.AddOption("stale", 5, nullptr, 0);
    const char* args[] = {"-shared", "cli", "-only-cli"};
    ScopedLogCapture capture;
    ASSERT_TRUE(ReadBootConfigFile(config, args, 3, path.c_str()));
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_FALSE(config.HasKey("stale"));
    for (const Expect& e : expected)
    {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(config.HasKey(e.name), e.present);
        EXPECT_EQ(ValueOrNull(config, e.name, 0), e.first);
        EXPECT_EQ(ValueOrNull(config, e.name, 1), e.second);
    }
}

TEST(BootConfig, MissingEmptyHugeAndBinaryFilesNeverFail)
{
    ScratchFolder folder;
    BootConfig config;
    const char* args[] = {"-kept"};
    ParseBootArguments(config, args, 1);

    // Cannot be opened: false, and the registry is as it was.
    const std::string missing = folder / "absent.config";
    const char* const refused[] = {missing.c_str(), folder.Path().c_str(), nullptr};
    for (const char* path : refused)
    {
        SCOPED_TRACE(path != nullptr ? path : "null");
        EXPECT_FALSE(ReadBootConfigFile(config, nullptr, 0, path));
        EXPECT_TRUE(config.HasKey("kept"));
    }

    // Empty: true, the arguments alone.
    const std::string empty = folder / "empty.config";
    WriteTestFile(empty, "");
    EXPECT_TRUE(ReadBootConfigFile(config, args, 1, empty.c_str()));
    EXPECT_TRUE(config.HasKey("kept"));

    // Huge: many chunks of lines, one line over the limit (skipped with one warning), one exactly at it.
    std::string huge;
    for (int i = 0; i < 200000; ++i)
        huge += "option-" + std::to_string(i) + "=" + std::to_string(i * 3) + "\n";
    huge += "too-long=" + std::string(kMaxBootConfigLineBytes, 'x') + "\n";
    huge += "at-limit=" + std::string(kMaxBootConfigLineBytes - 9, 'y') + "\n";
    huge += "final=1\n";
    const std::string hugePath = folder / "huge.config";
    WriteTestFile(hugePath, huge);
    {
        ScopedLogCapture capture;
        ASSERT_TRUE(ReadBootConfigFile(config, nullptr, 0, hugePath.c_str()));
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_TRUE(capture.Contains("1 line(s) longer than 65536 bytes ignored"));
    }
    EXPECT_STREQ(config.GetValue("option-0"), "0");
    EXPECT_STREQ(config.GetValue("option-199999"), "599997");
    EXPECT_FALSE(config.HasKey("too-long"));
    ASSERT_NE(config.GetValue("at-limit"), nullptr);
    EXPECT_EQ(std::string(config.GetValue("at-limit")).size(), kMaxBootConfigLineBytes - 9);
    EXPECT_STREQ(config.GetValue("final"), "1");

    // Binary: every byte value, pseudo-random, with long runs between line breaks.
    std::string binary;
    UInt32 state = 12345;
    for (int i = 0; i < 3 * 65536 + 17; ++i)
    {
        state = state * 1664525u + 1013904223u;
        binary.push_back(static_cast<char>(state >> 24));
    }
    const std::string binaryPath = folder / "binary.config";
    WriteTestFile(binaryPath, binary);
    ASSERT_TRUE(ReadBootConfigFile(config, args, 1, binaryPath.c_str()));
    EXPECT_TRUE(config.HasKey("kept"));
    EXPECT_FALSE(config.ParseBool("absent-from-any-file", false));
}
