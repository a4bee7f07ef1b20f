// What the two halves of the serialized-file reader share: SerializedFile.cpp (opening, metadata)
// and SerializedFile_Objects.cpp (object reading, class-ID remapping). The class-ID rules and the
// error reports; private to the files library and its tests.
#pragma once
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/files/SerializedFile.h"

// The persistent class ID a type record stands for; -1 for a record without a native class.
inline SInt32 SerializedFile_ClassIDOf(const TypeDescriptor* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

// The current class ID of a former one (BuildFormerClassIDMap); other IDs unchanged, negative ones -1.
SInt32 RemapFormerClassID(SInt32 classID);

// Logs the opening error of any result but Ok.
void ReportSerializedFileLoadError(const char* path, UInt64 length, SerializedFileOpenResult result);
// Logs why an object's read did not match its stored byte count, naming what is known of its class.
void ReportMismatchedSerialization(const TypeDescriptor* type, SInt32 byteSize, SInt32 bytesRead,
                                   Object* object);
