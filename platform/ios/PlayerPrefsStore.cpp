#include "platform/ios/PlayerPrefsStore.h"

#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "kits/uikit/Foundation.h"

namespace
{
std::string PlayerPrefs_Key(const core::string& key)
{
    std::string text(key.c_str(), key.size());
    for (char& c : text)
        if (c == '@')
            c = '_';
    return text;
}

const uikit::DefaultsValue* PlayerPrefs_Value(const core::string& key, uikit::DefaultsValue::Kind kind)
{
    const uikit::DefaultsValue* value = uikit::StandardUserDefaults().ValueForKey(PlayerPrefs_Key(key));
    return value != nullptr && value->kind == kind ? value : nullptr;
}
} // namespace

bool PlayerPrefsStore::SetInt(const core::string& key, int value)
{
    uikit::StandardUserDefaults().SetInteger(PlayerPrefs_Key(key), value);
    return true;
}

bool PlayerPrefsStore::SetFloat(const core::string& key, float value)
{
    uikit::StandardUserDefaults().SetFloat(PlayerPrefs_Key(key), value);
    return true;
}

bool PlayerPrefsStore::SetString(const core::string& key, const core::string& value)
{
    uikit::StandardUserDefaults().SetString(PlayerPrefs_Key(key), std::string(value.c_str(), value.size()));
    return true;
}

int PlayerPrefsStore::GetInt(const core::string& key, int defaultValue)
{
    const uikit::DefaultsValue* value = PlayerPrefs_Value(key, uikit::DefaultsValue::Kind::Integer);
    return value != nullptr ? int(value->integer) : defaultValue;
}

float PlayerPrefsStore::GetFloat(const core::string& key, float defaultValue)
{
    const uikit::DefaultsValue* value = PlayerPrefs_Value(key, uikit::DefaultsValue::Kind::Float);
    return value != nullptr ? float(value->real) : defaultValue;
}

bool PlayerPrefsStore::TryGetString(const core::string& key, core::string& outValue)
{
    const uikit::DefaultsValue* value = PlayerPrefs_Value(key, uikit::DefaultsValue::Kind::String);
    if (value == nullptr)
        return false;
    outValue.assign(value->text.c_str(), value->text.size());
    return true;
}

bool PlayerPrefsStore::HasKey(const core::string& key)
{
    return uikit::StandardUserDefaults().ValueForKey(PlayerPrefs_Key(key)) != nullptr;
}

void PlayerPrefsStore::DeleteKey(const core::string& key)
{
    uikit::StandardUserDefaults().RemoveObjectForKey(PlayerPrefs_Key(key));
}

bool PlayerPrefsStore::Save()
{
    return uikit::StandardUserDefaults().Synchronize();
}

// --- native halves of KovraEngine.PlayerPrefs ------------------------------------------------------------
namespace
{
bool PlayerPrefs_CUSTOM_TrySetInt(ScriptingStringPtr key, SInt32 value)
{
    return PlayerPrefsStore::SetInt(ScriptingStringToCoreString(key), value);
}
bool PlayerPrefs_CUSTOM_TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefsStore::SetFloat(ScriptingStringToCoreString(key), value);
}
bool PlayerPrefs_CUSTOM_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefsStore::SetString(ScriptingStringToCoreString(key), ScriptingStringToCoreString(value));
}
SInt32 PlayerPrefs_CUSTOM_GetInt(ScriptingStringPtr key, SInt32 defaultValue)
{
    return PlayerPrefsStore::GetInt(ScriptingStringToCoreString(key), defaultValue);
}
float PlayerPrefs_CUSTOM_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefsStore::GetFloat(ScriptingStringToCoreString(key), defaultValue);
}
ScriptingStringPtr PlayerPrefs_CUSTOM_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    core::string text;
    if (!PlayerPrefsStore::TryGetString(ScriptingStringToCoreString(key), text))
        return defaultValue; // the caller's own string, unchanged
    return ScriptingStringNewLen(text.c_str(), text.size());
}
bool PlayerPrefs_CUSTOM_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefsStore::HasKey(ScriptingStringToCoreString(key));
}
void PlayerPrefs_CUSTOM_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefsStore::DeleteKey(ScriptingStringToCoreString(key));
}
void PlayerPrefs_CUSTOM_Save()
{
    PlayerPrefsStore::Save();
}

} // namespace

void RegisterPlayerPrefsBindings()
{
    RegisterInternalCall("KovraEngine.PlayerPrefs::TrySetInt", reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_TrySetInt));
    RegisterInternalCall("KovraEngine.PlayerPrefs::TrySetFloat",
                         reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_TrySetFloat));
    RegisterInternalCall("KovraEngine.PlayerPrefs::TrySetSetString",
                         reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_TrySetSetString));
    RegisterInternalCall("KovraEngine.PlayerPrefs::GetInt", reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_GetInt));
    RegisterInternalCall("KovraEngine.PlayerPrefs::GetFloat", reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_GetFloat));
    RegisterInternalCall("KovraEngine.PlayerPrefs::GetString",
                         reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_GetString));
    RegisterInternalCall("KovraEngine.PlayerPrefs::HasKey", reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_HasKey));
    RegisterInternalCall("KovraEngine.PlayerPrefs::DeleteKey", reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_DeleteKey));
    RegisterInternalCall("KovraEngine.PlayerPrefs::Save", reinterpret_cast<const void*>(&PlayerPrefs_CUSTOM_Save));
}
