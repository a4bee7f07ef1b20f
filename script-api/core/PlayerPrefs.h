// KovraEngine.PlayerPrefs: preferences kept by the platform's store. A store the platform refuses
// raises PlayerPrefsStoreException and keeps nothing; typed reads give the default for a missing
// key or a value stored with another type.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class PlayerPrefsStoreException : public aotrun::Exception
{
    AOTRUN_CLASS(PlayerPrefsStoreException, aotrun::Exception)
    using aotrun::Exception::Exception;
};

class PlayerPrefs : public aotrun::Object
{
    AOTRUN_CLASS(PlayerPrefs, aotrun::Object)
    static bool TrySetInt(aotrun::String* key, int32_t value);
    static bool TrySetFloat(aotrun::String* key, float value);
    static bool TrySetSetString(aotrun::String* key, aotrun::String* value);
    static void SetInt(aotrun::String* key, int32_t value);
    static void SetFloat(aotrun::String* key, float value);
    static void SetString(aotrun::String* key, aotrun::String* value);
    static int32_t GetInt(aotrun::String* key, int32_t defaultValue);
    static int32_t GetIntOrZero(aotrun::String* key) { return GetInt(key, 0); }
    static float GetFloat(aotrun::String* key, float defaultValue);
    static float GetFloatOrZero(aotrun::String* key) { return GetFloat(key, 0.0f); }
    static aotrun::String* GetString(aotrun::String* key, aotrun::String* defaultValue);
    static aotrun::String* GetStringOrEmpty(aotrun::String* key);
    static bool HasKey(aotrun::String* key);
    static void DeleteKey(aotrun::String* key);
    static void Save();
};
} // namespace kovraengine
