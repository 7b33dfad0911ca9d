/*
 * Shader bodies held as strings and meant to be joined: MeshLighting supplies Lit and the camera
 * position, MeshInstance the per-instance attributes, and each must come before the stages that
 * use it. MESH_SHAPE, RAY_SHAPE and FLAT_LIT choose code at build time, so they must be defined
 * ahead of the bodies that test them and agree between a program's two stages. The mesh and
 * ray-cast vertex stages hand the camera and the ray on in the shape's own units, and their
 * fragment stages turn those into a coverage that goes out as alpha, so smooth edges depend on
 * blending.
 */
#pragma once
// GLSL sources of the renderer. The version line is added at compile time ("#version 330
// core" on desktop, "#version 300 es" on phones and the web); the bodies keep to what both
// accept (explicit attribute locations, in/out, precision qualifiers).

namespace Orbel::Shaders {

// The lit look, shared by the mesh programs' stages (the fragment stage for curved surfaces,
// the vertex stage for flat ones, whose normal is the same everywhere): wrapped diffuse, sky
// and ground ambient, a highlight and a rim, and a soft shoulder.
inline constexpr const char* MeshLighting = R"(
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPosition;
uniform float uUnlit;
vec3 Lit(vec3 base, vec3 emission, vec3 n, vec3 v) {
    if (uUnlit > 0.5) return base + emission;
    // Wrapped diffuse: the dark side never goes black, which reads as soft and toy-like.
    float wrap = clamp((dot(n, uLightDirection) + 0.4) / 1.4, 0.0, 1.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(uLightDirection + v);
    // Powers by multiplication (the 40th for the highlight, the cube for the rim): the same
    // values as pow() at a fraction of its cost where shaders run on the CPU.
    float c1 = max(dot(n, h), 0.0);
    float c2 = c1 * c1, c4 = c2 * c2, c8 = c4 * c4, c32 = c8 * c8 * c8 * c8;
    float spec = c32 * c8 * 0.22;
    float r1 = 1.0 - max(dot(n, v), 0.0);
    float rim = r1 * r1 * r1 * 0.22;
    vec3 color = base * (ambient + uLightColor * wrap) + uLightColor * spec + rim * mix(base, vec3(1.0), 0.6);
    color += emission;
    // Soft shoulder: bright colours roll off instead of clipping to white (nothing to do below
    // the shoulder, where most pixels are). The roll-off is 1 - 0.78 exp(-1.1 c), its
    // exponential taken as a polynomial within a 40th of a level in 255 over the colours met
    // (0.75 to 4; brighter ones count as 4): a shader run on the processor works through a
    // branch for a whole block of pixels when any of them takes it, and there exp costs
    // several times these five multiply-adds.
    if (max(color.r, max(color.g, color.b)) > 0.75) {
        vec3 x = min(color, vec3(4.0));
        vec3 tail =
            ((((-0.00087611820 * x + 0.014490344) * x - 0.10078600) * x + 0.37907273) * x - 0.79519385) * x +
            0.76302892;
        color = mix(color, vec3(1.0) - tail, smoothstep(0.75, 1.4, color));
    }
    return color;
}
)";

// What each instance of a mesh or a ray-cast shape carries (the renderer's Instance): a model
// matrix, its normal matrix, two slot colours, a glow, and the camera in the model's own units
// (w 0 when the model cannot be inverted). Comes before the vertex stages below.
inline constexpr const char* MeshInstance = R"(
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
layout(location = 13) in vec4 iCameraLocal;
)";

