#include "script-api/core/SetupCoroutine.h"

#include <string>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(SetupCoroutine, kCoreModuleAssembly, "KovraEngine", "SetupCoroutine")
void SetupCoroutine::Describe(aotrun::ClassBuilder<SetupCoroutine>& builder)
{
    builder.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
    builder.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
}

void SetupCoroutine::InvokeMoveNext(aotrun::IEnumerator* enumerator, intptr_t returnValueAddress)
{
    if (returnValueAddress == 0)
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("Return value address cannot be 0."),
                                                              aotrun::Str("returnValueAddress")));
    if (enumerator == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException", "Object reference not set to an instance of an object.");
    *reinterpret_cast<bool*>(returnValueAddress) = enumerator->MoveNext();
}

aotrun::Object* SetupCoroutine::InvokeMember(aotrun::Object* behaviour, aotrun::String* name, aotrun::Object* variable)
{
    if (behaviour == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("target"));
    const std::string methodName = aotrun::StringToUtf8(name);
    const uint32_t argumentCount = variable != nullptr ? 1 : 0;
    // The first instance method of that name and arity, from the run-time class towards the root.
    aotrun::Method* method = nullptr;
    for (aotrun::Class* klass = aotrun::ObjectGetClass(behaviour); klass != nullptr && method == nullptr;
         klass = aotrun::ClassGetParent(klass))
        method = aotrun::FindMethod(klass, methodName.c_str(), int32_t(argumentCount),
                                    aotrun::kSearchInstanceOnly | aotrun::kSearchThisClassOnly);
    if (method == nullptr)
    {
        const std::string message = "Method '" + methodName + "' not found.";
        aotrun::Raise(aotrun::New<aotrun::MissingMethodException>(aotrun::StringNew(message.c_str())));
    }
    aotrun::Object* args[1] = {variable};
    aotrun::Exception* exception = nullptr;
    aotrun::Object* result = aotrun::InvokeConvert(method, behaviour, args, int32_t(argumentCount), &exception);
    if (exception != nullptr)
        aotrun::Raise(exception);
    return result;
}
} // namespace kovraengine
