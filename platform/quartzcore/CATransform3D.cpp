/*
 * 4×4 transform arithmetic on the row-vector matrix layout. It provides builders for translation,
 * scale and rotation, the product and the inverse, equality, printing, and conversion to and from
 * 2D affine transforms. Operations copy the sixteen fields into a row-major array with toMatrix(),
 * work on it, and copy back with fromMatrix(). The Translate, Scale and Rotate variants put the
 * new matrix on the left of the product, so that with row vectors it acts before the existing
 * transform.
 */
#include "platform/quartzcore/CATransform3D.h"

#include <array>
#include <cmath>
#include <ostream>
#include <utility>

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

// Field m(r)(c) lands at [r - 1][c - 1], so the array indexes as row, column.
Matrix toMatrix(const CATransform3D& t)
{
    return {{
        {t.m11, t.m12, t.m13, t.m14},
        {t.m21, t.m22, t.m23, t.m24},
        {t.m31, t.m32, t.m33, t.m34},
        {t.m41, t.m42, t.m43, t.m44},
    }};
}

CATransform3D fromMatrix(const Matrix& m)
{
    return {
        m[0][0], m[0][1], m[0][2], m[0][3],
        m[1][0], m[1][1], m[1][2], m[1][3],
        m[2][0], m[2][1], m[2][2], m[2][3],
        m[3][0], m[3][1], m[3][2], m[3][3],
    };
}

} // namespace

// Exact element-wise comparison through std::array; a NaN field makes a transform unequal even to
// itself.
bool operator==(const CATransform3D& lhs, const CATransform3D& rhs) { return toMatrix(lhs) == toMatrix(rhs); }

// Rows are separated by "; " and elements by spaces, so the identity prints as [1 0 0 0; 0 1 0 0;
// 0 0 1 0; 0 0 0 1].
std::ostream& operator<<(std::ostream& out, const CATransform3D& transform)
{
    const Matrix m = toMatrix(transform);
    out << '[';
    for (int row = 0; row < 4; ++row) {
        out << (row ? "; " : "");
        for (int column = 0; column < 4; ++column)
            out << (column ? " " : "") << m[row][column];
    }
    return out << ']';
}

bool CATransform3DIsIdentity(const CATransform3D& transform) { return transform == CATransform3DIdentity; }

bool CATransform3DEqualToTransform(const CATransform3D& lhs, const CATransform3D& rhs) { return lhs == rhs; }

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz)
{
    // The default members give the identity, so only the translation row changes.
    CATransform3D result;
    result.m41 = tx;
    result.m42 = ty;
    result.m43 = tz;
    return result;
}

CATransform3D CATransform3DMakeScale(double sx, double sy, double sz)
{
    CATransform3D result;
    result.m11 = sx;
    result.m22 = sy;
    result.m33 = sz;
    return result;
}

CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero or non-finite axis has no direction to normalise.
    if (length == 0 || !std::isfinite(length))
        return CATransform3DIdentity;
    // Normalised so the rotation stays orthonormal; for example, the axis (0, 0, 2) becomes (0, 0,
    // 1).
    x /= length;
    y /= length;
    z /= length;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // With the axis (0, 0, 1) and an angle of π/2, the first row becomes (0, 1, 0, 0), so the
    // point (1, 0, 0) maps to (0, 1, 0).
    const double k = 1 - c;
    // Transposed from the column-vector form, so that about z it matches
    // CGAffineTransformMakeRotation.
    return {
        c + k * x * x,     k * x * y + s * z, k * x * z - s * y, 0,
        k * x * y - s * z, c + k * y * y,     k * y * z + s * x, 0,
        k * x * z + s * y, k * y * z - s * x, c + k * z * z,     0,
        0,                 0,                 0,                 1,
    };
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b)
{
    const Matrix left = toMatrix(a);
    const Matrix right = toMatrix(b);
    // Value-initialised to zeros so the sums accumulate. Each entry is a row of a times a column
    // of b, so with row vectors a applies first.
    Matrix product{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int i = 0; i < 4; ++i)
                product[row][column] += left[row][i] * right[i][column];
        }
    }
    return fromMatrix(product);
}

// The new operation acts first, in the space of the transform it modifies.
CATransform3D CATransform3DTranslate(const CATransform3D& transform, double tx, double ty, double tz)
{
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), transform);
}

CATransform3D CATransform3DScale(const CATransform3D& transform, double sx, double sy, double sz)
{
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), transform);
}

CATransform3D CATransform3DRotate(const CATransform3D& transform, double angle, double x, double y, double z)
{
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), transform);
}

CATransform3D CATransform3DInvert(const CATransform3D& transform)
{
    // Gauss-Jordan elimination with partial pivoting.
    Matrix m = toMatrix(transform);
    Matrix inverse = toMatrix(CATransform3DIdentity);
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::abs(m[row][column]) > std::abs(m[pivot][column]))
                pivot = row;
        }
        // A zero or non-finite pivot means there is no usable inverse, and the input comes back
        // unchanged.
        if (m[pivot][column] == 0 || !std::isfinite(m[pivot][column]))
            return transform;
        // Swapping the same rows in both matrices keeps every row operation mirrored on the
        // inverse.
        std::swap(m[pivot], m[column]);
        std::swap(inverse[pivot], inverse[column]);
        // Dividing the pivot row makes its pivot 1.
        const double scale = m[column][column];
        for (int i = 0; i < 4; ++i) {
            m[column][i] /= scale;
            inverse[column][i] /= scale;
        }
        // Clears this column from every other row. After four columns m is the identity and
        // inverse holds the result.
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            const double factor = m[row][column];
            for (int i = 0; i < 4; ++i) {
                m[row][i] -= factor * m[column][i];
                inverse[row][i] -= factor * inverse[column][i];
            }
        }
    }
    return fromMatrix(inverse);
}

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& transform)
{
    // The affine a, b, c and d fill the upper-left 2×2 and tx, ty the translation row; every z and
    // perspective field stays at the identity.
    CATransform3D result;
    result.m11 = transform.a;
    result.m12 = transform.b;
    result.m21 = transform.c;
    result.m22 = transform.d;
    result.m41 = transform.tx;
    result.m42 = transform.ty;
    return result;
}

bool CATransform3DIsAffine(const CATransform3D& t)
{
    // Checks exactly the fields that CATransform3DMakeAffineTransform leaves at the identity; m11,
    // m12, m21, m22, m41 and m42 may hold anything.
    return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 && t.m34 == 0
        && t.m43 == 0 && t.m44 == 1;
}

CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t)
{
    // Reads only the six affine fields; all the others are left out.
    return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}