// Instanced meshes.
inline constexpr const char* MeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aSlot;
layout(location = 14) in vec4 aOutline;  // see MeshVertex::outline
uniform mat4 uViewProjection;
// World size of a pixel per unit of clip w, for the shapes whose outline is measured in the
// fragment shader (0 for the others), and how many pixels round shapes grow by.
uniform float uPixelWorld;
uniform float uGrowPixels;
out vec3 vWorld;
out vec3 vNormal;
flat out vec4 vColor;
flat out vec3 vEmission;
out vec3 vRay;
flat out vec4 vCameraLocal;
flat out vec3 vFace;  // a box face's own normal (its corners share it)
#ifdef FLAT_LIT
out vec3 vLit;  // flat meshes are lit at their vertices (MeshFlatFragment)
#endif
out float vPixelLocal;  // a pixel's size in mesh units, outwards from the surface
out float vFromOutline;  // pixels from the outline of a round shape, never more than the truth
#if MESH_SHAPE == 3 || MESH_SHAPE == 4
// The normal matrix, for lighting a neighbouring face where two faces in sight meet.
flat out vec3 vNormal0;
flat out vec3 vNormal1;
flat out vec3 vNormal2;
#endif
#if MESH_SHAPE == 4
out float vSidePixels;  // the side's length on screen from one cap to the other, in pixels
#endif
#if MESH_SHAPE == 6
out float vOutline;  // on a flat shape's face: mesh units to the outline (negative: beyond it)
#endif
// Mesh units that one pixel on screen spans along `dir` (in the mesh's units) at `world`, however
// steeply it is seen: counted as seen at a fifth of its length at the least, so a face seen
// nearly edge on does not grow without end.
float MeshUnitsPerPixel(mat4 model, vec3 dir, vec3 world, float clipW) {
    vec3 worldDir = mat3(model) * dir;
    vec3 view = normalize(world - uCameraPosition);
    float across = length(worldDir - dot(worldDir, view) * view);
    return uPixelWorld * clipW / max(across, 0.2 * length(worldDir) + 1e-6);
}
// The radius of the round part whose outline the shape's edge follows: the sphere's, the
// capsule's and the cylinder's 0.5, the torus's tube 0.1.
#if MESH_SHAPE == 5
const float kOutlineRadius = 0.1;
#else
const float kOutlineRadius = 0.5;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec3 local = aPosition;
    vec4 world = model * vec4(local, 1.0);
    vec4 clip = uViewProjection * world;
    vPixelLocal = 1.0;
    vFromOutline = 0.0;
#if MESH_SHAPE == 4
    vSidePixels = 0.0;
#endif
#if MESH_SHAPE == 6
    vOutline = aOutline.z;
#endif
    if (uPixelWorld > 0.0 && iCameraLocal.w > 0.5) {
        // Out across the line of sight by a pixel or so where the surface turns away (the
        // outline), so the outline's outer half has fragments; the faces towards the camera
        // stay where they are, so what sits on them (pupils on eyes) stays as deep.
        vec3 toCamera = normalize(iCameraLocal.xyz - aPosition);
        vec3 side = aNormal - dot(aNormal, toCamera) * toCamera;
        vPixelLocal = uPixelWorld * clip.w / max(length(mat3(model) * aNormal), 1e-6);
        vec3 grow = side * (uGrowPixels * vPixelLocal);
        // A round shape's outline lies where the surface turns edge-on: its radius times the
        // part of the normal along the line of sight bounds the distance to it from below.
        vFromOutline = kOutlineRadius / vPixelLocal * (1.0 - length(side));
#if MESH_SHAPE == 4
        if (abs(aNormal.y) > 0.5) {
            // An end cap: its rim grows outwards in the cap's own plane (the edge of a disc
            // seen face on), by a pixel on screen however steeply the cap is seen.
            vec3 outward = vec3(aPosition.x, 0.0, aPosition.z) * 2.0;
            grow = outward * min(uGrowPixels * MeshUnitsPerPixel(model, outward, world.xyz, clip.w), 0.25);
            vFromOutline = 0.0;
        }
        vec3 along = mat3(model) * vec3(0.0, 2.0, 0.0);
        vec3 toVertex = normalize(world.xyz - uCameraPosition);
        vSidePixels = length(along - dot(along, toVertex) * toVertex) / (uPixelWorld * clip.w);
#endif
#if MESH_SHAPE == 6
        // A flat shape: its faces' outline grows outwards in the face (each edge by `by`, its
        // corners along their miters), the rest stays.
        grow = vec3(0.0);
        if (aOutline.w > 0.5 && aOutline.z <= 0.0) {
            vec3 miter = vec3(aOutline.x, 0.0, aOutline.y);
            float by = min(uGrowPixels * MeshUnitsPerPixel(model, normalize(miter), world.xyz, clip.w), 0.05);
            grow = miter * by;
            vOutline = -by;
        }
#endif
        local += grow;
        world = model * vec4(local, 1.0);
        clip = uViewProjection * world;
    }
