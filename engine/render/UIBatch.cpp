/*
 * Turns a frame's quads into one vertex array plus a short list of draws. Begin resets the frame,
 * SetClip stores the mask that later quads inherit, and AddRect and AddQuad both funnel into
 * AddQuadPart, which writes four vertices. CommandFor decides whether a quad extends the last draw
 * or opens a new one. Draw ranges are counted in indices of the fixed pattern from QuadIndices, so
 * the corner order and the six indices per quad must agree between the two.
 */
#include "engine/render/UIBatch.h"

#include <algorithm>
#include <cmath>

namespace Orbel {

namespace {

uint8_t ToByte(float v) {
    // Clamping first keeps the rounded value within 0..255, so the cast cannot wrap: 0.5 gives
    // 127.5, stored as 128, and 1.7 gives 255.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

void SetColor(uint8_t out[4], Color c) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

}  // namespace

void UIBatch::Begin(Vector2Int viewport) {
    // At least one pixel each way, so the upper bounds SetClip clamps to never fall below zero.
    _viewport = glm::max(viewport, Vector2Int(1, 1));
    _vertices.clear();
    _commands.clear();
    _clipped = false;
}

void UIBatch::SetClip(bool clipped, Vector2 min, Vector2 max) {
    _clipped = clipped;
    if (!clipped) return;
    // Whole pixels, widened outwards so a mask never shaves its own edge.
    int x0 = static_cast<int>(std::floor(min.x)), y0 = static_cast<int>(std::floor(min.y));
    int x1 = static_cast<int>(std::ceil(max.x)), y1 = static_cast<int>(std::ceil(max.y));
    x0 = std::clamp(x0, 0, _viewport.x);
    y0 = std::clamp(y0, 0, _viewport.y);
    // Clamping from x0 keeps the width from going negative: on an 800 pixel wide screen, a mask
    // from 900 to 950 becomes 800..800, width 0, and AddQuadPart then drops its quads.
    x1 = std::clamp(x1, x0, _viewport.x);
    y1 = std::clamp(y1, y0, _viewport.y);
    _clip[0] = x0;
    _clip[1] = y0;
    _clip[2] = x1 - x0;
    _clip[3] = y1 - y0;
}

UIDrawCommand& UIBatch::CommandFor(int page) {
    if (!_commands.empty()) {
        UIDrawCommand& last = _commands.back();
        bool sameClip =
            last.clipped == _clipped &&
            (!_clipped || std::equal(std::begin(last.clip), std::end(last.clip), std::begin(_clip)));
        // Only the last draw may grow; joining an earlier one would change the drawing order.
        if (last.page == page && sameClip) return last;
    }
    UIDrawCommand c;
    c.page = page;
    c.clipped = _clipped;
    std::copy(std::begin(_clip), std::end(_clip), std::begin(c.clip));
    // Taken before the new quad's vertices are pushed: with 8 vertices stored, two quads precede
    // it and the draw starts at index 12.
    c.firstIndex = static_cast<int>(_vertices.size() / 4) * 6;
    c.indexCount = 0;
    _commands.push_back(c);
    return _commands.back();
}

void UIBatch::AddQuad(const Vector2 corners[4], int page, Vector2 uvMin, Vector2 uvMax, Color tint,
                      Vector2 halfSize, const UIQuadStyle& style) {
    AddQuadPart(corners, page, uvMin, uvMax, tint, halfSize, -halfSize, halfSize, style);
}

void UIBatch::AddQuadPart(const Vector2 corners[4], int page, Vector2 uvMin, Vector2 uvMax, Color tint,
                          Vector2 halfSize, Vector2 localMin, Vector2 localMax, const UIQuadStyle& style) {
    // Both early exits come before CommandFor, so a skipped quad neither opens an empty draw nor
    // splits a run.
    if (tint.a <= 0.0f && style.borderColor.a <= 0.0f) return;
    if (_clipped && (_clip[2] <= 0 || _clip[3] <= 0)) return;  // masked away entirely
    UIDrawCommand& command = CommandFor(page);
    command.indexCount += 6;
    // Corner order: bottom-left, top-left, top-right, bottom-right; uvMin is the top-left.
    const Vector2 uv[4] = {{uvMin.x, uvMax.y}, {uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}};
    const Vector2 local[4] = {{localMin.x, localMin.y},
                              {localMin.x, localMax.y},
                              {localMax.x, localMax.y},
                              {localMax.x, localMin.y}};
    for (int i = 0; i < 4; ++i) {
        UIVertex v;
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.u = uv[i].x;
        v.v = uv[i].y;
        SetColor(v.color, tint);
        v.localX = local[i].x;
        v.localY = local[i].y;
        v.halfW = halfSize.x;
        v.halfH = halfSize.y;
        v.shape = static_cast<float>(style.shape);
        v.radius = style.radius;
        v.border = style.border;
        v.softness = style.softness;
        SetColor(v.borderColor, style.borderColor);
        v.fill = static_cast<float>(style.fill);
        v.fillAmount = std::clamp(style.fillAmount, 0.0f, 1.0f);
        v.fillOrigin = static_cast<float>(style.fillOrigin);
        v.pad = 0;
        _vertices.push_back(v);
    }
}

void UIBatch::AddRect(Vector2 min, Vector2 max, int page, Vector2 uvMin, Vector2 uvMax, Color tint,
                      const UIQuadStyle& style) {
    const Vector2 corners[4] = {{min.x, min.y}, {min.x, max.y}, {max.x, max.y}, {max.x, min.y}};
    AddQuad(corners, page, uvMin, uvMax, tint, (max - min) * 0.5f, style);
}

// A rotated quad counts for more than its own area: a square of side 10 turned by 45 degrees gives
// about 200.
float UIBatch::QuadPixels(const UIVertex* corners) {
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int k = 1; k < 4; ++k) {
        x0 = std::min(x0, corners[k].x);
        x1 = std::max(x1, corners[k].x);
        y0 = std::min(y0, corners[k].y);
        y1 = std::max(y1, corners[k].y);
    }
    return (x1 - x0) * (y1 - y0);
}

void UIBatch::QuadIndices(int quads, std::vector<uint32_t>& out) {
    out.resize(static_cast<size_t>(quads) * 6);
    for (int q = 0; q < quads; ++q) {
        // Quad 1 starts at vertex 4 and gets 4, 5, 6 and 4, 6, 7, two triangles sharing the
        // bottom-left to top-right diagonal.
        const uint32_t b = static_cast<uint32_t>(q) * 4;
        uint32_t* i = &out[static_cast<size_t>(q) * 6];
        i[0] = b;
        i[1] = b + 1;
        i[2] = b + 2;
        i[3] = b;
        i[4] = b + 2;
        i[5] = b + 3;
    }
}

}  // namespace Orbel
