// Remapper (see Internal/Remapper.h).
#include "Runtime/serialization/persistent/Internal/Remapper.h"

#include "Runtime/Core/Logging/Log.h"

bool Remapper::InstanceIDToSerializedObjectIdentifier(SInt32 instanceID,
                                                      SerializedObjectIdentifier* outIdentifier) const
{
    if (m_ReservedFile != -1 && instanceID >= m_ReservedFirst && instanceID <= m_ReservedLast)
    {
        outIdentifier->serializedFileIndex = m_ReservedFile;
        outIdentifier->localIdentifierInFile = (SInt64(instanceID) - m_ReservedFirst) / 2;
        return true;
    }
    const auto it = m_InstanceIDToIdentifier.find(instanceID);
    if (it == m_InstanceIDToIdentifier.end())
    {
        outIdentifier->serializedFileIndex = -1;
        outIdentifier->localIdentifierInFile = 0;
        return false;
    }
    *outIdentifier = it->second;
    return true;
}

bool Remapper::ReserveInstanceIDs(SInt32 count)
{
    // Checked before adding: the sum must never wrap into negative (run-time) IDs.
    if (count < 0 || 0x7FFFFFFF - m_HighestInstanceID < count)
    {
        LOG_ERROR("The highest instance ID in the Remapper has overflown. The application will now exit.");
        return false;
    }
    m_HighestInstanceID += count;
    return true;
}

SInt32 Remapper::GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (identifier.serializedFileIndex == m_ReservedFile)
    {
        const SInt64 id = SInt64(m_ReservedFirst) + 2 * identifier.localIdentifierInFile;
        if (identifier.localIdentifierInFile >= 0 && id <= m_ReservedLast)
            return static_cast<SInt32>(id);
    }
    const std::pair<SInt32, SInt64> key(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    const auto it = m_IdentifierToInstanceID.find(key);
    if (it != m_IdentifierToInstanceID.end())
        return it->second;
    if (!ReserveInstanceIDs(2))
        return 0;
    m_IdentifierToInstanceID[key] = m_HighestInstanceID;
    m_InstanceIDToIdentifier[m_HighestInstanceID] = identifier;
    return m_HighestInstanceID;
}

void Remapper::RemoveInstanceID(SInt32 instanceID)
{
    const auto it = m_InstanceIDToIdentifier.find(instanceID);
    if (it == m_InstanceIDToIdentifier.end())
        return;
    m_IdentifierToInstanceID.erase(
        std::make_pair(it->second.serializedFileIndex, it->second.localIdentifierInFile));
    m_InstanceIDToIdentifier.erase(it);
}

void Remapper::GetAllInstanceIDsOfFile(SInt32 fileIndex, dynamic_array<SInt32>& outInstanceIDs) const
{
    for (auto it = m_IdentifierToInstanceID.lower_bound(std::make_pair(fileIndex, INT64_MIN));
         it != m_IdentifierToInstanceID.end() && it->first.first == fileIndex; ++it)
        outInstanceIDs.push_back(it->second);
}

void Remapper::RemoveCompleteSerializedFileIndex(SInt32 fileIndex, dynamic_array<SInt32>& outInstanceIDs)
{
    const auto first = m_IdentifierToInstanceID.lower_bound(std::make_pair(fileIndex, INT64_MIN));
    auto last = first;
    while (last != m_IdentifierToInstanceID.end() && last->first.first == fileIndex)
    {
        outInstanceIDs.push_back(last->second);
        m_InstanceIDToIdentifier.erase(last->second);
        ++last;
    }
    m_IdentifierToInstanceID.erase(first, last);
}