#if MESH_SHAPE == 3 || MESH_SHAPE == 4
    vNormal0 = iNormal0.xyz;
    vNormal1 = iNormal1.xyz;
    vNormal2 = iNormal2.xyz;
#endif
    vNormal = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal;
    vWorld = world.xyz;
    // Each triangle lies in one material slot, so its colours are the same at every corner.
    vColor = mix(iColor0, iColor1, aSlot);
    vEmission = iEmission.rgb;
    vRay = local - iCameraLocal.xyz;
    vCameraLocal = iCameraLocal;
    vFace = aNormal;
#ifdef FLAT_LIT
    vLit = Lit(vColor.rgb, vEmission, normalize(vNormal), normalize(uCameraPosition - vWorld));
#endif
    gl_Position = clip;
}
)";

// Coverage comes first, so an empty pixel is discarded before any lighting. Take a box pixel
// exactly on one edge of its face, far from the others: the distance is 0 and FaceCovered gives
// 0.5. With the camera at 2 on that side, beyond the neighbour's plane at 0.5, rim is 0: alpha
// stays 1 and shared is 0.5, an even mix of two lit faces. With the camera at 0.3, rim is 1:
// shared is 0 and alpha 0.5, blended with what lies behind. Keep the conditional inputs in step
// with MeshVertex's outputs, or the program will not link.
inline constexpr const char* MeshFragment = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
flat in vec4 vColor;
flat in vec3 vEmission;
in vec3 vRay;
flat in vec4 vCameraLocal;
flat in vec3 vFace;
in float vPixelLocal;
in float vFromOutline;
#if MESH_SHAPE == 3 || MESH_SHAPE == 4
flat in vec3 vNormal0;
flat in vec3 vNormal1;
flat in vec3 vNormal2;
#endif
#if MESH_SHAPE == 4
in float vSidePixels;
#endif
#if MESH_SHAPE == 6
in float vOutline;
#endif
// The true shape the mesh stands for, whose outline is smoothed here: 0 none, 1 sphere
// (radius 0.5), 2 capsule (radius 0.5 round the y axis from -0.5 to 0.5), 3 box (1 × 1 × 1),
// 4 cylinder (radius 0.5 round the y axis from -1 to 1), 5 torus (a tube of radius 0.1 round
// the circle of radius 0.4 in the xz plane), 6 a flat shape stood up as a slab (its faces carry
// the distance to its outline; its thin sides stay hard). Chosen when the program is built (MESH_SHAPE), as
// for the ray-cast shapes: a shader run on the processor would otherwise work through every
// shape's measure for a block of pixels.
const int kShape = MESH_SHAPE;
out vec4 fragColor;

// How much of the pixel a flat face covers, from the pixel's distance to the face's edge
// (`inside`, in mesh units, and how fast it changes from pixel to pixel): one pixel of ramp
// centred on the edge.
float FaceCovered(float inside) {
    float perPixel = max(length(vec2(dFdx(inside), dFdy(inside))), 1e-6);
    return clamp(0.5 + inside / perPixel, 0.0, 1.0);
}

