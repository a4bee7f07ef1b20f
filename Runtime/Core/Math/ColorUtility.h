// Colour helpers that are not plain arithmetic: black-body colours for lights and the HTML colour
// texts of rich text markup.
#pragma once
#include "Runtime/Core/Math/Color.h"

// The colour of a black body at `kelvin` (clamped to [1000, 15000]) in linear sRGB, scaled so its
// largest channel is 1; alpha 1. Planckian locus from Krystek's 1985 rational approximation in CIE
// 1960 UCS, converted through CIE XYZ to linear sRGB; a negative channel (out of gamut) becomes 0.
ColorRGBAf ColorFromTemperature(float kelvin);

// Parses one of 23 lower-case colour names ("red", "transparent", ...) or "#" followed by 3, 4, 6 or
// 8 hex digits (3 or 4: each digit doubled; 3 or 6: alpha ff). The output starts as opaque white and
// keeps that value when the text is not understood (result false). A "#" text longer than 9
// characters fails; a null text fails.
bool ParseHtmlColor(const char* text, ColorRGBA32* outColor);
