// KovraEngine.JsonUtility: script objects to JSON text and back. The script side checks its
// arguments and refuses what the engine's serializer cannot write or create (engine objects other
// than script components and scriptable objects; abstract or engine-object types for a new
// object); null or empty text never raises. The work is two internal calls.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class JsonUtility : public aotrun::Object
{
    AOTRUN_CLASS(JsonUtility, aotrun::Object)
    static aotrun::String* ToJson(aotrun::Object* obj);
    static aotrun::String* ToJsonPretty(aotrun::Object* obj, bool prettyPrint);
    static aotrun::Object* FromJson(aotrun::String* json, aotrun::TypeObject* type);
    static void FillFromJson(aotrun::String* json, aotrun::Object* objectToOverwrite);
    static aotrun::String* ToJsonInternal(aotrun::Object* obj, bool prettyPrint);
    static aotrun::Object* FromJsonInternal(aotrun::String* json, aotrun::Object* objectToOverwrite,
                                            aotrun::TypeObject* type);
};
} // namespace kovraengine