// How much of the pixel the shape covers (the fragment's alpha), from how far (in pixels) the
// pixel's ray passes outside the shape's outline: one pixel of ramp centred on the outline, as
// smooth as multisampling and without its cost. Measured in the mesh's own units, so squashed
// and stretched shapes keep a one-pixel edge; pixels well inside a round shape skip it. Where
// the pixel lies on an edge between two faces in sight (a box's top and its front, a trunk's
// top and its side), the face is opaque there and `shared` says how much of the pixel the
// neighbour takes, `neighbour` its normal in the mesh's units.
float Coverage(out float shared, out vec3 neighbour) {
    shared = 0.0;
    neighbour = vec3(0.0);
    if (kShape == 0 || vCameraLocal.w < 0.5) return 1.0;
    vec3 o = vCameraLocal.xyz;
    vec3 p = o + vRay;
    if (kShape == 3) {
        // A box: the pixel's distance to the edges of its face, along its two axes.
        vec3 f = abs(vFace);
        vec3 axisU = f.x > 0.5 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
        vec3 axisV = f.z > 0.5 ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0);
        vec2 q = vec2(dot(p, axisU), dot(p, axisV));
        vec2 c = vec2(dot(o, axisU), dot(o, axisV));
        vec2 covered = vec2(FaceCovered(0.5 - abs(q.x)), FaceCovered(0.5 - abs(q.y)));
        // The neighbour across an edge faces away when the camera is inside its plane: the
        // edge is then an outline.
        vec2 rim = step(sign(q) * c, vec2(0.5));
        vec2 seen = (1.0 - covered) * (1.0 - rim);
        shared = max(seen.x, seen.y);
        neighbour = seen.x >= seen.y ? sign(q.x) * axisU : sign(q.y) * axisV;
        return min(mix(1.0, covered.x, rim.x), mix(1.0, covered.y, rim.y));
    }
    if (kShape == 6) {
#if MESH_SHAPE == 6
        if (abs(vFace.y) > 0.5) return FaceCovered(vOutline);
#endif
        return 1.0;
    }
    vec3 d = normalize(vRay);
    if (kShape == 4 && abs(vFace.y) > 0.5) {
        // A cylinder's end cap: the pixel's distance to its rim, across the cap. Where the side
        // next to the rim is in sight and more than a pixel long on screen (a trunk seen from
        // above), the rim is an edge between the two; else (a disc seen face on) an outline.
        float r = length(p.xz);
        float covered = FaceCovered(0.5 - r);
        vec2 out2 = p.xz / max(r, 1e-6);
#if MESH_SHAPE == 4
        float side = dot(o.xz, out2) > 0.5 ? clamp(vSidePixels - 1.0, 0.0, 1.0) : 0.0;
#else
        float side = 0.0;
#endif
        shared = (1.0 - covered) * side;
        neighbour = vec3(out2.x, 0.0, out2.y);
        return mix(covered, 1.0, side);
    }
    // Well inside a round shape's outline the pixel is covered: nothing to measure.
    if (vFromOutline > 3.0) return 1.0;
    float outside = -1.0;  // mesh units beyond the outline (negative: inside)
    if (kShape == 4) {
        // A cylinder's side: how far the ray passes from its axis (the side's outline; the
        // caps' is their own). A side less than a pixel long on screen (a disc seen face on)
        // is left to the cap's smoothed rim, which covers it.
        float t = -dot(o.xz, d.xz) / max(1.0 - d.y * d.y, 1e-6);
        outside = length((o + t * d).xz) - 0.5;
#if MESH_SHAPE == 4
        return clamp(0.5 - outside / vPixelLocal, 0.0, 1.0) * clamp(vSidePixels - 1.0, 0.0, 1.0);
#endif
    } else if (kShape == 5) {
        // A torus: how far the ray passes from the tube's core circle, found from the pixel's
        // point by turns (the core's point nearest the ray's point, then the ray's point nearest
        // that): where the ray runs along the tube, the core nearest it lies further on.
        vec3 at = p;
        vec3 core = vec3(0.0);
        for (int i = 0; i < 3; ++i) {
            core = vec3(at.x, 0.0, at.z);
            core *= 0.4 / max(length(core), 1e-6);
            at = o + d * dot(core - o, d);
        }
        outside = length(at - core) - 0.1;
    } else {
        vec3 q = -o;
        if (kShape == 2) {
            // The capsule's axis point nearest the ray.
            float u = (o.y - dot(o, d) * d.y) / max(1.0 - d.y * d.y, 1e-6);
            q.y += clamp(u, -0.5, 0.5);
        }
        float t = dot(q, d);
        outside = sqrt(max(dot(q, q) - t * t, 0.0)) - 0.5;
    }
    return clamp(0.5 - outside / vPixelLocal, 0.0, 1.0);
}

// 1: only the pixels the shape covers whole are drawn, hard (the first of two passes that
// draw touching boxes, like walls, so no pixel along a joint shows what lies behind).
uniform float uSolidOnly;

