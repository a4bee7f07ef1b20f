// What every math value type of the script API shares: the assembly they are registered in, the
// runtime's float hash and float equality (value types compare and hash their components with
// these, so a boxed vector and an unboxed one agree), and the text form of a few floats.
#pragma once

#include "kits/aotrun/Aotrun.h"

#include <cstdint>
#include <cstring>

namespace kovraengine
{
inline constexpr const char* kCoreModuleAssembly = "KovraEngine.CoreModule.dll";
inline constexpr const char* kEngineNamespace = "KovraEngine";

// The runtime's float hash: both zeros hash to 0 (they compare equal), any other float to its
// bit pattern read as a signed integer.
inline int32_t FloatHash(float value)
{
    if (value == 0.0f)
        return 0;
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Hashes combine with shifts on the 32-bit pattern: the left shift drops the high bits, the right
// shifts are arithmetic, as the runtime's integer shifts are.
inline int32_t HashShiftLeft(int32_t value, int count)
{
    return int32_t(uint32_t(value) << count);
}
inline int32_t HashShiftRight(int32_t value, int count)
{
    return value >> count;
}

// The runtime's float equality, as value-type Equals uses it: exact, and a NaN equals a NaN.
inline bool FloatEqualsExact(float a, float b)
{
    return a == b || (a != a && b != b);
}

inline int32_t HashFloats4(float a, float b, float c, float d)
{
    return FloatHash(a) ^ HashShiftLeft(FloatHash(b), 2) ^ HashShiftRight(FloatHash(c), 2) ^
           HashShiftRight(FloatHash(d), 1);
}

inline bool EqualsExact4(const float* a, const float* b)
{
    return FloatEqualsExact(a[0], b[0]) && FloatEqualsExact(a[1], b[1]) && FloatEqualsExact(a[2], b[2]) &&
           FloatEqualsExact(a[3], b[3]);
}

// Equals with an object: only a boxed value of exactly the type compares, with its Equals.
template <class V>
bool EqualsBoxedValue(const V& self, aotrun::Object* other)
{
    if (other == nullptr || aotrun::ObjectGetClass(other) != V::StaticClass())
        return false;
    return self.Equals(*static_cast<const V*>(aotrun::ObjectUnbox(other)));
}

// "(a, b, ...)" with two decimals per component: the text form of the value types.
aotrun::String* FormatFloats(const float* values, int count);
} // namespace kovraengine
