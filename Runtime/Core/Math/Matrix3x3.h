// Matrix3x3f: column-major 3x3 float matrix, element (row r, column c) at index 3c + r. Used for
// rotation-and-scale blocks. The inverses here are the robust ones the renderers fall back to for
// blocks that are (close to) singular after scale normalisation: they never divide by a tiny
// determinant, and a singular block yields a finite pseudo-inverse rather than inf/NaN.
#pragma once
#include "Runtime/Core/Math/Vector4.h"

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }
    Matrix3x3f(const Vector3f& column0, const Vector3f& column1, const Vector3f& column2)
    {
        SetColumn(0, column0);
        SetColumn(1, column1);
        SetColumn(2, column2);
    }

    float& operator()(int row, int column) { return m_Data[3 * column + row]; }
    float operator()(int row, int column) const { return m_Data[3 * column + row]; }
    Vector3f GetColumn(int c) const { return Vector3f(m_Data[3 * c], m_Data[3 * c + 1], m_Data[3 * c + 2]); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[3 * c] = v.x;
        m_Data[3 * c + 1] = v.y;
        m_Data[3 * c + 2] = v.z;
    }
    Vector3f GetRow(int r) const { return Vector3f(m_Data[r], m_Data[3 + r], m_Data[6 + r]); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& Transpose();
    float GetDeterminant() const;
    Vector3f MultiplyVector3(const Vector3f& v) const;

    // Moore-Penrose pseudo-inverse of the 3x3 block given as three columns (w ignored), written as
    // three columns (w = 0). Singular value decomposition: five Jacobi sweeps on the Gram matrix
    // accumulated as a quaternion, then a Givens QR of the rotated matrix; singular values below
    // 1e-6 in magnitude invert to 0, so the result is always finite. An invertible matrix gets its
    // inverse to float precision.
    static void PseudoInverse(const Vector4f* columns, Vector4f* outColumns);
};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// The inverse rows of a matrix given as three rows. Robust: the pseudo-inverse, so a singular
// block stays finite (rows-in/rows-out equals columns-in/columns-out: inv(M^T) = inv(M)^T).
void Matrix3x3Inverse(const Vector3f* rows, Vector3f* outRows);
// The inverse columns of a matrix given as three columns; the same robust inverse.
void InvertMatrix3x3General(const Vector3f* columns, Vector3f* outColumns);
