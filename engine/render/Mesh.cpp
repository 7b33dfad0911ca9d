#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orbel {

namespace {

constexpr std::array<std::string_view, 10> kNames = {"capsule", "sphere",   "box",     "cylinder", "torus",
                                                     "plane",   "triangle", "diamond", "star",     "heart"};
constexpr float kPi = 3.14159265358979f;
constexpr std::array<int, 4> kDetails = {24, 16, 12, 8};

// A point of the outline of a surface of revolution about y: radius, height and the outline's
// outward normal in the (radius, height) plane.
struct ProfilePoint {
    float r, y, nr, ny;
};

void Lathe(MeshData& m, const std::vector<ProfilePoint>& profile, float slot, int around) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (const ProfilePoint& p : profile) {
        for (int j = 0; j <= around; ++j) {
            float t = 2 * kPi * static_cast<float>(j) / around;
            float c = std::cos(t), s = std::sin(t);
            Vector3 n = Math::Normalized(Vector3(p.nr * c, p.ny, p.nr * s));
            m.vertices.push_back({Vector3(p.r * c, p.y, p.r * s), n, slot});
        }
    }
    const auto segments = static_cast<uint32_t>(around);
    const uint32_t stride = segments + 1;
    for (uint32_t i = 0; i + 1 < profile.size(); ++i) {
        for (uint32_t j = 0; j < segments; ++j) {
            uint32_t a = base + i * stride + j, b = a + 1, c = a + stride, d = c + 1;
            // A ring of radius zero (a pole) makes one of the two triangles a line: left out.
            if (profile[i].r > 0) m.indices.insert(m.indices.end(), {a, c, b});
            if (profile[i + 1].r > 0) m.indices.insert(m.indices.end(), {b, c, d});
        }
    }
}

// Quarter or half arcs of a sphere of radius `radius` centred at height `centreY`, from polar
// angle a0 to a1 (0 = top).
void Arc(std::vector<ProfilePoint>& out, float radius, float centreY, float a0, float a1, int steps) {
    for (int i = 0; i <= steps; ++i) {
        float a = a0 + (a1 - a0) * static_cast<float>(i) / steps;
        float s = std::sin(a), c = std::cos(a);
        out.push_back({radius * s, centreY + radius * c, s, c});
    }
}

void Box(MeshData& m) {
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // Two axes spanning the face.
        Vector3 u = std::abs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 v = glm::cross(n, u);
        auto base = static_cast<uint32_t>(m.vertices.size());
        for (int k = 0; k < 4; ++k) {
            float su = (k == 0 || k == 3) ? -0.5f : 0.5f;
            float sv = (k < 2) ? -0.5f : 0.5f;
            m.vertices.push_back({n * 0.5f + u * su + v * sv, n, 0});
        }
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
}

// A grid of kPlaneCells × kPlaneCells squares, fine enough that lighting worked out at its
// corners matches lighting worked out at every pixel (the renderer lights the plane so).
constexpr int kPlaneCells = 16;

void Plane(MeshData& m) {
    const Vector3 n(0, 1, 0);
    const auto row = static_cast<uint32_t>(kPlaneCells + 1);
    for (int j = 0; j <= kPlaneCells; ++j)
        for (int i = 0; i <= kPlaneCells; ++i)
            m.vertices.push_back({{-0.5f + static_cast<float>(i) / kPlaneCells, 0,
                                   -0.5f + static_cast<float>(j) / kPlaneCells},
                                  n, 0});
    for (uint32_t j = 0; j < static_cast<uint32_t>(kPlaneCells); ++j)
        for (uint32_t i = 0; i < static_cast<uint32_t>(kPlaneCells); ++i) {
            uint32_t a = j * row + i, b = a + 1, c = b + row, d = a + row;
            m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
        }
}