void main() {
    vec3 base = vColor.rgb;
    float shared;
    vec3 neighbour;
    float coverage = Coverage(shared, neighbour);
    // Nothing of the shape in the pixel (the far side of a grown edge): no depth either, or it
    // would hide what is drawn after it there (the far side of a torus's tube, a shadow).
    if (coverage <= 0.0 || (uSolidOnly > 0.5 && coverage < 0.999)) discard;
    vec3 v = normalize(uCameraPosition - vWorld);
    vec3 color = Lit(base, vEmission, normalize(vNormal), v);
#if MESH_SHAPE == 3 || MESH_SHAPE == 4
    // Only the pixels along such an edge light the neighbouring face too.
    if (shared > 0.0) {
        vec3 n = mat3(vNormal0, vNormal1, vNormal2) * neighbour;
        color = mix(color, Lit(base, vEmission, normalize(n), v), shared);
    }
#endif
    fragColor = vec4(color, vColor.a * coverage);
}
)";

// Spheres and capsules drawn as ray-cast stand-ins: each instance is one screen-facing quad
// bounding the shape's outline on screen (grown by a pixel or so for the smoothed edge), and
// the fragment stage intersects the pixel's ray with the true shape in the instance's own
// units, so any affine squash or stretch is exact. It writes the depth of the point it found,
// so shapes sunk into each other (eyes in a body) meet along their true curve, and the
// outline's coverage is measured in pixels on the shape itself. The shapes are those of
// MeshFragment: 1 sphere (radius 0.5), 2 capsule (radius 0.5 round the y axis from -0.5 to
// 0.5; below y = -0.5 takes the second slot's colour, as the capsule mesh's lower cap does),
// chosen when the program is built (RAY_SHAPE): a shader run on the processor works through
// both sides of a branch whenever a block of pixels is split between them, and the sphere's
// many small eyes would pay for the capsule's sums.
inline constexpr const char* RayCastVertex = R"(
precision highp float;
uniform mat4 uViewProjection;
uniform mat4 uInverseViewProjection;
uniform vec2 uPixelNdc;  // a pixel's size in normalised device units
uniform float uGrowPixels;
const int kShape = RAY_SHAPE;
uniform vec3 uCameraPosition;
out vec3 vRay;       // from the camera to the quad, in the shape's units
out vec3 vWorldRay;  // the same in the world
flat out vec4 vColor0;
flat out vec4 vColor1;
flat out vec3 vEmission;
flat out vec3 vCameraLocal;
flat out vec4 vClipZ;  // the shape's units to clip z and w
flat out vec4 vClipW;
flat out vec3 vNormal0;
flat out vec3 vNormal1;
flat out vec3 vNormal2;

float DotQuadric(vec4 a, vec4 b) { return dot(a.xyz, b.xyz) - a.w * b.w; }

// The screen rectangle (x0, y0, x1, y1 in normalised device units) of the outline of the
// sphere of radius 0.5 about `centre` in the shape's units, seen through `toClip`: the planes
// x = X w tangent to it solve a quadratic in X (a plane p is tangent to the unit sphere when
// p·diag(1, 1, 1, -1)·p = 0), and so for y.
vec4 SphereRectangle(mat4 toClip, vec3 centre) {
    mat4 t = transpose(toClip * mat4(vec4(0.5, 0.0, 0.0, 0.0), vec4(0.0, 0.5, 0.0, 0.0),
                                     vec4(0.0, 0.0, 0.5, 0.0), vec4(centre, 1.0)));
    float a = DotQuadric(t[3], t[3]);
    float bx = DotQuadric(t[0], t[3]), cx = DotQuadric(t[0], t[0]);
    float by = DotQuadric(t[1], t[3]), cy = DotQuadric(t[1], t[1]);
    vec2 b = vec2(bx, by);
    vec2 root = sqrt(max(b * b - a * vec2(cx, cy), vec2(0.0)));
    // a is negative (the camera outside the sphere): the roots come largest first.
    vec2 one = (b - root) / a, other = (b + root) / a;
    return vec4(min(one, other), max(one, other));
}

