// The engine's version text. The long form appends "_" and the 12-character source revision the
// build was configured from (analytics and crash reports use it to tell builds apart).
#pragma once

// "0.1.0", or with longForm "0.1.0_0123456789ab".
const char* EngineVersionText(bool longForm = false);
// The 12 lower-case hexadecimal characters of the source revision ("000000000000" when unknown).
const char* EngineSourceRevision();
