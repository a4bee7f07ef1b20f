// Stack-trace cleaning, case by case: what a log window shows of a raw script trace.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
std::string CleanTests_Clean(const char* text)
{
    core::string out;
    CleanStackTrace(text, out);
    return std::string(out.c_str(), out.size());
}

// Sets the file system's current folder for one test.
struct CleanTests_ScopedFolder
{
    explicit CleanTests_ScopedFolder(const char* folder) : m_Previous(GetCurrentDirectory())
    {
        GetGlobalFileSystem().SetCurrentDirectory(folder);
    }
    ~CleanTests_ScopedFolder() { GetGlobalFileSystem().SetCurrentDirectory(m_Previous.c_str()); }
    core::string m_Previous;
};
} // namespace

TEST(CleanStackTrace, CaseTable)
{
    // Written with backslashes, as a Windows folder: the prefix compares with slashes.
    CleanTests_ScopedFolder folder("\\proj\\game");
    const std::string here = "/proj/game/";
    struct CleanCase
    {
        std::string raw;
        std::string cleaned;
    };
    const CleanCase cases[] = {
        // A runtime frame: "at ", the offset block and the unknown file go.
        {"at Game.Enemy.Hit (int damage) [0x0001a] in <filename unknown>:0", "Game.Enemy.Hit (int damage)\n"},
        // A frame with a file under the current folder.
        {"at Game.Enemy.Hit () [0x0001a] in " + here + "Assets/Enemy.cs:42",
         "Game.Enemy.Hit () (at Assets/Enemy.cs:42)\n"},
        // Backslashes become slashes before the folder is removed.
        {"at Game.Door.Open () [0x00000] in C:\\work\\Assets\\Door.cs:7",
         "Game.Door.Open () (at C:/work/Assets/Door.cs:7)\n"},
        // Already cleaned game frames keep their text apart from the folder prefix.
        {"Game.Enemy.Update () (at " + here + "Assets/Enemy.cs:10)",
         "Game.Enemy.Update () (at Assets/Enemy.cs:10)\n"},
        // A run of engine frames keeps only the innermost, cut before " (at".
        {"KovraEngine.Object.Destroy () (at Runtime/Object.cs:5)\n"
         "KovraEngine.ScriptBehaviour.Kill () (at Runtime/ScriptBehaviour.cs:9)\n"
         "Game.Enemy.Die () (at Assets/Enemy.cs:30)",
         "KovraEngine.ScriptBehaviour.Kill ()\nGame.Enemy.Die () (at Assets/Enemy.cs:30)\n"},
        // The last line is never treated as an internal frame.
        {"Game.Enemy.Die ()\nSystem.Threading.Run () (at x.cs:1)",
         "Game.Enemy.Die ()\nSystem.Threading.Run () (at x.cs:1)\n"},
        // Dropped lines: empty, unmanaged, wrappers, unknown methods, bracketed notes.
        {"  \r\nin (unmanaged) 0x1234\n(wrapper managed-to-native) Foo.Bar ()\n"
         "Game.A () (wrapper delegate-invoke)\nat <0x00000> <unknown method>\n[Game.Notes]\nGame.B ()\t",
         "Game.B ()\n"},
        // The editor's game-view rendering ends the trace.
        {"Game.A ()\nKovraEditor.EditorGUIUtility:RenderGameViewCameras ()\nGame.B ()", "Game.A ()\n"},
        // An offset block without its closing bracket stays.
        {"at Game.A () [0x12", "Game.A () [0x12\n"},
        // Only the last "  in " becomes " (at ".
        {"at Game.A (string  in ) [0x1] in " + here + "A.cs:3", "Game.A (string  in ) (at A.cs:3)\n"},
        {"", ""},
    };
    for (const CleanCase& c : cases)
    {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(CleanTests_Clean(c.raw.c_str()), c.cleaned);
    }
}

TEST(CleanStackTrace, NullLeavesTheOutputAndTextIsAppended)
{
    core::string out("kept");
    CleanStackTrace(nullptr, out);
    EXPECT_STREQ(out.c_str(), "kept");
    CleanStackTrace("Game.A ()", out);
    EXPECT_STREQ(out.c_str(), "keptGame.A ()\n");
}

TEST(CleanStackTrace, ArbitraryTextNeverBreaksItAndGameFramesSurvive)
{
    // Fragments of frame syntax put together at random: no crash, and a game frame appended at the
    // end (not after an engine frame it could be merged with) always survives.
    const char* const fragments[] = {"at ",
                                     "KovraEngine.",
                                     "System.",
                                     "[0x",
                                     "]",
                                     "  in ",
                                     "<filename unknown>:0",
                                     "(wrapper managed-to-native)",
                                     "\n",
                                     "\r",
                                     "\\",
                                     " (at",
                                     "[",
                                     "Game.",
                                     "x"};
    UInt32 state = 12345;
    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        const int pieces = int(state % 12);
        for (int i = 0; i < pieces; ++i)
        {
            state = state * 1664525u + 1013904223u;
            text += fragments[(state >> 16) % (sizeof(fragments) / sizeof(fragments[0]))];
        }
        state = state * 1664525u + 1013904223u;
        text += "\nGame.Player.Jump () (at Assets/Player.cs:3)";
        const std::string cleaned = CleanTests_Clean(text.c_str());
        ASSERT_NE(cleaned.find("Game.Player.Jump () (at Assets/Player.cs:3)\n"), std::string::npos) << text;
    }
}
