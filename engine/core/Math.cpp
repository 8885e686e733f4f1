/*
 * Out-of-line maths behind Math.h: hex colour parsing, quaternion construction and conversion, and
 * the 4x4 matrix builders, product and inverse. Angles arrive in degrees, are halved into radians
 * for quaternions, and come back as degrees in EulerAngles and Angle. Quaternions feed
 * Mat4::Rotate, on which TRS and View build. Matrices store columns first, so translation sits in
 * m[3], and in a product the right-hand factor acts first. Degenerate input mostly falls back to
 * identity instead of raising an error.
 */
#include "engine/core/Math.h"

#include <cstdlib>
#include <cstring>

namespace eng {

bool Color::FromHex(const char* text, Color& out) {
    // `out` keeps its old value on every false return, so callers may preset a default.
    if (!text || text[0] != '#') return false;
    size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Checked digit by digit because strtoul by itself would accept a sign, leading spaces or an
    // "0x" prefix.
    for (size_t i = 1; i <= n; ++i) {
        char c = text[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    unsigned long v = std::strtoul(text + 1, nullptr, 16);
    // Six digits gain an opaque alpha, so both forms unpack alike: "#FF8000" becomes 0xFF8000FF,
    // giving r 1, g 128/255, b 0, a 1.
    if (n == 6) v = (v << 8) | 0xFF;
    out = {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
           (v & 0xFF) / 255.0f};
    return true;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 a = axis.Normalized();
    // A unit quaternion holds the half angle: 90 degrees about y gives (0, 0.707, 0, 0.707).
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
    Quat qx = AngleAxis(d.x, {1, 0, 0});
    Quat qy = AngleAxis(d.y, {0, 1, 0});
    Quat qz = AngleAxis(d.z, {0, 0, 1});
    // The rightmost factor turns the vector first. EulerAngles inverts exactly this order, so the
    // two must change together.
    return qy * qx * qz;
}

Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f || !std::isfinite(l)) return Identity();
    return {x / l, y / l, z / l, w / l};
}

// Expects perpendicular unit columns forming a proper rotation. Each branch solves for one
// component from the diagonal, with s equal to four times it, then divides by s; the branches
// choose a component that isn't near zero. A half turn about y has diagonal (-1, 1, -1), so the
// m11 branch runs with s = 4 and yields y = 1.
static Quat FromMatrixColumns(Vec3 right, Vec3 up, Vec3 fwd) {
    // Rotation matrix with columns right, up, forward.
    float m00 = right.x, m01 = up.x, m02 = fwd.x;
    float m10 = right.y, m11 = up.y, m12 = fwd.y;
    float m20 = right.z, m21 = up.z, m22 = fwd.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SqrLength() < 1e-12f) return Identity();
    Vec3 r = Cross(up, f);
    // Also reached when `up` is zero. The 0.9 test keeps the substitute axis well away from f, so
    // the second cross product can't vanish.
    if (r.SqrLength() < 1e-10f) {
        // forward parallel to up: pick any perpendicular right
        r = Cross(std::fabs(f.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, f);
    }
    r = r.Normalized();
    // Recomputed from f and r, so the three axes are perpendicular even when the given `up` was
    // tilted.
    Vec3 u = Cross(f, r);
    return FromMatrixColumns(r, u, f);
}

static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
    if (r < 0) r += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself; snapping keeps the result below 360.
    if (r >= 359.9999f) r = 0;
    return r;
}

