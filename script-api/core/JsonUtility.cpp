#include "script-api/core/JsonUtility.h"

#include <string>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Object.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/ScriptableObject.h"

namespace kovraengine
{
namespace
{
bool JsonUtility_IsEmpty(aotrun::String* json)
{
    return json == nullptr || aotrun::StringGetLength(json) == 0;
}

// Engine objects other than script components and scriptable objects have no script fields the
// serializer could write.
void JsonUtility_RefuseEngineObject(aotrun::Object* obj)
{
    if (aotrun::IsInstanceOf(obj, Object::StaticClass()) && !aotrun::IsInstanceOf(obj, ScriptBehaviour::StaticClass()) &&
        !aotrun::IsInstanceOf(obj, ScriptableObject::StaticClass()))
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
            aotrun::Str("JsonUtility only serializes plain objects, script components and scriptable objects")));
}
} // namespace

AOTRUN_REGISTER_CLASS(JsonUtility, kCoreModuleAssembly, "KovraEngine", "JsonUtility")
void JsonUtility::Describe(aotrun::ClassBuilder<JsonUtility>& builder)
{
    builder.Method<&JsonUtility::ToJsonInternal>("ToJsonInternal");
    builder.Method<&JsonUtility::FromJsonInternal>("FromJsonInternal");
    builder.Method<&JsonUtility::ToJson>("ToJson");
    builder.Method<&JsonUtility::ToJsonPretty>("ToJson");
    builder.Method<&JsonUtility::FromJson>("FromJson");
    builder.Method<&JsonUtility::FillFromJson>("FillFromJson");
}

aotrun::String* JsonUtility::ToJson(aotrun::Object* obj)
{
    return ToJsonPretty(obj, false);
}

aotrun::String* JsonUtility::ToJsonPretty(aotrun::Object* obj, bool prettyPrint)
{
    if (obj == nullptr)
        return aotrun::Str("");
    JsonUtility_RefuseEngineObject(obj);
    return ToJsonInternal(obj, prettyPrint);
}

aotrun::Object* JsonUtility::FromJson(aotrun::String* json, aotrun::TypeObject* type)
{
    if (JsonUtility_IsEmpty(json))
        return nullptr;
    if (type == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("type"));
    aotrun::Class* klass = aotrun::ClassFromTypeObject(type);
    if (klass == nullptr || aotrun::ClassIsAbstract(klass) || aotrun::ClassIsSubclassOf(klass, Object::StaticClass()))
    {
        const std::string message = std::string("Cannot deserialize JSON to new instances of type '") +
                                    (klass ? aotrun::ClassGetName(klass) : "") + "'.";
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::StringNew(message.c_str())));
    }
    return FromJsonInternal(json, nullptr, type);
}

void JsonUtility::FillFromJson(aotrun::String* json, aotrun::Object* objectToOverwrite)
{
    if (JsonUtility_IsEmpty(json))
        return;
    if (objectToOverwrite == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("objectToOverwrite"));
    JsonUtility_RefuseEngineObject(objectToOverwrite);
    FromJsonInternal(json, objectToOverwrite, aotrun::ClassGetTypeObject(aotrun::ObjectGetClass(objectToOverwrite)));
}

aotrun::String* JsonUtility::ToJsonInternal(aotrun::Object* obj, bool prettyPrint)
{
    return KOVRA_ICALL(aotrun::String* (*)(aotrun::Object*, bool),
                       "KovraEngine.JsonUtility::ToJsonInternal(System.Object,System.Boolean)")(obj, prettyPrint);
}

aotrun::Object* JsonUtility::FromJsonInternal(aotrun::String* json, aotrun::Object* objectToOverwrite,
                                              aotrun::TypeObject* type)
{
    return KOVRA_ICALL(aotrun::Object* (*)(aotrun::String*, aotrun::Object*, aotrun::TypeObject*),
                       "KovraEngine.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)")(
        json, objectToOverwrite, type);
}
} // namespace kovraengine