// A flat shape of the xz plane (its outline counter-clockwise seen from above, every point of
// it in sight of `centre`) stood up as a slab from y = -0.5 to 0.5. The outline is moved and
// scaled to fill the unit square along its longer side, centred on the origin.
void Prism(MeshData& m, std::vector<Vector2> outline, Vector2 centre) {
    Vector2 lo = outline.front(), hi = outline.front();
    for (Vector2 p : outline) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const float scale = 1.0f / std::max(hi.x - lo.x, hi.y - lo.y);
    const Vector2 mid = (lo + hi) * 0.5f;
    for (Vector2& p : outline) p = (p - mid) * scale;
    centre = (centre - mid) * scale;
    const auto n = static_cast<uint32_t>(outline.size());
    // Each edge's outward normal, and at each corner the way the corner moves when both its
    // edges move out by one (the miter; kept within 1.5, so the sharp tips of the diamond and
    // the heart, and the heart's notch, do not grow spikes: their outer ramp is cut short).
    std::vector<Vector2> edgeOut(n), miter(n);
    for (uint32_t i = 0; i < n; ++i) {
        const Vector2 d = outline[(i + 1) % n] - outline[i];
        edgeOut[i] = glm::normalize(Vector2(d.y, -d.x));
    }
    for (uint32_t i = 0; i < n; ++i) {
        const Vector2 a = edgeOut[(i + n - 1) % n], b = edgeOut[i];
        miter[i] = (a + b) / std::max(1.0f + glm::dot(a, b), 1e-3f);
        if (glm::length(miter[i]) > 1.5f) miter[i] = glm::normalize(miter[i]) * 1.5f;
    }
    // The two faces, each a fan about the centre, its triangles apart: each carries the
    // distance to its own outline edge.
    for (float side : {0.5f, -0.5f}) {
        const Vector3 normal(0, side > 0 ? 1.0f : -1.0f, 0);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t j = (i + 1) % n;
            const Vector2 p = outline[i], q = outline[j];
            // From the centre to the edge: to its line where the centre faces the edge square on;
            // to its nearer end where the centre looks along it (the heart's notch), lest the
            // whole of a thin triangle count as lying at the outline.
            const Vector2 along = q - p;
            const float t = std::clamp(glm::dot(centre - p, along) / glm::dot(along, along), 0.0f, 1.0f);
            const float reach = glm::length(centre - (p + along * t));
            auto base = static_cast<uint32_t>(m.vertices.size());
            m.vertices.push_back({Vector3(centre.x, side, centre.y), normal, 0, Vector4(edgeOut[i], reach, 1)});
            m.vertices.push_back({Vector3(p.x, side, p.y), normal, 0, Vector4(miter[i], 0, 1)});
            m.vertices.push_back({Vector3(q.x, side, q.y), normal, 0, Vector4(miter[j], 0, 1)});
            if (side > 0)
                m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
            else
                m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
        }
    }
    // The sides, one flat quad per edge.
    for (uint32_t i = 0; i < n; ++i) {
        const Vector2 p = outline[i], q = outline[(i + 1) % n];
        const Vector2 d = q - p;
        const Vector3 normal = Math::Normalized(Vector3(d.y, 0, -d.x));
        auto base = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back({Vector3(p.x, 0.5f, p.y), normal, 0});
        m.vertices.push_back({Vector3(q.x, 0.5f, q.y), normal, 0});
        m.vertices.push_back({Vector3(q.x, -0.5f, q.y), normal, 0});
        m.vertices.push_back({Vector3(p.x, -0.5f, p.y), normal, 0});
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
}

// Outlines with their tip or top along +z.
std::vector<Vector2> TriangleOutline() {
    std::vector<Vector2> points;
    for (int i = 0; i < 3; ++i) {
        const float a = kPi / 2 + 2 * kPi * static_cast<float>(i) / 3;
        points.emplace_back(std::cos(a), std::sin(a));
    }
    return points;
}

std::vector<Vector2> DiamondOutline() {
    return {{0, 1}, {-0.6f, 0}, {0, -1}, {0.6f, 0}};
}

