// The live-object file writer (see the header).
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/TypeTree.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

namespace
{
struct LiveObjectWriter_Location
{
    size_t file;
    SInt64 pathID;
};
std::unordered_map<SInt32, LiveObjectWriter_Location>* s_liveObjectLocations = nullptr;
size_t s_liveObjectWritingFile = 0;
std::vector<std::vector<size_t>>* s_liveObjectExternals = nullptr; // per file: referenced files, entry order

void LiveObjectWriter_InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    *outID = FileLocalIdentifier();
    const auto it = s_liveObjectLocations->find(instanceID);
    if (it == s_liveObjectLocations->end())
        return;
    outID->pathID = it->second.pathID;
    if (it->second.file == s_liveObjectWritingFile)
        return;
    std::vector<size_t>& externals = (*s_liveObjectExternals)[s_liveObjectWritingFile];
    const size_t index =
        static_cast<size_t>(std::find(externals.begin(), externals.end(), it->second.file) - externals.begin());
    if (index == externals.size())
        externals.push_back(it->second.file);
    outID->fileID = static_cast<SInt32>(index + 1);
}
// The script asset of a script-backed object (0 for every other object).
SInt32 LiveObjectWriter_ScriptOf(Object& object)
{
    IManagedObjectHost* host = GetManagedObjectHost(&object);
    const SerializableManagedRef* reference = host != nullptr ? host->GetManagedReference() : nullptr;
    return reference != nullptr ? reference->GetScript() : 0;
}
const PersistentManagerHooks s_liveObjectWriteHooks = {nullptr, &LiveObjectWriter_InstanceIDToFileLocalID,
                                                       nullptr, nullptr};
} // namespace

bool WriteLiveObjectFiles(const std::string& directory, const std::vector<LiveObjectFile>& files)
{
    // Without the object model's transfer passes game objects and components write no fields and an
    // empty type tree, a file the loader refuses. They are installed by the persistent manager's
    // start-up, which a writer that runs first has not seen.
    InitializeObjectModelSerialization();
    std::unordered_map<SInt32, LiveObjectWriter_Location> locations;
    std::vector<std::vector<size_t>> externals(files.size());
    for (size_t f = 0; f < files.size(); ++f)
        for (const auto& entry : files[f].objects)
            locations[entry.second->GetInstanceID()] = {f, entry.first};
    s_liveObjectLocations = &locations;
    s_liveObjectExternals = &externals;
    SetPersistentManagerHooks(&s_liveObjectWriteHooks);
    bool written = true;
    for (size_t f = 0; f < files.size(); ++f)
    {
        s_liveObjectWritingFile = f;
        // Files list their objects by ascending path ID.
        std::vector<std::pair<SInt64, Object*>> objects = files[f].objects;
        std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        FixtureFile file;
        std::vector<TypeTree> trees;
        trees.reserve(objects.size());
        // One type record per class and script: script-backed objects of different scripts have
        // different fields, and the record names the script so the loader can build its instance
        // before the object is read.
        std::vector<std::pair<const TypeDescriptor*, SInt32>> treeKeys;
        for (const auto& entry : objects)
        {
            const TypeDescriptor* type = entry.second->GetType();
            // A script outside the written set cannot be named: such objects share their class's record.
            const SInt32 ownScript = LiveObjectWriter_ScriptOf(*entry.second);
            FileLocalIdentifier scriptID;
            LiveObjectWriter_InstanceIDToFileLocalID(ownScript, &scriptID);
            const SInt32 script = scriptID.pathID != 0 ? ownScript : 0;
            const auto key = std::make_pair(type, script);
            const size_t index =
                static_cast<size_t>(std::find(treeKeys.begin(), treeKeys.end(), key) - treeKeys.begin());
            if (index == treeKeys.size())
            {
                treeKeys.push_back(key);
                trees.emplace_back();
                GenerateTypeTree(*entry.second, trees.back(), 0);
                FixtureType record;
                record.classID = type->persistentTypeID;
                record.tree = &trees.back();
                if (script != 0)
                {
                    record.scriptTypeIndex = static_cast<SInt16>(file.scriptTypes.size());
                    file.scriptTypes.push_back(FixtureScriptType{scriptID.fileID, scriptID.pathID});
                }
                file.types.push_back(record);
            }
            FixtureObject object;
            object.pathID = entry.first;
            object.typeField = static_cast<UInt32>(index);
            object.data = FixtureObjectBytes(*entry.second, kReadWriteFromSerializedFile);
            file.objects.push_back(std::move(object));
        }
        for (size_t external : externals[f])
        {
            FixtureExternal entry;
            entry.path = files[external].name.c_str();
            file.externals.push_back(entry);
        }
        const std::vector<UInt8> bytes = WriteSerializedFile(file);
        const std::string path = directory + "/" + files[f].name;
        FILE* out = std::fopen(path.c_str(), "wb");
        written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && written;
        if (out != nullptr)
            std::fclose(out);
    }
    SetPersistentManagerHooks(nullptr);
    s_liveObjectLocations = nullptr;
    s_liveObjectExternals = nullptr;
    return written;
}

void DestroyLiveObjects(const std::vector<Object*>& objects)
{
    for (Object* object : objects)
    {
        if (object->Is<GameObject>())
            DestroyObjectImmediate(object);
        else
            DestroySingleObject(object);
    }
}
