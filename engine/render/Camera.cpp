/*
 * Converts between world space and screen pixels for perspective and orthographic cameras, builds
 * the camera matrices and picks the main camera. The size is read from the Screen service on each
 * call, so results follow its current width and height. The point and ray conversions do their own
 * arithmetic in camera space, with +z ahead, instead of using the matrices, so a change to the
 * projection has to be made in both places.
 */
#include "engine/render/Camera.h"

#include "engine/core/App.h"
#include "engine/render/Screen.h"

ENG_ENUM_NAMES(eng::CameraClear, {eng::CameraClear::SolidColor, "SolidColor"},
               {eng::CameraClear::SkyGradient, "SkyGradient"}, {eng::CameraClear::DepthOnly, "DepthOnly"});

namespace eng {

void Camera::Describe(Fields<Camera>& f) {
    f("orthographic", &Camera::orthographic)("fieldOfView", &Camera::fieldOfView)(
        "orthographicSize", &Camera::orthographicSize)("nearClipPlane", &Camera::nearClipPlane)(
        "farClipPlane", &Camera::farClipPlane)("clearFlags", &Camera::clearFlags)(
        "backgroundColor", &Camera::backgroundColor)("skyTop", &Camera::skyTop)(
        "skyBottom", &Camera::skyBottom)("depth", &Camera::depth);
}

// A tagged camera wins at once; otherwise the first active and enabled one is used, and null is
// returned if there is none.
Camera* Camera::main(App& app) {
    Camera* first = nullptr;
    for (Camera* c : app.FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->object().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::pixelWidth() const {
    return app().Service<Screen>().width;
}
int Camera::pixelHeight() const {
    return app().Service<Screen>().height;
}
float Camera::aspect() const {
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Mat4 Camera::projectionMatrix() const {
    if (orthographic) {
        // orthographicSize is half the view height: 5 with an aspect of 2 gives a view 20 wide and
        // 10 high.
        float h = orthographicSize, w = h * aspect();
        return Mat4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Mat4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Mat4 Camera::worldToCameraMatrix() const {
    return Mat4::View(transform().position(), transform().rotation());
}

Ray Camera::ScreenPointToRay(Vec3 sp) const {
    float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    // Maps pixels to -1..1: x = 600 on a width of 800 gives 0.5. A zero width gives the centre
    // instead of dividing by zero.
    float nx = w > 0 ? (sp.x / w) * 2 - 1 : 0;
    float ny = h > 0 ? (sp.y / h) * 2 - 1 : 0;
    Quat rot = transform().rotation();
    Vec3 pos = transform().position();
    if (orthographic) {
        float hh = orthographicSize, hw = hh * aspect();
        Vec3 local{nx * hw, ny * hh, 0};
        // Orthographic rays are parallel, so the pixel moves the origin and not the direction.
        return {pos + rot * local, (rot * Vec3::Forward()).Normalized()};
    }
    // Half the view height at distance 1; a field of view of 90 degrees gives 1.
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    Vec3 dirLocal{nx * t * aspect(), ny * t, 1};
    return {pos, (rot * dirLocal).Normalized()};
}

Vec3 Camera::WorldToScreenPoint(Vec3 wp) const {
    float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    Vec3 local = transform().rotation().Conjugate() * (wp - transform().position());
    if (orthographic) {
        float hh = orthographicSize, hw = hh * aspect();
        return {(local.x / hw + 1) * 0.5f * w, (local.y / hh + 1) * 0.5f * h, local.z};
    }
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    float z = local.z;
    // Keeps the division finite for points level with the camera while preserving the sign. The
    // returned z is the unadjusted depth, negative behind the camera.
    if (std::fabs(z) < 1e-6f) z = z < 0 ? -1e-6f : 1e-6f;
    float nx = local.x / (z * t * aspect());
    float ny = local.y / (z * t);
    return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h, local.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 sp) const {
    float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    float nx = w > 0 ? (sp.x / w) * 2 - 1 : 0;
    float ny = h > 0 ? (sp.y / h) * 2 - 1 : 0;
    Vec3 local;
    if (orthographic) {
        float hh = orthographicSize, hw = hh * aspect();
        local = {nx * hw, ny * hh, sp.z};
    } else {
        float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
        // sp.z is depth along the camera's forward axis, not distance along the ray, so a depth of
        // 0 gives the camera position for every pixel.
        local = {nx * t * aspect() * sp.z, ny * t * sp.z, sp.z};
    }
    return transform().position() + transform().rotation() * local;
}

}  // namespace eng
