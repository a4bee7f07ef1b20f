// The clamp every stored 2D physics value goes through on load. Data is untrusted: a value that is
// not a number has no side of the range to go to, so it takes the field's default instead of
// travelling on into the solver as NaN.
#pragma once

inline float Physics2DClampStored(float value, float low, float high, float fallback)
{
    if (value != value)
        return fallback;
    return value < low ? low : (value > high ? high : value);
}

inline int Physics2DClampStoredCount(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}
