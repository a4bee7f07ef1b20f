// Cleaning of script stack traces for display. Runtime-internal frames go, consecutive engine and
// class-library frames collapse to the one that called into game code, and the runtime's frame
// text "at Method (args) [0x1a] in /project/Assets/File.cs:12" becomes
// "Method (args) (at Assets/File.cs:12)", paths relative to the current folder.
#include <cstring>
#include <string_view>

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
const char* const kStackTraceInternalPrefixes[] = {"KovraEditor.", "KovraEngine.", "System.",
                                                   "KovraScript.Lang.", "Boo.Lang."};

bool StackTrace_StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StackTrace_IsInternalFrame(std::string_view line)
{
    for (const char* prefix : kStackTraceInternalPrefixes)
        if (StackTrace_StartsWith(line, prefix))
            return true;
    return false;
}

std::string_view StackTrace_Trim(std::string_view line)
{
    const char* const kSpace = " \t\r";
    const size_t first = line.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return std::string_view();
    return line.substr(first, line.find_last_not_of(kSpace) - first + 1);
}

void StackTrace_EraseAll(core::string& line, const char* needle)
{
    const size_t length = std::strlen(needle);
    if (length == 0)
        return;
    for (size_t at = line.find(needle); at != core::string::npos; at = line.find(needle, at))
        line.erase(at, length);
}

// Step 5 of the cleaning, on one kept frame.
void StackTrace_RewriteFrame(core::string& line, const core::string& folderPrefix)
{
    if (StackTrace_StartsWith(std::string_view(line.c_str(), line.size()), "at "))
        line.erase(0, 3);
    const size_t offsetBlock = line.find("[0x");
    if (offsetBlock != core::string::npos)
    {
        const size_t close = line.find(']', offsetBlock);
        if (close != core::string::npos)
            line.erase(offsetBlock, close - offsetBlock + 1);
    }
    StackTrace_EraseAll(line, "  in <filename unknown>:0");
    for (char& c : line)
        if (c == '\\')
            c = '/';
    if (!folderPrefix.empty())
        StackTrace_EraseAll(line, folderPrefix.c_str());

    const std::string_view view(line.c_str(), line.size());
    const size_t lastIn = view.rfind("  in ");
    if (lastIn != std::string_view::npos)
    {
        core::string rewritten(line.c_str(), lastIn, kMemTempAlloc);
        rewritten.append(" (at ");
        rewritten.append(line.c_str() + lastIn + 5);
        rewritten.push_back(')');
        line = rewritten;
    }
}
} // namespace

void CleanStackTrace(const char* text, core::string& out)
{
    if (text == nullptr)
        return;
    core::string folderPrefix(kMemTempAlloc);
    const core::string folder = GetCurrentDirectory();
    if (!folder.empty())
    {
        folderPrefix.assign(folder.c_str(), folder.size());
        folderPrefix.push_back('/');
        for (char& c : folderPrefix)
            if (c == '\\')
                c = '/';
    }

    std::string_view rest(text);
    while (true)
    {
        const size_t end = rest.find('\n');
        const bool isLast = end == std::string_view::npos;
        const std::string_view raw = isLast ? rest : rest.substr(0, end);
        const std::string_view next = isLast ? std::string_view() : rest.substr(end + 1);
        rest = next;

        std::string_view line = StackTrace_Trim(raw);
        if (!line.empty() && !StackTrace_StartsWith(line, "in (unmanaged)"))
        {
            if (StackTrace_StartsWith(line, "KovraEditor.EditorGUIUtility:RenderGameViewCameras"))
                break;
            bool keep = true;
            if (!isLast && StackTrace_IsInternalFrame(line))
            {
                // Only the innermost of a run of engine frames stays: the one game code called.
                const size_t nextEnd = next.find('\n');
                if (StackTrace_IsInternalFrame(next.substr(0, nextEnd)))
                    keep = false;
                else
                    line = line.substr(0, line.find(" (at"));
            }
            if (keep && (line.find("(wrapper managed-to-native)") != std::string_view::npos ||
                         line.find("(wrapper delegate-invoke)") != std::string_view::npos ||
                         line.find("at <0x00000> <unknown method>") != std::string_view::npos ||
                         (line.front() == '[' && line.back() == ']')))
                keep = false;
            if (keep)
            {
                core::string frame(line.data(), line.size(), kMemTempAlloc);
                StackTrace_RewriteFrame(frame, folderPrefix);
                out.append(frame);
                out.push_back('\n');
            }
        }
        if (isLast)
            break;
    }
}