// Returns an equivalent set of angles, not necessarily the ones given to Euler: asin confines x to
// -90..90 before wrapping, so (120, 0, 0) reads back as about (60, 180, 180).
Vec3 Quat::EulerAngles() const {
    // Inverse of qy * qx * qz (rotation matrix R = Ry Rx Rz).
    Quat q = Normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the value just past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // With x near 90 or -90, y and z turn about the same line and can't be told apart. The whole
    // turn goes to y: (90, 50, 20) reads back as about (90, 30, 0).
    if (std::fabs(sinX) > 0.99999f) {
        ex = std::asin(sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        ez = 0;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    return {Wrap360(ex * kRad2Deg), Wrap360(ey * kRad2Deg), Wrap360(ez * kRad2Deg)};
}

// Expects unit quaternions, since the dot product is used as a cosine; t isn't clamped.
Quat Slerp(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping b takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations make sin(theta) close to zero, so a straight blend replaces the
    // division below.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

float Angle(Quat a, Quat b) {
    // The absolute value treats q and -q as equal, and the cap keeps acos in its domain. The
    // result lies in 0..180.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Mat4 Mat4::Translate(Vec3 t) {
    Mat4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Mat4 Mat4::Rotate(Quat q) {
    Mat4 r;
    // The columns of a rotation matrix are the images of the three axes.
    Vec3 c0 = q * Vec3{1, 0, 0}, c1 = q * Vec3{0, 1, 0}, c2 = q * Vec3{0, 0, 1};
    r.m[0][0] = c0.x, r.m[0][1] = c0.y, r.m[0][2] = c0.z;
    r.m[1][0] = c1.x, r.m[1][1] = c1.y, r.m[1][2] = c1.z;
    r.m[2][0] = c2.x, r.m[2][1] = c2.y, r.m[2][2] = c2.z;
    return r;
}

Mat4 Mat4::ScaleM(Vec3 s) {
    Mat4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

// Equals Translate * Rotate * ScaleM without the two products: scaling applies first, hence whole
// columns are multiplied.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    Mat4 r = Rotate(q);
    for (int i = 0; i < 3; ++i) {
        r.m[0][i] *= s.x;
        r.m[1][i] *= s.y;
        r.m[2][i] *= s.z;
    }
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Mat4 Mat4::Perspective(float fovY, float aspect, float n, float f) {
    // View space looks down +z (left-handed); clip w = z.
    float t = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
    Mat4 r;
    r.m[0][0] = t / aspect;
    r.m[1][1] = t;
    // With n = 1 and f = 3 this is 2 and m[3][2] is -3: z = 1 gives -1/1 = -1, z = 3 gives 3/3 =
    // 1.
    r.m[2][2] = (f + n) / (f - n);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -2.0f * f * n / (f - n);
    // Clears the identity's 1, so that w is z alone.
    r.m[3][3] = 0.0f;
    return r;
}

Mat4 Mat4::Ortho(float l, float rr, float b, float t, float n, float f) {
    Mat4 r;
    r.m[0][0] = 2.0f / (rr - l);
    r.m[1][1] = 2.0f / (t - b);
    r.m[2][2] = 2.0f / (f - n);
    // Shifts the middle of the range to 0: for 0..800 the scale is 0.0025 and the offset -1, so
    // 800 lands on 1.
    r.m[3][0] = -(rr + l) / (rr - l);
    r.m[3][1] = -(t + b) / (t - b);
    r.m[3][2] = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::View(Vec3 eye, Quat rot) {
    // Undoes the camera's placement in reverse, translation first. The conjugate is the inverse
    // only for a unit `rot`.
    return Rotate(rot.Conjugate()) * Translate(-eye);
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4{p, 1};
    // A point with w near zero has no finite projection, so it comes back undivided.
    if (std::fabs(r.w) < 1e-20f) return r.xyz();
    return r.xyz() / r.w;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k][row] * b.m[c][k];
            r.m[c][row] = s;
        }
    return r;
}

Mat4 Mat4::Transposed() const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.m[c][row] = m[row][c];
    return r;
}

// Cofactor inverse for any 4x4 matrix, projections included. The flat index is column * 4 + row.
Mat4 Mat4::Inverse() const {
    const float* a = Data();
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A singular matrix yields identity. The limit is absolute: a uniform scale of 0.001 has
    // determinant 1e-9 and still inverts.
    if (std::fabs(det) < 1e-30f) return r;
    float invDet = 1.0f / det;
    float* o = &r.m[0][0];
    for (int i = 0; i < 16; ++i) o[i] = inv[i] * invDet;
    return r;
}

}  // namespace eng
