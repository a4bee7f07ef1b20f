// Matrix3x3f basics and the robust 3x3 inverses. The pseudo-inverse follows the published
// "SVD of 3x3 matrices in a fixed number of Jacobi iterations" construction: approximate Givens
// rotations diagonalise the symmetric Gram matrix A^T A (accumulated as a quaternion, so V stays
// orthonormal), the rotated matrix A V is sorted by column length and factored by Givens QR into
// U * R with the singular values on R's diagonal, and pinv(A) = V * pinv(R) * U^T.
#include "Runtime/Core/Math/Matrix3x3.h"

#include <cmath>

#include "Runtime/Core/Math/Quaternion.h"

namespace
{
constexpr float kSvdGamma = 5.8284273f;   // 3 + 2 sqrt(2): |tan| limit of the approximate rotation
constexpr float kSvdSinPi8 = 0.38268343f; // sin(pi/8)
constexpr float kSvdCosPi8 = 0.9238795f;  // cos(pi/8)
constexpr int kSvdJacobiSweeps = 5;
constexpr float kSvdSingularValueEpsilon = 1e-6f;

// One Jacobi conjugation of the symmetric matrix s in the (p, q) plane (k the third axis): an
// approximate half-angle Givens rotation, applied as s = R^T s R and accumulated into v = v * R.
void Matrix3x3_JacobiConjugate(int p, int q, int k, Matrix3x3f& s, Quaternionf& v)
{
    float ch = 2.0f * (s(p, p) - s(q, q));
    float sh = s(p, q);
    if (kSvdGamma * sh * sh < ch * ch)
    {
        const float w = 1.0f / std::sqrt(ch * ch + sh * sh);
        ch *= w;
        sh *= w;
    }
    else
    {
        ch = kSvdCosPi8;
        sh = kSvdSinPi8;
    }
    const float c = ch * ch - sh * sh;
    const float sn = 2.0f * sh * ch;
    Matrix3x3f r;
    r(p, p) = c;
    r(p, q) = -sn;
    r(q, p) = sn;
    r(q, q) = c;
    Matrix3x3f rt = r;
    rt.Transpose();
    s = rt * s * r;
    // With (p, q, k) cyclic, r is a rotation by +angle about axis k.
    Quaternionf rq(0.0f, 0.0f, 0.0f, ch);
    rq[k] = sh;
    v = v * rq;
}

// Givens rotation zeroing b(i, j) against the diagonal b(j, j); u accumulates the transposes so
// that the original matrix equals u * b at every step.
void Matrix3x3_GivensQR(int i, int j, Matrix3x3f& b, Matrix3x3f& u)
{
    const float a = b(j, j);
    const float e = b(i, j);
    const float r = std::sqrt(a * a + e * e);
    if (r < 1e-30f)
        return;
    const float c = a / r;
    const float s = e / r;
    for (int col = 0; col < 3; ++col)
    {
        const float bj = b(j, col);
        const float bi = b(i, col);
        b(j, col) = c * bj + s * bi;
        b(i, col) = -s * bj + c * bi;
    }
    for (int row = 0; row < 3; ++row)
    {
        const float uj = u(row, j);
        const float ui = u(row, i);
        u(row, j) = c * uj + s * ui;
        u(row, i) = -s * uj + c * ui;
    }
}

void Matrix3x3_SwapColumns(Matrix3x3f& m, int a, int b, bool negate)
{
    const Vector3f ca = m.GetColumn(a);
    const Vector3f cb = m.GetColumn(b);
    m.SetColumn(a, negate ? -cb : cb);
    m.SetColumn(b, ca);
}

Matrix3x3f Matrix3x3_PseudoInverse(const Matrix3x3f& a)
{
    Matrix3x3f at = a;
    at.Transpose();
    Matrix3x3f s = at * a;

    Quaternionf vq = Quaternionf::Identity();
    for (int sweep = 0; sweep < kSvdJacobiSweeps; ++sweep)
    {
        Matrix3x3_JacobiConjugate(0, 1, 2, s, vq);
        Matrix3x3_JacobiConjugate(1, 2, 0, s, vq);
        Matrix3x3_JacobiConjugate(2, 0, 1, s, vq);
    }
    Matrix3x3f v;
    QuaternionToMatrix(NormalizeSafe(vq), &v);
    Matrix3x3f b = a * v;

    // Sort by decreasing column length so QR meets the large singular values first; a swap
    // negates one column to keep v a rotation.
    float len[3] = {SqrMagnitude(b.GetColumn(0)), SqrMagnitude(b.GetColumn(1)), SqrMagnitude(b.GetColumn(2))};
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pr : pairs)
        if (len[pr[0]] < len[pr[1]])
        {
            Matrix3x3_SwapColumns(b, pr[0], pr[1], true);
            Matrix3x3_SwapColumns(v, pr[0], pr[1], true);
            const float t = len[pr[0]];
            len[pr[0]] = len[pr[1]];
            len[pr[1]] = t;
        }

