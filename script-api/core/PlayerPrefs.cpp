#include "script-api/core/PlayerPrefs.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(PlayerPrefsStoreException, kCoreModuleAssembly, "KovraEngine", "PlayerPrefsStoreException")
void PlayerPrefsStoreException::Describe(aotrun::ClassBuilder<PlayerPrefsStoreException>&) {}

AOTRUN_REGISTER_CLASS(PlayerPrefs, kCoreModuleAssembly, "KovraEngine", "PlayerPrefs")
void PlayerPrefs::Describe(aotrun::ClassBuilder<PlayerPrefs>& builder)
{
    builder.Method<&PlayerPrefs::TrySetInt>("TrySetInt");
    builder.Method<&PlayerPrefs::TrySetFloat>("TrySetFloat");
    builder.Method<&PlayerPrefs::TrySetSetString>("TrySetSetString");
    builder.Method<&PlayerPrefs::SetInt>("SetInt");
    builder.Method<&PlayerPrefs::SetFloat>("SetFloat");
    builder.Method<&PlayerPrefs::SetString>("SetString");
    builder.Method<&PlayerPrefs::GetInt>("GetInt");
    builder.Method<&PlayerPrefs::GetIntOrZero>("GetInt");
    builder.Method<&PlayerPrefs::GetFloat>("GetFloat");
    builder.Method<&PlayerPrefs::GetFloatOrZero>("GetFloat");
    builder.Method<&PlayerPrefs::GetString>("GetString");
    builder.Method<&PlayerPrefs::GetStringOrEmpty>("GetString");
    builder.Method<&PlayerPrefs::HasKey>("HasKey");
    builder.Method<&PlayerPrefs::DeleteKey>("DeleteKey");
    builder.Method<&PlayerPrefs::Save>("Save");
}

namespace
{
[[noreturn]] void PlayerPrefs_RaiseRefused()
{
    aotrun::Raise(aotrun::New<PlayerPrefsStoreException>(aotrun::Str("Could not store preference value")));
}
} // namespace

bool PlayerPrefs::TrySetInt(aotrun::String* key, int32_t value)
{
    return KOVRA_ICALL(bool (*)(aotrun::String*, int32_t),
                       "KovraEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)")(key, value);
}
bool PlayerPrefs::TrySetFloat(aotrun::String* key, float value)
{
    return KOVRA_ICALL(bool (*)(aotrun::String*, float),
                       "KovraEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)")(key, value);
}
bool PlayerPrefs::TrySetSetString(aotrun::String* key, aotrun::String* value)
{
    return KOVRA_ICALL(bool (*)(aotrun::String*, aotrun::String*),
                       "KovraEngine.PlayerPrefs::TrySetSetString(System.String,System.String)")(key, value);
}
void PlayerPrefs::SetInt(aotrun::String* key, int32_t value)
{
    if (!TrySetInt(key, value))
        PlayerPrefs_RaiseRefused();
}
void PlayerPrefs::SetFloat(aotrun::String* key, float value)
{
    if (!TrySetFloat(key, value))
        PlayerPrefs_RaiseRefused();
}
void PlayerPrefs::SetString(aotrun::String* key, aotrun::String* value)
{
    if (!TrySetSetString(key, value))
        PlayerPrefs_RaiseRefused();
}
int32_t PlayerPrefs::GetInt(aotrun::String* key, int32_t defaultValue)
{
    return KOVRA_ICALL(int32_t (*)(aotrun::String*, int32_t),
                       "KovraEngine.PlayerPrefs::GetInt(System.String,System.Int32)")(key, defaultValue);
}
float PlayerPrefs::GetFloat(aotrun::String* key, float defaultValue)
{
    return KOVRA_ICALL(float (*)(aotrun::String*, float),
                       "KovraEngine.PlayerPrefs::GetFloat(System.String,System.Single)")(key, defaultValue);
}
aotrun::String* PlayerPrefs::GetString(aotrun::String* key, aotrun::String* defaultValue)
{
    return KOVRA_ICALL(aotrun::String* (*)(aotrun::String*, aotrun::String*),
                       "KovraEngine.PlayerPrefs::GetString(System.String,System.String)")(key, defaultValue);
}
aotrun::String* PlayerPrefs::GetStringOrEmpty(aotrun::String* key)
{
    return GetString(key, aotrun::Str(""));
}
bool PlayerPrefs::HasKey(aotrun::String* key)
{
    return KOVRA_ICALL(bool (*)(aotrun::String*), "KovraEngine.PlayerPrefs::HasKey(System.String)")(key);
}
void PlayerPrefs::DeleteKey(aotrun::String* key)
{
    KOVRA_ICALL(void (*)(aotrun::String*), "KovraEngine.PlayerPrefs::DeleteKey(System.String)")(key);
}
void PlayerPrefs::Save()
{
    KOVRA_ICALL(void (*)(), "KovraEngine.PlayerPrefs::Save()")();
}
} // namespace kovraengine
