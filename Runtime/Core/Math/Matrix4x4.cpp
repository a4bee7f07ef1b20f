// Matrix4x4f construction, products and inverses. All matrices are column-major; see Matrix4x4.h.
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Internal/MathKernels.h"
#include "Runtime/Core/Math/Matrix3x3.h"

namespace
{
constexpr float kMatrix4x4_DegToRad = 3.14159265358979323846f / 180.0f;
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m(r, c);
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    std::memcpy(m_Data, kIdentity.m_Data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& scale)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, &r);
    *this = Matrix4x4f(r);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    return Scale(scale);
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = inX[c];
        Get(1, c) = inY[c];
        Get(2, c) = inZ[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    const float dx = right - left;
    const float dy = top - bottom;
    const float dz = zFar - zNear;
    Get(0, 0) = 2.0f / dx;
    Get(1, 1) = 2.0f / dy;
    Get(2, 2) = -2.0f / dz;
    Get(0, 3) = -(right + left) / dx;
    Get(1, 3) = -(top + bottom) / dy;
    Get(2, 3) = -(zFar + zNear) / dz;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    const float cotangent = 1.0f / std::tan(fovyDegrees * kMatrix4x4_DegToRad * 0.5f);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    const float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

bool Matrix4x4f::IsPerspective() const
{
    return Get(3, 0) != 0.0f || Get(3, 1) != 0.0f || Get(3, 2) != 0.0f || Get(3, 3) != 1.0f;
}

void Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    const float range = zFar - zNear;
    if (IsPerspective())
    {
        Get(2, 2) = -(zNear + zFar) / range;
        Get(2, 3) = -2.0f * zNear * zFar / range;
    }
    else
    {
        Get(2, 2) = -2.0f / range;
        Get(2, 3) = -(zFar + zNear) / range;
    }
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4(this, &other, this);
    return *this;
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                    m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                    m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                    m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                    m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
}

Vector4f Matrix4x4f::MultiplyVector4(const Vector4f& v) const
{
    Vector4f result;
    for (int r = 0; r < 4; ++r)
        result[r] = Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z + Get(r, 3) * v.w;
    return result;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f* outPoint) const
{
    const Vector4f h = MultiplyVector4(Vector4f(p, 1.0f));
    if (std::fabs(h.w) <= 1e-7f)
        return false;
    *outPoint = Vector3f(h.x / h.w, h.y / h.w, h.z / h.w);
    return true;
}

bool Matrix4x4f::InvertGeneral(const Matrix4x4f& in, Matrix4x4f* out)
{
    // Gauss-Jordan on [A | I] in double precision with partial pivoting: the float matrices the
    // renderers invert (projections with far/near ratios of 1e5) lose too much in float elimination.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = in.Get(r, c);
            a[r][c + 4] = (r == c) ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (a[pivot][col] == 0.0 || !std::isfinite(a[pivot][col]))
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
            {
                const double t = a[col][c];
                a[col][c] = a[pivot][c];
                a[pivot][c] = t;
            }
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= inv;
        for (int r = 0; r < 4; ++r)
        {
            if (r == col || a[r][col] == 0.0)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    // A pivot that is tiny but not zero can still overflow float: that matrix counts as singular.
    float result[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            result[4 * c + r] = static_cast<float>(a[r][c + 4]);
            if (!std::isfinite(result[4 * c + r]))
                return false;
        }
    std::memcpy(out->m_Data, result, sizeof(result));
    return true;
}

bool Matrix4x4f::CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    return true;
}

void MultiplyMatrices4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result[4 * c + r] = a->Get(r, 0) * b->Get(0, c) + a->Get(r, 1) * b->Get(1, c) +
                                a->Get(r, 2) * b->Get(2, c) + a->Get(r, 3) * b->Get(3, c);
    std::memcpy(out->m_Data, result, sizeof(result));
}

void MultiplyMatrixArrayWithBase4x4Scalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                          Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f baseTimesA;
        MultiplyMatrices4x4Scalar(base, &a[i], &baseTimesA);
        MultiplyMatrices4x4Scalar(&baseTimesA, &b[i], &out[i]);
    }
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
#if KOVRA_MATH_KERNELS_SIMD
    MultiplyMatrices4x4Simd(a, b, out);
#else
    MultiplyMatrices4x4Scalar(a, b, out);
#endif
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
#if KOVRA_MATH_KERNELS_SIMD
    MultiplyMatrixArrayWithBase4x4Simd(base, a, b, out, count);
#else
    MultiplyMatrixArrayWithBase4x4Scalar(base, a, b, out, count);
#endif
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&a, &b, &result);
    return result;
}

void CopyMatrix4x4f(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    Matrix4x4f t = *source;
    *destination = t.Transpose();
}

bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f* out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);
    const float c00 = m11 * m22 - m12 * m21;
    const float c01 = m12 * m20 - m10 * m22;
    const float c02 = m10 * m21 - m11 * m20;
    const float det = m00 * c00 + m01 * c01 + m02 * c02;
    // Compared squared so the sign needs no branch; 1e-25 keeps 1/det finite for float inputs.
    if (!(det * det >= 1e-25f))
    {
        out->SetZero();
        return false;
    }
    const float invDet = 1.0f / det;
    Matrix4x4f r;
    r.Get(0, 0) = c00 * invDet;
    r.Get(1, 0) = c01 * invDet;
    r.Get(2, 0) = c02 * invDet;
    r.Get(0, 1) = (m02 * m21 - m01 * m22) * invDet;
    r.Get(1, 1) = (m00 * m22 - m02 * m20) * invDet;
    r.Get(2, 1) = (m01 * m20 - m00 * m21) * invDet;
    r.Get(0, 2) = (m01 * m12 - m02 * m11) * invDet;
    r.Get(1, 2) = (m02 * m10 - m00 * m12) * invDet;
    r.Get(2, 2) = (m00 * m11 - m01 * m10) * invDet;
    const Vector3f t = in.GetPosition();
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) = -(r.Get(row, 0) * t.x + r.Get(row, 1) * t.y + r.Get(row, 2) * t.z);
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    *out = r;
    return true;
}

UInt32 ComputeTransformType(const Matrix4x4f& m, float epsilon)
{
    const float lx = SqrMagnitude(m.GetAxisX());
    const float ly = SqrMagnitude(m.GetAxisY());
    const float lz = SqrMagnitude(m.GetAxisZ());
    float minLength = lx < ly ? lx : ly;
    minLength = minLength < lz ? minLength : lz;
    float maxLength = lx > ly ? lx : ly;
    maxLength = maxLength > lz ? maxLength : lz;
    if (minLength >= 1.0f - epsilon && maxLength <= 1.0f + epsilon)
        return kNoScaleTransform;
    if (minLength > 0.0f && std::sqrt(maxLength) / std::sqrt(minLength) < 1.0f + epsilon)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

Vector3f GetLossyScale(const Matrix4x4f& m)
{
    const Vector3f x = m.GetAxisX();
    const Vector3f y = m.GetAxisY();
    const Vector3f z = m.GetAxisZ();
    Vector3f scale(Magnitude(x), Magnitude(y), Magnitude(z));
    if (Dot(Cross(x, y), z) < 0.0f)
        scale.x = -scale.x;
    return scale;
}
