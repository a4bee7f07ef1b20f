// Facts about the process and the device: fresh UUID bytes, the process ID and the device
// identifier text (used to seed randomness and to tell devices apart in reports).
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Strings/String.h"

// 16 bytes of a new random (version 4) UUID read from "/dev/urandom" (else "/dev/random", opened
// non-blocking). When neither yields 16 bytes, a warning is logged once and the bytes are mixed
// from the clocks, the process ID and a counter, so two calls still differ.
void NewUUIDBytes(UInt8 outBytes[16]);

UInt32 GetCurrentProcessID();

// The machine's identifier ("/etc/machine-id", else "/var/lib/dbus/machine-id"); empty when neither
// can be read.
core::string GetDeviceIdentifier();
