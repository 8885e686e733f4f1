/*
 * GLSL source text for five draw passes: lit or unlit meshes, shadow depth, sky, world quads and
 * UI. The bodies carry no version line, so each must be prefixed before compiling. World quads and
 * UI have their own vertex stages but share kQuadFs, which works because both output vUv and
 * vColor. The depth pass writes the map that kMeshFs samples, so both must get the same
 * uLightViewProj in a frame. Attribute locations are fixed here, and the vertex array setup has to
 * match them.
 */
#pragma once
// GLSL bodies shared by desktop GL 3.3 core and OpenGL ES 3.0: the renderer prefixes
// "#version 330 core" or "#version 300 es"; the precision lines only apply under GL_ES.

namespace eng::shaders {

// Goes after the version line and before the body, because ES fragment shaders have no default
// float precision and fail to compile without one.
inline constexpr const char* kPrecision =
    "#ifdef GL_ES\nprecision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n#endif\n";

// The normal is left unnormalised, since interpolation would change its length anyway; kMeshFs
// normalises it per pixel.
inline constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
out vec4 vShadowPos;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    vShadowPos = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Visibility averages 25 depth comparisons: with 10 taps blocked it returns 0.6, and a strength of
// 0.5 lifts that to 0.8. Points outside the map count as lit. The bias grows at grazing angles,
// 0.002 at ndl 0.5 against the 0.0012 floor when facing the light. Shadow dims only direct and
// specular light, never ambient.
inline constexpr const char* kMeshFs = R"(
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
in vec4 vShadowPos;
uniform vec4 uColor;
uniform sampler2D uTex;
// highp: ES fragment shaders would otherwise read depth at medium precision (about 1/2048 near
// the far plane), coarser than the bias, and light would leak through thin casters.
uniform highp sampler2D uShadowMap;
uniform int uLit;
uniform int uShadows;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
out vec4 fragColor;

float Visibility(float ndl) {
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = max(0.004 * (1.0 - ndl), 0.0012);
    float lit = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            float d = texture(uShadowMap, p.xy + vec2(float(x), float(y)) * uShadowTexel).r;
            lit += (p.z - bias > d) ? 0.0 : 1.0;
        }
    return lit / 25.0;
}

void main() {
    vec4 base = uColor * texture(uTex, vUv);
    if (uLit == 0) {
        fragColor = base;
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 l = -normalize(uLightDir);
    float ndl = max(dot(n, l), 0.0);
    float vis = 1.0;
    if (uShadows != 0 && ndl > 0.0) vis = Visibility(ndl);
    vis = 1.0 - uShadowStrength * (1.0 - vis);
    // Soft ambient: a little brighter from the sky than from the ground.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.18 * step(0.0001, ndl);
    vec3 rgb = base.rgb * (ambient + uLightColor * ndl * vis) + uLightColor * spec * vis;
    fragColor = vec4(rgb, base.a);
}
)";

// Must transform positions as kMeshVs does, or the stored depths would not line up with the
// lookup.
inline constexpr const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// The colour is arbitrary; shadow lookups use the depth written by rasterisation.
inline constexpr const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A full-screen triangle from gl_VertexID; the colour runs from uBottom to uTop up the screen.
inline constexpr const char* kSkyVs = R"(
out float vT;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vT = p.y;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Smoothstep flattens the blend at both ends: a quarter of the way up, t becomes about 0.16.
inline constexpr const char* kSkyFs = R"(
in float vT;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() {
    float t = clamp(vT, 0.0, 1.0);
    fragColor = mix(uBottom, uTop, t * t * (3.0 - 2.0 * t));
}
)";

// There is no model matrix, so sources must supply corners already in world space.
inline constexpr const char* kWorldVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Maps pixels to clip space with y up: on a 1080x1920 screen, (540, 480) becomes (0, -0.5).
// uScreen must be non-zero.
inline constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shared by world quads and UI: colour times texture, or a coverage mask (glyphs).
inline constexpr const char* kQuadFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaMask;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = uAlphaMask != 0 ? vec4(vColor.rgb, vColor.a * t.a) : vColor * t;
}
)";

}  // namespace eng::shaders
