// The rows of the primitive conversion table (see PrimitiveConversions.h). Every converter reads the
// stored value at the current stored field with its own width, widens it by its own signedness and
// stores the low bytes the wanted type holds; a wanted bool is 1 for any non-zero value.
#include "Runtime/serialization/files/PrimitiveConversions.h"

#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/SafeReadTransfer.h"

namespace
{
bool s_conversionsRegistered = false;

// Stored "bool" is read as a raw byte: a value other than 0 or 1 must not become a C++ bool.
template <class Stored>
struct ConversionStorage
{
    typedef Stored Type;
};
template <>
struct ConversionStorage<bool>
{
    typedef UInt8 Type;
};

template <class Stored, class Wanted>
bool PrimitiveConversion_Integer(void* data, SafeReadTransfer& transfer)
{
    typename ConversionStorage<Stored>::Type stored = 0;
    transfer.ReadCurrent(stored);
    typedef std::conditional_t<std::is_signed_v<typename ConversionStorage<Stored>::Type>, SInt64, UInt64>
        Wide;
    const Wide wide = static_cast<Wide>(stored);
    if constexpr (std::is_same_v<Wanted, bool>)
    {
        const bool value = wide != 0;
        std::memcpy(data, &value, 1);
    }
    else
    {
        const Wanted value = static_cast<Wanted>(wide);
        std::memcpy(data, &value, sizeof(Wanted));
    }
    return true;
}

template <class Stored, class Wanted>
bool PrimitiveConversion_Float(void* data, SafeReadTransfer& transfer)
{
    Stored stored = 0;
    transfer.ReadCurrent(stored);
    const Wanted value = static_cast<Wanted>(stored);
    std::memcpy(data, &value, sizeof(Wanted));
    return true;
}

template <class Stored>
bool PrimitiveConversion_ClassID(void* data, SafeReadTransfer& transfer)
{
    Stored stored = 0;
    transfer.ReadCurrent(stored);
    const TypeDescriptor* type = nullptr;
    if (stored != static_cast<Stored>(~Stored(0)))
        type = TypeRegistry::FindByPersistentClassID(static_cast<SInt32>(stored));
    std::memcpy(data, &type, sizeof(type));
    return true;
}

template <class Stored, class... Wanted>
void PrimitiveConversion_RegisterRow(const char* storedName, const char* const* wantedNames)
{
    size_t i = 0;
    (RegisterTypeConversion(storedName, wantedNames[i++], &PrimitiveConversion_Integer<Stored, Wanted>), ...);
}
} // namespace

void RegisterPrimitiveTypeConversions()
{
    if (s_conversionsRegistered)
        return;
    s_conversionsRegistered = true;
    RegisterTypeConversion("float", "double", &PrimitiveConversion_Float<float, double>);
    RegisterTypeConversion("double", "float", &PrimitiveConversion_Float<double, float>);
    RegisterTypeConversion("int", "float", &PrimitiveConversion_Float<SInt32, float>);

    static const char* const kWanted[] = {"UInt64", "SInt64", "int",   "unsigned int", "UInt16",
                                          "SInt16", "UInt8",  "SInt8", "bool"};
#define KOVRA_CONVERSION_ROW(StoredType, StoredName)                                                         \
    PrimitiveConversion_RegisterRow<StoredType, UInt64, SInt64, SInt32, UInt32, UInt16, SInt16, UInt8,       \
                                    SInt8, bool>(StoredName, kWanted)
    KOVRA_CONVERSION_ROW(UInt64, "UInt64");
    KOVRA_CONVERSION_ROW(SInt32, "int");
    KOVRA_CONVERSION_ROW(UInt32, "unsigned int");
    KOVRA_CONVERSION_ROW(UInt16, "UInt16");
    KOVRA_CONVERSION_ROW(SInt16, "SInt16");
    KOVRA_CONVERSION_ROW(UInt8, "UInt8");
    KOVRA_CONVERSION_ROW(SInt8, "SInt8");
    KOVRA_CONVERSION_ROW(bool, "bool");
#undef KOVRA_CONVERSION_ROW

    RegisterTypeConversion("SInt16", "Type*", &PrimitiveConversion_ClassID<SInt16>);
    RegisterTypeConversion("UInt16", "Type*", &PrimitiveConversion_ClassID<UInt16>);
    RegisterTypeConversion("int", "Type*", &PrimitiveConversion_ClassID<SInt32>);
    RegisterTypeConversion("unsigned int", "Type*", &PrimitiveConversion_ClassID<UInt32>);
}

void ClearTypeConversions()
{
    ClearTypeConversionTable();
    s_conversionsRegistered = true;
}

void ResetPrimitiveTypeConversions()
{
    ClearTypeConversionTable();
    s_conversionsRegistered = false;
}
