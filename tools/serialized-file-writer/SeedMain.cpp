// serialized-file-seeds <directory>: writes one serialized file per version family, byte order and
// type-tree choice, each holding a few objects of the sample layout (class ID 9001, root type
// "SampleAsset"). The fuzz target of the serialized-file reader starts from these files.
#include <cstdio>
#include <string>

#include "Runtime/serialization/TypeTreeTransfer.h"
#include "tools/serialized-file-writer/SampleAssetLayout.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: serialized-file-seeds <directory>\n");
        return 2;
    }
    SampleAssetLayout sample;
    TypeTree tree;
    GenerateTypeTreeForValue(sample, tree, 0, "SampleAsset");
    int written = 0;
    for (int version : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {true, false})
            {
                if (!typeTrees && version < 13)
                    continue;
                FixtureFile file;
                file.version = version;
                file.bigEndian = bigEndian;
                file.typeTrees = typeTrees;
                FixtureType type;
                type.classID = 9001;
                type.tree = &tree;
                file.types.push_back(type);
                for (int i = 0; i < 3; ++i)
                {
                    FillSampleAsset(sample, version * 10 + i);
                    FixtureObject object;
                    object.pathID = 1 + i * 3;
                    object.typeField = version >= 16 ? 0 : 9001;
                    object.classID = 9001;
                    object.data = FixtureObjectBytes(sample);
                    object.swapTree = &tree;
                    file.objects.push_back(object);
                }
                if (version >= 11)
                    file.scriptTypes.push_back(FixtureScriptType{1, 12000});
                FixtureExternal external;
                external.path = "library/kovra default resources";
                file.externals.push_back(external);
                const std::vector<UInt8> bytes = WriteSerializedFile(file);
                const std::string path = std::string(argv[1]) + "/seed_v" + std::to_string(version) +
                                         (bigEndian ? "_be" : "_le") + (typeTrees ? "_trees" : "_plain") +
                                         ".serialized";
                FILE* out = std::fopen(path.c_str(), "wb");
                if (out == nullptr)
                    return 1;
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
                ++written;
            }
    std::printf("%d seed files written to %s\n", written, argv[1]);
    return 0;
}