void main() {
    // The quad's corner, x and y ±1, from its place among the quad's four vertices.
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    mat4 toClip = uViewProjection * model;
    vec4 rect = SphereRectangle(toClip, vec3(0.0, kShape == 2 ? 0.5 : 0.0, 0.0));
    if (kShape == 2) {
        vec4 lower = SphereRectangle(toClip, vec3(0.0, -0.5, 0.0));
        rect = vec4(min(rect.xy, lower.xy), max(rect.zw, lower.zw));
    }
    vec2 grow = uGrowPixels * uPixelNdc;
    rect += vec4(-grow, grow);
    // The quad stands square to the view at the shape's centre: points on it are an affine
    // function of the screen position, so the rays interpolate exactly.
    vec4 centre = toClip[3];
    vec2 ndc = mix(rect.xy, rect.zw, corner * 0.5 + 0.5);
    vec4 clip = vec4(ndc * centre.w, centre.z, centre.w);
    vec4 world = uInverseViewProjection * clip;
    world /= world.w;
    mat3 normalMatrix = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz);
    vec3 local = transpose(normalMatrix) * (world.xyz - iModel3.xyz);
    vRay = local - iCameraLocal.xyz;
    vWorldRay = world.xyz - uCameraPosition;
    vColor0 = iColor0;
    vColor1 = iColor1;
    vEmission = iEmission.rgb;
    vCameraLocal = iCameraLocal.xyz;
    mat4 rows = transpose(toClip);
    vClipZ = rows[2];
    vClipW = rows[3];
    vNormal0 = iNormal0.xyz;
    vNormal1 = iNormal1.xyz;
    vNormal2 = iNormal2.xyz;
    gl_Position = clip;
}
)";

// Finds h, the ray's least distance from the core, and only then the surface point. On a sphere
// with h at 0.3, that point lies sqrt(0.25 - 0.09) = 0.4 before the nearest one, which is the near
// crossing. For the capsule, y runs from 0 to 1 along the axis segment; a side hit outside it, or
// a ray along the axis, is solved again against the sphere at that end. The normal is p minus its
// nearest axis point. Depth must be computed from p, since the quad's own depth is that of a flat
// card through the centre.
inline constexpr const char* RayCastFragment = R"(
precision highp float;
in vec3 vRay;
in vec3 vWorldRay;
flat in vec4 vColor0;
flat in vec4 vColor1;
flat in vec3 vEmission;
flat in vec3 vCameraLocal;
flat in vec4 vClipZ;
flat in vec4 vClipW;
flat in vec3 vNormal0;
flat in vec3 vNormal1;
flat in vec3 vNormal2;
const int kShape = RAY_SHAPE;
uniform float uSolidOnly;
out vec4 fragColor;

