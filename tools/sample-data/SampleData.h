// The player's sample data, built with the engine's own writers: the start-up options
// ("boot.config"), the global managers ("globalgamemanagers"), the first scene ("level0") and its
// shared assets ("sharedassets0.assets"), and the folder of script assemblies ("Managed"). The one
// place the player's data is made; it grows with the engine until it builds the game.
#pragma once
#include <string>

struct SampleDataSummary
{
    int gameObjectCount = 0; // game objects of the first scene
    int fileCount = 0;       // serialized files written
};

// Writes the data folder (created when missing; files of earlier runs are replaced). The serialized
// files go to serializedFolder instead when it is not empty: the folder to pack as the data archive,
// while the start-up options and "Managed" stay loose in the data folder. The object model, its
// serialization and the classes written must be registered before the call (see
// RegisterSampleDataTypes). False, with a message on standard error, when a file cannot be written.
bool BuildSampleData(const std::string& dataFolder, const std::string& serializedFolder,
                     SampleDataSummary* outSummary);
// Registers the classes the sample data holds and finalises the type registry.
void RegisterSampleDataTypes();
