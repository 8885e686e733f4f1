#pragma once
// Camera: perspective or orthographic projection from its Transform, plus the screen/world maths.
// Screen points are pixels with the origin at the bottom-left; a screen point's z is the distance
// in front of the camera (along its forward axis). The main camera is the first enabled camera
// tagged "MainCamera".

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace eng {

class App;

enum class CameraClear { SolidColor, SkyGradient, DepthOnly };

class Camera : public Component {
public:
    bool orthographic = false;
    float fieldOfView = 60;      ///< vertical, degrees
    float orthographicSize = 5;  ///< half the vertical view height, world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClear clearFlags = CameraClear::SkyGradient;
    Color backgroundColor{0.55f, 0.75f, 0.95f, 1};
    Color skyTop{0.42f, 0.68f, 0.96f, 1};
    Color skyBottom{0.86f, 0.93f, 1.0f, 1};
    float depth = 0;  ///< draw order among cameras (lower first)

    static void Describe(Fields<Camera>& f);

    /// The main camera of `app` (first active camera tagged "MainCamera", else the first active one).
    static Camera* main(App& app);

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Mat4 projectionMatrix() const;
    Mat4 worldToCameraMatrix() const;  ///< view matrix

    /// Ray from the camera through a screen point (z ignored).
    Ray ScreenPointToRay(Vec3 screenPoint) const;
    /// World point to screen pixels; z = distance in front of the camera (negative when behind).
    Vec3 WorldToScreenPoint(Vec3 worldPoint) const;
    /// Screen pixels plus z (distance in front of the camera) back to a world point.
    Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
};

}  // namespace eng
