// sample-data [--serialized-to FOLDER] <data folder>: writes the player's sample data folder (see
// SampleData.h); with --serialized-to the serialized files go to FOLDER, to be packed as the data
// archive of the data folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sample-data/SampleData.h"

int main(int argc, char** argv)
{
    std::string serializedFolder;
    int next = 1;
    if (argc == 4 && std::strcmp(argv[1], "--serialized-to") == 0)
    {
        serializedFolder = argv[2];
        next = 3;
    }
    if (next != argc - 1 || argv[next][0] == '-')
    {
        std::fprintf(stderr, "usage: sample-data [--serialized-to FOLDER] <data folder>\n");
        return 2;
    }
    RegisterSampleDataTypes();
    SampleDataSummary summary;
    if (!BuildSampleData(argv[next], serializedFolder, &summary))
        return 1;
    std::printf("sample-data: %d serialized files, %d game objects in the first scene, written to %s\n",
                summary.fileCount, summary.gameObjectCount,
                serializedFolder.empty() ? argv[next] : serializedFolder.c_str());
    return 0;
}
