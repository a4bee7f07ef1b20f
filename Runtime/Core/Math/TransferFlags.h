// Flags the core value types hand to a transfer object from their Transfer functions. The transfer
// classes themselves belong to serialization; core only fixes the bits its own types set.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// Written on one line ("{x: 0, y: 1}") by text serializers: small vectors, colours, quaternions.
inline constexpr UInt32 kTransferFlowStyle = 0x200000;
// Kept out of the default inspector view; the curve and gradient members are marked so in their
// type trees.
inline constexpr UInt32 kTransferHideInEditor = 0x1;