void main() {
    vec3 d = normalize(vRay);
    // From the ray's point nearest the shape's centre (the camera may be many shape sizes
    // away: starting there keeps the precision).
    vec3 c = vCameraLocal + d * -dot(vCameraLocal, d);
    // The shape's core nearest the ray: its centre, or the capsule's axis point nearest it.
    vec3 core = vec3(0.0);
    if (kShape == 2) core.y = clamp(c.y / max(1.0 - d.y * d.y, 1e-6), -0.5, 0.5);
    vec3 q = core - c;
    float along = dot(q, d);
    vec3 nearest = c + along * d;  // the ray's point nearest the core
    float h = length(nearest - core);
    // The outline lies where h is the radius; its distance in pixels from how h changes from
    // pixel to pixel: one pixel of ramp centred on the outline.
    float perPixel = max(length(vec2(dFdx(h), dFdy(h))), 1e-7);
    float coverage = clamp(0.5 - (h - 0.5) / perPixel, 0.0, 1.0);
    if (coverage <= 0.0 || (uSolidOnly > 0.5 && coverage < 0.999)) discard;

    vec3 p = nearest;  // beyond the outline: the edge-on point
    if (h < 0.5) {
        if (kShape == 1) {
            p = c - d * sqrt(0.25 - h * h);
        } else {
            // The capsule: its round side (an infinite cylinder cut to the axis segment), else
            // the cap at the end the ray meets it past.
            vec3 oa = c + vec3(0.0, 0.5, 0.0);
            float a = 1.0 - d.y * d.y;
            float b = dot(d, oa) - oa.y * d.y;
            float k = dot(oa, oa) - oa.y * oa.y - 0.25;
            float disc = b * b - a * k;
            float y = d.y < 0.0 ? 2.0 : -1.0;  // seen along the axis: the nearer cap
            float t = 0.0;
            if (a > 1e-6 && disc >= 0.0) {
                t = (-b - sqrt(disc)) / a;
                y = oa.y + t * d.y;
            }
            if (y <= 0.0 || y >= 1.0) {
                vec3 oc = c - vec3(0.0, y <= 0.0 ? -0.5 : 0.5, 0.0);
                float bc = dot(d, oc);
                t = -bc - sqrt(max(bc * bc - dot(oc, oc) + 0.25, 0.0));
            }
            p = c + t * d;
        }
    }
    vec3 axis = kShape == 2 ? vec3(0.0, clamp(p.y, -0.5, 0.5), 0.0) : vec3(0.0);
    vec3 n = mat3(vNormal0, vNormal1, vNormal2) * (p - axis);
    vec4 base = kShape == 2 && p.y < -0.5 ? vColor1 : vColor0;
    vec3 color = Lit(base.rgb, vEmission, normalize(n), -normalize(vWorldRay));
    fragColor = vec4(color, base.a * coverage);
    vec4 at = vec4(p, 1.0);
    float ndcDepth = dot(vClipZ, at) / dot(vClipW, at);
    gl_FragDepth = 0.5 * (gl_DepthRange.diff * ndcDepth + gl_DepthRange.near + gl_DepthRange.far);
}
)";

// Flat meshes (the plane): MeshVertex with FLAT_LIT defined has lit the vertices, whose normal
// is the same everywhere; the pixels only take the interpolated colour. The plane is gridded
// finely enough that this matches lighting every pixel.
inline constexpr const char* MeshFlatFragment = R"(
precision highp float;
in vec3 vLit;
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vLit, vColor.a);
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

// The kept picture of the still renderers copied onto the screen: one texel per pixel, no
// filtering. Its depth is not copied (the renderer draws the still shapes' depth alone).
inline constexpr const char* StillLayerFragment = R"(
precision highp float;
uniform sampler2D uColor;
out vec4 fragColor;
void main() {
    fragColor = texelFetch(uColor, ivec2(gl_FragCoord.xy), 0);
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

// Soft round floor shadows, one quad each (x, z, radius, darkness at its four corners).
inline constexpr const char* ShadowVertex = R"(
precision highp float;
layout(location = 0) in vec4 iShadow;
uniform mat4 uViewProjection;
uniform float uFloorY;
out vec2 vLocal;
out float vDarkness;
void main() {
    // The quad's corner, x and y ±1, from its place among the quad's four vertices.
    vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vLocal = c;
    vDarkness = iShadow.w;
    vec3 world = vec3(iShadow.x + c.x * iShadow.z, uFloorY, iShadow.y + c.y * iShadow.z);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Only alpha varies; the colour is a fixed dark violet, so the pass needs source-alpha blending.
// vLocal is ±1 at the quad's corners, so d is the distance in radii: full darkness up to 0.25,
// half at 0.625 and none from 1 on. A darkness of 0.4 therefore gives 0.2 at 0.625. The quad's
// corners, at about 1.41, are wholly clear, which keeps the square from showing. Nothing is
// discarded, so with depth writes on even those clear corners would write depth and could hide
// what is drawn later beneath them.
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

// Only the texture's alpha is read, as the glyph's coverage; its colour channels have no effect,
// and one draw has one colour. An alpha of 0.8 over a texel of 0.5 gives 0.4. The colour is not
// multiplied by alpha, so blending must use source alpha and one minus source alpha; a
// premultiplied blend would brighten the glyphs' edges. TextVertex turns v over, so the first row
// of the uploaded image lands at the top of the quad, and images must be stored top row first. A
// uRect of (-1, -1, 2, 2) would fill the screen.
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
