// Matrix4x4f: column-major 4x4 float matrix, element (row r, column c) at float index 4c + r, so the
// columns are the transformed axes and column 3 the translation. Points are column vectors
// (p' = M p); a * b applies b first. Serialized as "e00".."e33" row by row.
#pragma once
#include "Runtime/Core/Math/Quaternion.h"

class Matrix3x3f;

// ComputeTransformType results.
enum TransformType : UInt32
{
    kNoScaleTransform = 0,         // axis lengths all 1 (within the tolerance)
    kUniformScaleTransform = 1,    // equal axis lengths (ratio below 1 + tolerance), not 1
    kNonUniformScaleTransform = 2, // anything else, including a zero axis
};

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() { SetIdentity(); }
    // Sixteen values in memory (column-major) order.
    constexpr Matrix4x4f(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7,
                         float e8, float e9, float e10, float e11, float e12, float e13, float e14, float e15)
        : m_Data{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15}
    {
    }
    // The 3x3 block with zero translation and bottom row (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[4 * column + row]; }
    float Get(int row, int column) const { return m_Data[4 * column + row]; }
    float& operator()(int row, int column) { return m_Data[4 * column + row]; }
    float operator()(int row, int column) const { return m_Data[4 * column + row]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetScale(const Vector3f& scale);
    // Scales the first three columns: this = this * S(scale).
    Matrix4x4f& Scale(const Vector3f& scale);
    // this = this * T(translation).
    Matrix4x4f& Translate(const Vector3f& translation);
    // Rotation of a unit quaternion followed by the translation.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // Rotation columns scaled by scale.x/y/z, translation in column 3, bottom row (0, 0, 0, 1).
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Rows are the three vectors; no translation; (3,3) = 1.
    Matrix4x4f& SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Rebuilds the depth terms of a projection for new near/far planes; a matrix whose bottom row is
    // not (0, 0, 0, 1) counts as perspective.
    void AdjustDepthRange(float zNear, float zFar);
    bool IsPerspective() const;

    Matrix4x4f& Transpose();
    Matrix4x4f& operator*=(const Matrix4x4f& other); // this = this * other

    Vector3f MultiplyPoint3(const Vector3f& p) const;  // affine: w taken as 1, result not divided
    Vector3f MultiplyVector3(const Vector3f& v) const; // upper 3x3 only
    Vector4f MultiplyVector4(const Vector4f& v) const;
    // Full projective transform divided by w; false (output untouched) when |w| <= 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f* outPoint) const;

    // General inverse (Gaussian elimination with partial pivoting). False and `out` untouched when
    // singular. `in` and `out` may be the same matrix.
    static bool InvertGeneral(const Matrix4x4f& in, Matrix4x4f* out);
    // Every element of a within epsilon of the same element of b.
    static bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m_Data[4 * column + row], kNames[4 * row + column]);
    }

    static const Matrix4x4f kIdentity;
};
static_assert(sizeof(Matrix4x4f) == 64);

inline constexpr Matrix4x4f Matrix4x4f::kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// out = a * b. `out` may alias a or b: every input is read before the first store.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = (base * a[i]) * b[i] for i < count: the skinning matrices from a base matrix, the bones'
// transforms and the bind poses. a[i + 1] is read before out[i] is written, so out may be a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);
void CopyMatrix4x4f(const float* source, float* destination);
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);

// Inverse of a matrix whose bottom row is (0, 0, 0, 1), by the cofactors of the 3x3 block. When the
// squared determinant is below 1e-25 the output is all zeros and the result false.
bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f* out);

// Classifies the scale of the three axis columns from their squared lengths (never negative).
UInt32 ComputeTransformType(const Matrix4x4f& m, float epsilon);
// Lengths of the first three columns, the first negated when the 3x3 determinant is negative.
Vector3f GetLossyScale(const Matrix4x4f& m);