    Matrix3x3f u;
    Matrix3x3_GivensQR(1, 0, b, u);
    Matrix3x3_GivensQR(2, 0, b, u);
    Matrix3x3_GivensQR(2, 1, b, u);

    // b is now upper triangular with the singular values on its diagonal; its off-diagonal terms
    // are what five approximate sweeps leave of the coupling. Inverting the triangle (rather than
    // only the diagonal) removes that residue, so a regular matrix gets its inverse to float
    // precision: pinv = V * inv(b restricted to the kept values) * U^T. A value below 1e-6 drops
    // its row and column, which is the zero reciprocal of the decomposition.
    bool kept[3];
    for (int i = 0; i < 3; ++i)
        kept[i] = !(std::fabs(b(i, i)) < kSvdSingularValueEpsilon);
    Matrix3x3f triangleInverse;
    triangleInverse.SetZero();
    for (int j = 0; j < 3; ++j)
    {
        if (!kept[j])
            continue;
        triangleInverse(j, j) = 1.0f / b(j, j);
        for (int i = j - 1; i >= 0; --i)
        {
            if (!kept[i])
                continue;
            float sum = 0.0f;
            for (int k = i + 1; k <= j; ++k)
                if (kept[k])
                    sum += b(i, k) * triangleInverse(k, j);
            triangleInverse(i, j) = -sum / b(i, i);
        }
    }
    Matrix3x3f ut = u;
    ut.Transpose();
    return v * triangleInverse * ut;
}
} // namespace

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const float t = (*this)(r, c);
            (*this)(r, c) = (*this)(c, r);
            (*this)(c, r) = t;
        }
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    return Dot(GetColumn(0), Cross(GetColumn(1), GetColumn(2)));
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return GetColumn(0) * v.x + GetColumn(1) * v.y + GetColumn(2) * v.z;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            result(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
    return result;
}

void Matrix3x3f::PseudoInverse(const Vector4f* columns, Vector4f* outColumns)
{
    const Matrix3x3f a(columns[0].xyz(), columns[1].xyz(), columns[2].xyz());
    const Matrix3x3f p = Matrix3x3_PseudoInverse(a);
    for (int c = 0; c < 3; ++c)
        outColumns[c] = Vector4f(p.GetColumn(c), 0.0f);
}

void InvertMatrix3x3General(const Vector3f* columns, Vector3f* outColumns)
{
    const Matrix3x3f p = Matrix3x3_PseudoInverse(Matrix3x3f(columns[0], columns[1], columns[2]));
    for (int c = 0; c < 3; ++c)
        outColumns[c] = p.GetColumn(c);
}

void Matrix3x3Inverse(const Vector3f* rows, Vector3f* outRows)
{
    // Treating the rows as columns inverts the transpose, whose columns are the inverse's rows.
    InvertMatrix3x3General(rows, outRows);
}
