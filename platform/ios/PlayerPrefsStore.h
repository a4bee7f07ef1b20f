// The player's preferences store, over the platform's standard user defaults. Every "@" in a key
// becomes "_" before use. A typed read gives the default for a missing key and for a value stored
// with another type (an integer is not a float, nor the reverse). Stores always succeed here.
#pragma once
#include "Runtime/Core/Strings/String.h"

namespace PlayerPrefsStore
{
bool SetInt(const core::string& key, int value);
bool SetFloat(const core::string& key, float value);
bool SetString(const core::string& key, const core::string& value);
int GetInt(const core::string& key, int defaultValue);
float GetFloat(const core::string& key, float defaultValue);
// False (outValue untouched) when no string is stored under the key.
bool TryGetString(const core::string& key, core::string& outValue);
bool HasKey(const core::string& key);
void DeleteKey(const core::string& key);
// Writes the defaults to their file; false when that failed.
bool Save();
} // namespace PlayerPrefsStore

// Registers the native halves of KovraEngine.PlayerPrefs (over this store).
void RegisterPlayerPrefsBindings();
