// Writes live objects into serialized files, as the project's data builder would: each file lists
// its objects by path ID with their classes' own type trees; a reference to an object of the same
// set is written as a file-local identifier (the file itself, or an external entry naming the other
// file). For tests and benchmarks that load scenes and assets the engine way.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Platform/PlatformTypes.h"

class Object;

struct LiveObjectFile
{
    std::string name; // the file name in the folder, and the path other files name it by
    std::vector<std::pair<SInt64, Object*>> objects; // path ID, object
};

// Writes every file of the set into directory (the objects stay alive). Call while no persistent
// manager is installed: the writer installs the object model's identifier hooks of its own for the
// time of the call and leaves none behind. It installs the object model's transfer passes (for
// good, as the persistent manager's start-up does). False when a file cannot be written.
bool WriteLiveObjectFiles(const std::string& directory, const std::vector<LiveObjectFile>& files);

// Destroys the source objects once their files are written: a game object with its components and
// children, anything else on its own.
void DestroyLiveObjects(const std::vector<Object*>& objects);
