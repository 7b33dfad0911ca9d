#pragma once
// GLSL sources of the renderer. The version line is added at compile time ("#version 330
// core" on desktop, "#version 300 es" on phones and the web); the bodies keep to what both
// accept (explicit attribute locations, in/out, precision qualifiers).

namespace Orbel::Shaders {

// Instanced meshes: per instance a model matrix, its normal matrix, two slot colours and a glow.
inline constexpr const char* MeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aSlot;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor0;
layout(location = 8) in vec4 iColor1;
layout(location = 9) in vec4 iEmission;
layout(location = 10) in vec4 iNormal0;
layout(location = 11) in vec4 iNormal1;
layout(location = 12) in vec4 iNormal2;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
    vWorld = world.xyz;
    vColor = mix(iColor0, iColor1, aSlot);
    vEmission = iEmission.rgb;
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* MeshFragment = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPosition;
uniform float uUnlit;
out vec4 fragColor;
void main() {
    vec3 base = vColor.rgb;
    if (uUnlit > 0.5) {
        fragColor = vec4(base + vEmission, vColor.a);
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPosition - vWorld);
    // Wrapped diffuse: the dark side never goes black, which reads as soft and toy-like.
    float wrap = clamp((dot(n, uLightDirection) + 0.4) / 1.4, 0.0, 1.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(uLightDirection + v);
    float spec = pow(max(dot(n, h), 0.0), 40.0) * 0.22;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.22;
    vec3 color = base * (ambient + uLightColor * wrap) + uLightColor * spec + rim * mix(base, vec3(1.0), 0.6);
    color += vEmission;
    // Soft shoulder: bright colours roll off instead of clipping to white.
    color = mix(color, vec3(1.0) - exp(-color * 1.1) * 0.78, smoothstep(0.75, 1.4, color));
    fragColor = vec4(color, vColor.a);
}
)";

// One triangle covering the screen, no vertex data, on the far plane (depth 1): drawn after
// the opaque meshes with the depth test on, it fills only what they left uncovered.
inline constexpr const char* BackdropVertex = R"(
precision highp float;
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

inline constexpr const char* BackdropFragment = R"(
precision highp float;
in vec2 vUv;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
    vec3 c = mix(uBottom, uTop, smoothstep(0.0, 1.0, vUv.y));
    // A faint glow in the middle keeps the eye on the board.
    float glow = 1.0 - smoothstep(0.0, 0.9, length((vUv - vec2(0.5, 0.45)) * vec2(1.0, 0.7)));
    fragColor = vec4(c + glow * 0.05, 1.0);
}
)";

// The reference pass: the full-screen triangle above, one texel fetched per pixel.
inline constexpr const char* ReferenceFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() {
    fragColor = texture(uPicture, vUv);
}
)";

// Soft round floor shadows, one quad per instance (x, z, radius, darkness).
inline constexpr const char* ShadowVertex = R"(
precision highp float;
layout(location = 0) in vec4 iShadow;
uniform mat4 uViewProjection;
uniform float uFloorY;
out vec2 vLocal;
out float vDarkness;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vLocal = c;
    vDarkness = iShadow.w;
    vec3 world = vec3(iShadow.x + c.x * iShadow.z, uFloorY, iShadow.y + c.y * iShadow.z);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* ShadowFragment = R"(
precision highp float;
in vec2 vLocal;
in float vDarkness;
out vec4 fragColor;
void main() {
    float d = length(vLocal);
    float a = vDarkness * (1.0 - smoothstep(0.25, 1.0, d));
    fragColor = vec4(0.10, 0.08, 0.20, a);
}
)";

// Screen-space text quad: uRect is (left, bottom, width, height) in clip units.
inline constexpr const char* TextVertex = R"(
precision highp float;
uniform vec4 uRect;
out vec2 vUv;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vUv = vec2(c.x, 1.0 - c.y);
    gl_Position = vec4(uRect.xy + c * uRect.zw, 0.0, 1.0);
}
)";

inline constexpr const char* TextFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uGlyphs;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    vec4 g = texture(uGlyphs, vUv);
    fragColor = vec4(uColor.rgb, uColor.a * g.a);
}
)";

}  // namespace Orbel::Shaders
