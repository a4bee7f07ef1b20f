// Small numeric helpers shared by animation, particles, culling and the script API: vectorised
// sine/cosine, guarded normalisations, bases from a direction, triangle area, powers of two.
#pragma once
#include "Runtime/Core/Math/Vector4.h"

class Matrix3x3f;

// Sines and cosines of four angles (radians) by the polynomial the animation code builds
// quaternions with: t = a / 2pi, x = 0.25 - |t - round(t)|, then
// x * (6.2831855 - 41.341660 x^2 + x^4 (81.601822 - 76.568619 x^2) + 39.657032 x^8) is cos a; the
// same from t - 0.25 is sin a. round() adds and subtracts 2^23 with the sign of t, so angles are
// valid up to |a| < 2pi * 2^22. Absolute error below 1e-4.
void SinCos(const Vector4f& angles, Vector4f* outSin, Vector4f* outCos);
void SinCos(float angle, float* outSin, float* outCos);

// Unit vector of v robust to tiny and huge inputs: components with |c| <= epsilon count as 0, and v
// is scaled by its largest component before the square root. *outFactor = 1 / |v|. A vector that is
// zero after that gives (0, 1, 0) and factor 0.
Vector3f NormalizeRobust(const Vector3f& v, float epsilon, float* outFactor);
// v / |v| and *outInverseLength = 1 / |v|; for |v|^2 <= 1e-30 the zero vector and 0, so a plane
// scaled by the factor degenerates to "never culls" instead of NaN.
Vector3f SafeNormalizeWithInverseLength(const Vector3f& v, float* outInverseLength);

// Orthonormal basis with z along the direction, x = normalise(up x z), y = z x x, written as the
// columns of *outBasis. Refuses (false, output unchanged) a direction shorter than 1e-5 or one
// parallel to up (|up x z| < 1e-5); the caller retries with another up vector.
bool BasisFromDirection(const Vector3f& direction, const Vector3f& up, Matrix3x3f* outBasis);

// Half the length of (b - a) x (c - a).
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// The smallest power of two >= v: 0 gives 0, 1 gives 1; above 2^31 wraps to 0.
UInt32 NextPowerOfTwo(UInt32 v);
