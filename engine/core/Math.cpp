#include "engine/core/Math.h"

namespace Orbel::Math {

namespace {
float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}
}  // namespace

Vector3 ToEuler(const Quaternion& qIn) {
    // q = qy * qx * qz; rotation matrix R = Ry * Rx * Rz.
    Quaternion q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // Column-major: m[col][row]. R(1,2) = -sin(x).
    float sx = -m[2][1];
    sx = sx < -1 ? -1 : (sx > 1 ? 1 : sx);
    float x = Asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = Atan2(m[2][0], m[2][2]);
        z = Atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold all turning into y.
        z = 0;
        y = Atan2(-m[0][2], m[0][0]);
    }
    return {WrapDegrees(x * Rad2Deg), WrapDegrees(y * Rad2Deg), WrapDegrees(z * Rad2Deg)};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    float fl = glm::length(forward);
    if (fl < Epsilon) return Identity();
    Vector3 f = forward / fl;
    Vector3 r = glm::cross(up, f);  // right = up x forward keeps x right for z forward, y up
    if (glm::length(r) < Epsilon) {
        // Forward parallel to up: pick any right.
        r = glm::cross(Vector3(0, 0, 1), f);
        if (glm::length(r) < Epsilon) r = glm::cross(Vector3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: images of x, y, z
    return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    Quaternion z = b;
    float cosTheta = glm::dot(a, b);
    if (cosTheta < 0) {
        z = -b;
        cosTheta = -cosTheta;
    }
    Quaternion q;
    if (cosTheta > 1 - std::numeric_limits<float>::epsilon()) {
        // Nearly the same rotation: a straight blend (the sine below would be near zero).
        q = Quaternion(a.w + (z.w - a.w) * t, a.x + (z.x - a.x) * t, a.y + (z.y - a.y) * t, a.z + (z.z - a.z) * t);
    } else {
        const float angle = Acos(cosTheta);
        q = (Sin((1 - t) * angle) * a + Sin(t * angle) * z) / Sin(angle);
    }
    return glm::normalize(q);
}

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    d = d > 1 ? 1 : d;
    return 2.0f * Acos(d) * Rad2Deg;
}

Matrix4 TRS(Vector3 position, const Quaternion& rotation, Vector3 scale) {
    Matrix4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.0f);
    return m;
}

}  // namespace Orbel::Math