std::vector<Vector2> StarOutline() {
    // Broad arms: the star must still read as one when it is a dozen pixels across.
    constexpr float inner = 0.48f;
    std::vector<Vector2> points;
    for (int i = 0; i < 10; ++i) {
        const float a = kPi / 2 + kPi * static_cast<float>(i) / 5;
        const float r = i % 2 == 0 ? 1.0f : inner;
        points.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return points;
}

std::vector<Vector2> HeartOutline() {
    // The classic heart curve, run counter-clockwise from the notch at the top.
    constexpr int steps = 40;
    std::vector<Vector2> points;
    for (int i = 0; i < steps; ++i) {
        const float t = 2 * kPi * static_cast<float>(i) / steps;
        const float s = std::sin(t);
        points.emplace_back(-16 * s * s * s,
                            13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t));
    }
    return points;
}

}  // namespace

std::span<const std::string_view> Mesh::Names() {
    return kNames;
}

bool Mesh::IsKnown(std::string_view name) {
    for (auto n : kNames)
        if (n == name) return true;
    return false;
}

std::span<const int> Mesh::Details() {
    return kDetails;
}

bool Mesh::IsRound(std::string_view name) {
    return name == "sphere" || name == "capsule" || name == "cylinder" || name == "torus";
}

int Mesh::DetailFor(float radiusPixels, float tolerancePixels) {
    // The polygon of n sides inside a circle of radius r falls short of it by r (1 - cos(π/n)).
    for (size_t i = kDetails.size(); i-- > 1;)
        if (radiusPixels * (1 - std::cos(kPi / static_cast<float>(kDetails[i]))) <= tolerancePixels)
            return static_cast<int>(i);
    return 0;
}

std::optional<MeshData> Mesh::Build(std::string_view name, int detail) {
    MeshData m;
    const int around = kDetails[static_cast<size_t>(std::clamp(detail, 0, static_cast<int>(kDetails.size()) - 1))];
    if (name == "sphere") {
        std::vector<ProfilePoint> p;
        Arc(p, 0.5f, 0, 0, kPi, around / 2);
        Lathe(m, p, 0, around);
    } else if (name == "capsule") {
        std::vector<ProfilePoint> upper;
        Arc(upper, 0.5f, 0.5f, 0, kPi / 2, around / 4);
        upper.push_back({0.5f, -0.5f, 1, 0});
        Lathe(m, upper, 0, around);
        std::vector<ProfilePoint> lower;
        Arc(lower, 0.5f, -0.5f, kPi / 2, kPi, around / 4);
        Lathe(m, lower, 1, around);
    } else if (name == "cylinder") {
        Lathe(m, {{0, 1, 0, 1}, {0.5f, 1, 0, 1}}, 1, around);
        Lathe(m, {{0.5f, 1, 1, 0}, {0.5f, -1, 1, 0}}, 0, around);
        Lathe(m, {{0.5f, -1, 0, -1}, {0, -1, 0, -1}}, 1, around);
    } else if (name == "torus") {
        std::vector<ProfilePoint> p;
        const int steps = std::max(8, (around * 2 / 3 + 3) / 4 * 4);  // a multiple of 4 keeps the size
        for (int i = 0; i <= steps; ++i) {
            // Round the tube the way the other profiles run (top, outside, bottom), so the torus
            // winds as they do.
            float t = 2 * kPi * static_cast<float>(steps - i) / steps;
            p.push_back({0.4f + 0.1f * std::cos(t), 0.1f * std::sin(t), std::cos(t), std::sin(t)});
        }
        Lathe(m, p, 0, around);
    } else if (name == "box") {
        Box(m);
    } else if (name == "plane") {
        Plane(m);
    } else if (name == "triangle") {
        Prism(m, TriangleOutline(), {0, 0});
    } else if (name == "diamond") {
        Prism(m, DiamondOutline(), {0, 0});
    } else if (name == "star") {
        Prism(m, StarOutline(), {0, 0});
    } else if (name == "heart") {
        Prism(m, HeartOutline(), {0, -2});
    } else {
        return std::nullopt;
    }
    Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const auto& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    m.bounds = Bounds((lo + hi) * 0.5f, hi - lo);
    return m;
}

}  // namespace Orbel
