// Script-holding objects in serialized files, against the stand-in scripting backend: the layout
// mismatch message names the script when it can, and the class's own tree places script fields in
// the script instance.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/Tests/ScriptingStandIn.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"

TEST(SerializedFileScriptHosts, MismatchMessageNamesTheScriptWhenKnown)
{
    struct Case
    {
        const char* what;
        bool scripting;
        bool loadedScript;  // the reference names a loaded script asset
        bool unloadedID;    // the reference names an ID nothing is loaded under
        bool attachedCache; // the reference carries the cache of Game.Mover
        const char* name;
    };
    const Case cases[] = {
        {"no script", true, false, false, false, "script unknown or not yet loaded"},
        {"loaded script asset", true, true, false, false, "probably Assets.Mover?"},
        {"script not loaded, cache attached", true, false, true, true, "probably Game.Mover?"},
        {"script not loaded, no cache", true, false, true, false, "script unknown or not yet loaded"},
        {"no scripting backend", false, true, false, false, "script unknown or not yet loaded"},
    };
    const bool wasPlaying = Object::IsPlayMode();
    Object::SetPlayMode(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InstallStandInScripting().failCreation = true; // keeps the host's layout free of script fields
        SerStandInHost* writer = NewStandInHost();
        writer->m_Native = 7;
        FixtureObject object;
        object.pathID = 1;
        object.data = FixtureObjectBytes(*writer);
        DeleteObject(writer);
        const size_t written = object.data.size();
        object.data.insert(object.data.end(), 4, 0);
        FixtureFile fixture;
        fixture.typeTrees = false;
        FixtureType type;
        type.classID = kSerStandInHostID;
        fixture.types.push_back(type);
        fixture.objects.push_back(object);
        const std::vector<UInt8> bytes = WriteSerializedFile(fixture);
        SerializedFileOpenResult result = kNoOpenResult;
        SerializedFile* file = OpenBytes(bytes, &result);
        ASSERT_EQ(result, SerializedFileOpenResult::Ok);

        SerStandInScriptAsset* script = NewStandInScriptAsset("Mover", "Assets", 0);
        SerStandInHost* host = NewStandInHost();
        if (c.attachedCache)
            host->m_ManagedRef.RebuildInstanceFromClass(*host, &g_StandInMover, nullptr, nullptr);
        if (c.loadedScript)
            host->m_ManagedRef.SetScriptReference(script->GetInstanceID());
        if (c.unloadedID)
            host->m_ManagedRef.SetScriptReference(424242);
        if (!c.scripting)
            UninstallStandInScripting();

        ScopedLogCapture log;
        EXPECT_FALSE(file->ReadObject(1, 0, true, nullptr, nullptr, *host));
        EXPECT_EQ(host->m_Native, 7);
        const std::string expected = std::string("A scripted object (") + c.name +
                                     ") has a different serialization layout when loading. (Read " +
                                     std::to_string(written) + " bytes but expected " +
                                     std::to_string(written + 4) + " bytes)";
        EXPECT_TRUE(log.Contains(expected.c_str())) << (log.Count() ? log.Records()[0].message : "");
        DeleteObject(host);
        DeleteObject(script);
        file->Release();
        UninstallStandInScripting();
    }
    Object::SetPlayMode(wasPlaying);
}

TEST(SerializedFileScriptHosts, ScriptFieldsGetOffsetsIntoTheInstanceWithBit31)
{
    InstallStandInScripting();
    SerStandInHost* host = NewStandInHost();
    host->m_ManagedRef.RebuildInstanceFromClass(*host, &g_StandInMover, nullptr, nullptr);
    ASSERT_NE(host->m_Instance, nullptr);
    const SInt32 nativeOffset = static_cast<SInt32>(reinterpret_cast<UInt8*>(&host->m_Native) -
                                                    reinterpret_cast<UInt8*>(static_cast<Object*>(host)));

    struct Case
    {
        const char* what;
        bool scripting;
        SInt32 speedOffset; // -1: none stored
    };
    const Case cases[] = {
        {"instance size known", true, SInt32(UInt32(kStandInSpeedOffset) | 0x80000000u)},
        {"no backend to tell the instance size", false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.scripting)
            UninstallStandInScripting();
        TypeTree tree;
        GenerateTypeTree(*host, tree, 0);
        SInt32 speed = -2;
        SInt32 native = -2;
        for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        {
            const TypeTreeIterator it(&tree, i);
            if (std::string(it.Name()) == "m_Speed")
                speed = it.GetByteOffset();
            if (std::string(it.Name()) == "m_Native")
                native = it.GetByteOffset();
        }
        EXPECT_EQ(speed, c.speedOffset);
        EXPECT_EQ(native, nativeOffset);
    }
    InstallStandInScripting();
    DeleteObject(host);
    UninstallStandInScripting();
}
