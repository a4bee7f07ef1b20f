// Reads one field "v" of a JSON object text into a value that starts as given.
#pragma once
#include <string>

#include "Modules/JSONSerialize/JSONRead.h"

template <class T>
T JSONReadTest_Field(const std::string& json, T start, UInt32 metaFlags = 0, bool* didRead = nullptr)
{
    JSONRead reader(json.c_str(), 0, false);
    EXPECT_TRUE(reader.IsRootObject()) << json;
    reader.Transfer(start, "v", metaFlags);
    if (didRead != nullptr)
        *didRead = reader.DidReadLastField();
    return start;
}
