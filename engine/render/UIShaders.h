#pragma once
// GLSL of the interface pass (the version line is added at compile time, as for the scene's
// shaders). One source draws every quad of the interface: pictures from the atlas, glyphs,
// and shapes measured as signed distances in screen pixels, so edges stay one pixel soft at
// any scale. Output is premultiplied alpha.
//
// The fragment stage is built in a few programs, each with only the parts some quads need
// (UI_SHAPES: rounded rectangles, ellipses, rings and shadows; UI_RADIAL: the clockwise fill),
// every part the same sums in each: a shader run on the processor works through a branch for
// a whole block of pixels when any of them takes it, so glyphs and pictures would otherwise
// pay for distances and an arc tangent.

namespace Orbel::Shaders {

// Takes the UIVertex layout of UIBatch.h, attribute by attribute.
inline constexpr const char* UIVertex = R"(
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aBorderColor;
layout(location = 6) in vec4 aFill;
uniform vec2 uViewport;
// What is the same at the four corners of a quad is flat: nothing to interpolate per pixel.
out vec2 vUv;
flat out vec4 vColor;
out vec4 vLocal;
flat out vec4 vShape;
flat out vec4 vBorderColor;
flat out vec4 vFill;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    vBorderColor = aBorderColor;
    vFill = aFill;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* UIFragment = R"(
precision highp float;
in vec2 vUv;
flat in vec4 vColor;
in vec4 vLocal;
flat in vec4 vShape;
flat in vec4 vBorderColor;
flat in vec4 vFill;
uniform sampler2D uAtlas;
out vec4 fragColor;

#ifdef UI_SHAPES
float RoundedRect(vec2 p, vec2 h, float r) {
    r = clamp(r, 0.0, min(h.x, h.y));
    vec2 q = abs(p) - h + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Distance to an ellipse, to first order (exact for circles).
float Ellipse(vec2 p, vec2 h) {
    h = max(h, vec2(1e-3));
    vec2 q = p / h;
    float k = length(q);
    float g = length(q / h);
    return g > 1e-5 ? (k - 1.0) * k / g : -min(h.x, h.y);
}
#endif

void main() {
    vec4 picture = texture(uAtlas, vUv);
    vec4 fillColor = vec4(vColor.rgb * vColor.a, vColor.a) * picture;
    vec2 p = vLocal.xy;
    vec2 h = vLocal.zw;
    int shape = int(vShape.x + 0.5);
    float radius = vShape.y, border = vShape.z, softness = vShape.w;
    float coverage = 1.0;
    float borderMix = 0.0;
#ifdef UI_SHAPES
    if (shape >= 1 && shape <= 3) {
        float d = shape == 1 ? RoundedRect(p, h, radius) : Ellipse(p, h);
        float aa = max(fwidth(d), 1e-3);
        coverage = clamp(0.5 - d / aa, 0.0, 1.0);
        if (shape == 3) {
            coverage *= clamp(0.5 + (d + border) / aa, 0.0, 1.0);
        } else if (border > 0.0) {
            borderMix = clamp(0.5 + (d + border) / aa, 0.0, 1.0);
        }
    }
    if (shape == 4) {
        float s = max(softness, 1e-3);
        float d = RoundedRect(p, h - s, radius);
        coverage = 1.0 - smoothstep(-s, s, d);
    }
#endif
    int fill = int(vFill.x + 0.5);
    float amount = vFill.y;
    bool fromEnd = vFill.z > 0.5;
    if (fill == 1) {
        float t = fromEnd ? h.x - p.x : p.x + h.x;
        coverage *= clamp(amount * 2.0 * h.x - t + 0.5, 0.0, 1.0);
    } else if (fill == 2) {
        float t = fromEnd ? h.y - p.y : p.y + h.y;
        coverage *= clamp(amount * 2.0 * h.y - t + 0.5, 0.0, 1.0);
    }
#ifdef UI_RADIAL
    else if (fill == 3 && amount < 1.0) {
        // Clockwise from the top.
        float a = atan(p.x, p.y);
        if (a < 0.0) a += 6.2831853;
        coverage *= clamp((amount * 6.2831853 - a) * length(p) + 0.5, 0.0, 1.0);
    }
#endif
    vec4 borderColor = vec4(vBorderColor.rgb * vBorderColor.a, vBorderColor.a);
    fragColor = mix(fillColor, borderColor, borderMix) * coverage;
}
)";

}  // namespace Orbel::Shaders
