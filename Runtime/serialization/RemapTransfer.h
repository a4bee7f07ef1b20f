// The reference pass: runs a class's Transfer routine visiting only object references. Each
// reference's instance ID goes to a functor together with the meta flags of the fields around it;
// with write-back on, the functor's answer replaces the reference. Object copies remap references
// to the copies this way, the unused-asset collector marks what it reaches, and
// CollectReferencedInstanceIDs (ReferenceCollection.h) gathers everything an object reaches through
// strong references.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class PPtrRemapTransfer
{
public:
    PPtrRemapTransfer(UInt32 options, bool writeBack);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return true; }
    static constexpr bool IsSafeRead() { return false; }
    UInt32 GetFlags() const { return m_Options; }
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }

    void PushMetaFlag(UInt32 flags);
    void PopMetaFlag();
    UInt32 GetMetaFlags() const { return m_CurrentMetaFlags; }
    bool IsWritingBack() const { return m_WriteBack; }

    // Called by PPtr::Transfer: the functor's answer with write-back on, else the ID unchanged.
    SInt32 RemapInstanceID(SInt32 instanceID)
    {
        const SInt32 answer = m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags);
        return m_WriteBack ? answer : instanceID;
    }

    void SetVersion(int) {}
    void AddMetaFlag(UInt32) {}
    void Align() {}
    void TransferTypeless(UInt32*, const char*, UInt32 = 0) {}
    void TransferTypelessData(UInt32, const void*) {}

    template <class T>
    void TransferRoot(T& data, const char*)
    {
        data.Transfer(*this);
    }

    template <class T>
    void Transfer(T& data, const char*, UInt32 metaFlags = 0)
    {
        if constexpr (kIsSerializePlainType<T> || std::is_same_v<T, core::string>)
            return;
        else
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            if constexpr (requires {
                              data.resize_uninitialized(size_t(0));
                              data.data();
                          })
            {
                if constexpr (!kIsSerializePlainType<std::remove_reference_t<decltype(data[0])>>)
                    for (auto& element : data)
                        Transfer(element, "data");
            }
            else
                data.Transfer(*this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }

private:
    UInt32 m_Options;
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<UInt32> m_MetaFlagStack;
    UInt32 m_CurrentMetaFlags = 0;
    bool m_WriteBack;
};
