#include "engine/render/UIPainter.h"

#include <algorithm>
#include <cmath>

#include "engine/render/UIAtlas.h"
#include "engine/render/UIBatch.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Orbel {

namespace {

// Canvas units icons are most often drawn at (small badges, buttons, headline pictures).
constexpr float kPreloadedIconUnits[] = {48, 96};

Color Tint(const UI::Graphic& g, float groupAlpha) {
    Color c = g.color(), s = g.stateTint();
    return {c.r * s.r, c.g * s.g, c.b * s.b, c.a * s.a * groupAlpha};
}

// Pixels per unit along the element's own x and y axes.
Vector2 AxisScale(const UI::Affine2& m) {
    return {glm::length(m.linear[0]), glm::length(m.linear[1])};
}

bool AxisAligned(const UI::Affine2& m) {
    return std::fabs(m.linear[0].y) < 1e-4f && std::fabs(m.linear[1].x) < 1e-4f && m.linear[0].x > 0 &&
           m.linear[1].y > 0;
}

void Corners(const UI::Affine2& m, Vector2 min, Vector2 max, Vector2 out[4]) {
    out[0] = m.Apply({min.x, min.y});
    out[1] = m.Apply({min.x, max.y});
    out[2] = m.Apply({max.x, max.y});
    out[3] = m.Apply({max.x, min.y});
}

UIFill FillOf(UI::FillMethod m) {
    switch (m) {
        case UI::FillMethod::Horizontal:
            return UIFill::Horizontal;
        case UI::FillMethod::Vertical:
            return UIFill::Vertical;
        case UI::FillMethod::Radial360:
            return UIFill::Radial360;
    }
    return UIFill::None;
}

// A shadow's hidden middle is left out only when it is worth the extra pieces.
constexpr float kMinHolePixels = 8;

// The rectangle (from the shape's centre, its own pixels) that a shape drawn in `tint` with
// `style` paints at full coverage in an opaque colour, kept clear of its soft edge and its
// border: whatever was drawn there before it is painted over. False when there is none (a
// translucent tint, a ring, an ellipse that is not a circle).
bool CoveredRect(const UIQuadStyle& style, Vector2 half, Color tint, Vector2& min, Vector2& max) {
    // A byte of 255 is exactly 1 in the shader; the edge is soft over at most a pixel and a half.
    constexpr float kEdgeMargin = 2;
    constexpr float kInvSqrt2 = 0.70710678f;
    if (tint.a < 254.5f / 255.0f) return false;
    const float clear = style.border + kEdgeMargin;
    Vector2 inner;
    if (style.shape == UIShape::None || style.shape == UIShape::RoundedRect) {
        // The hole's corner stays inside the corner's arc (as the shader clamps the radius).
        const float radius =
            style.shape == UIShape::RoundedRect ? std::clamp(style.radius, 0.0f, std::min(half.x, half.y)) : 0;
        const float inset = std::max(clear, radius - (radius - clear) * kInvSqrt2);
        inner = half - Vector2(inset);
    } else if (style.shape == UIShape::Ellipse && std::fabs(half.x - half.y) < 1e-3f) {
        inner = Vector2((half.x - clear) * kInvSqrt2);  // the square inside the circle
    } else {
        return false;
    }
    if (inner.x <= 0 || inner.y <= 0) return false;
    min = -inner;
    max = inner;
    return true;
}

// An image's shape as the shader draws it (no colours, no fill), `halfPixels` its half size.
UIQuadStyle ShapeStyle(const UI::Image& image, Vector2 halfPixels, float unitPixels) {
    UIQuadStyle style;
    switch (image.shape()) {
        case UI::ShapeKind::None:
            break;
        case UI::ShapeKind::RoundedRect:
            style.shape = UIShape::RoundedRect;
            style.radius = image.cornerRadius() * unitPixels;
            break;
        case UI::ShapeKind::Pill:
            style.shape = UIShape::RoundedRect;
            style.radius = std::min(halfPixels.x, halfPixels.y);
            break;
        case UI::ShapeKind::Ring:
            style.shape = UIShape::Ring;
            break;
        case UI::ShapeKind::Circle:
            style.shape = UIShape::Ellipse;
            break;
    }
    style.border = image.borderWidth() * unitPixels;
    if (image.shape() == UI::ShapeKind::Ring && style.border <= 0)
        style.border = std::max(1.0f, 0.1f * std::min(halfPixels.x, halfPixels.y));
    return style;
}

// The screen rectangle `item` paints over at full opacity when drawn: true when there is one.
bool CoverOf(const UI::DrawItem& item, Vector2& min, Vector2& max) {
    const auto* image = dynamic_cast<const UI::Image*>(item.graphic);
    if (!image || !image->sprite().empty() || image->filled()) return false;
    const UI::RectTransform* rt = image->rectTransform();
    if (!rt) return false;
    const UI::Rect r = rt->rect();
    const UI::Affine2& m = rt->localToScreen();
    if (r.width <= 0 || r.height <= 0 || !AxisAligned(m)) return false;
    const Vector2 scale = AxisScale(m);
    const Vector2 halfPixels = r.size() * 0.5f * scale;
    const UIQuadStyle style = ShapeStyle(*image, halfPixels, std::min(scale.x, scale.y));
    Vector2 lo, hi;
    if (!CoveredRect(style, halfPixels, Tint(*image, item.groupAlpha), lo, hi)) return false;
    const Vector2 centre = m.Apply(r.center());
    min = centre + lo;
    max = centre + hi;
    if (item.clipped) {
        min = glm::max(min, item.clip.min());
        max = glm::min(max, item.clip.max());
    }
    return max.x > min.x && max.y > min.y;
}

// The quad of min..max (the element's units, drawn through `m`) with the white texel, leaving
// out holeMin..holeMax where what is drawn next paints over it anyway: the frame around the
// hole in up to eight pieces, each shaded as the whole quad is at its pixels.
void AddAroundHole(UIBatch& batch, const UI::Affine2& m, Vector2 scale, Vector2 min, Vector2 max,
                   Vector2 holeMin, Vector2 holeMax, Vector2 white, Color tint, const UIQuadStyle& style) {
    holeMin = glm::max(holeMin, min);
    holeMax = glm::min(holeMax, max);
    const Vector2 holePixels = (holeMax - holeMin) * scale;
    const Vector2 half = (max - min) * 0.5f * scale;
    Vector2 corners[4];
    if (holePixels.x < kMinHolePixels || holePixels.y < kMinHolePixels) {
        Corners(m, min, max, corners);
        batch.AddQuad(corners, 0, white, white, tint, half, style);
        return;
    }
    const Vector2 centre = (min + max) * 0.5f;
    const float xs[4] = {min.x, holeMin.x, holeMax.x, max.x};
    const float ys[4] = {min.y, holeMin.y, holeMax.y, max.y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1) continue;
            const Vector2 a(xs[i], ys[j]), b(xs[i + 1], ys[j + 1]);
            if (b.x <= a.x || b.y <= a.y) continue;
            Corners(m, a, b, corners);
            batch.AddQuadPart(corners, 0, white, white, tint, half, (a - centre) * scale, (b - centre) * scale,
                              style);
        }
    }
}

}  // namespace

void UIPainter::Paint(Scene* scene, Vector2Int viewport, UIAtlas& atlas, UIBatch& batch) {
    _stats = {};
    _list.Collect(scene);
    // Icons are rasterised for the canvas scale as soon as a canvas shows up (and again after
    // a resize changes the scale), at the sizes pages mostly use, so first frames do not stall.
    for (UI::Canvas* canvas : _list.canvases()) {
        const float scale = canvas->scaleFactor();
        if (std::fabs(scale - _preloadedScale) > 1e-3f) {
            _preloadedScale = scale;
            for (float units : kPreloadedIconUnits) atlas.Preload(units * scale);
        }
    }
    // A full atlas starts over while painting; what was painted before it then points at
    // pictures that are gone, so the frame is painted once more into the fresh atlas.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint64_t generation = atlas.generation();
        _stats = {};
        batch.Begin(viewport);
        const std::vector<UI::DrawItem>& items = _list.items();
        for (size_t i = 0; i < items.size(); ++i) {
            const UI::DrawItem& item = items[i];
            if (item.culled || !item.graphic) continue;
            batch.SetClip(item.clipped, item.clip.min(), item.clip.max());
            if (const auto* image = dynamic_cast<const UI::Image*>(item.graphic)) {
                // An element under an opaque one drawn right after it (a shadow, a plate under
                // a face) leaves out what that one paints over; a picture is drawn whole.
                size_t j = i + 1;
                while (j < items.size() && (items[j].culled || !items[j].graphic)) ++j;
                Cover cover;
                const bool covered =
                    image->sprite().empty() && j < items.size() && CoverOf(items[j], cover.min, cover.max);
                PaintImage(item, *image, covered ? &cover : nullptr, atlas, batch);
            } else if (const auto* text = dynamic_cast<const UI::Text*>(item.graphic)) {
                PaintText(item, *text, atlas, batch);
            }
        }
        if (atlas.generation() == generation) break;
    }
}

void UIPainter::PaintImage(const UI::DrawItem& item, const UI::Image& image, const Cover* next, UIAtlas& atlas,
                           UIBatch& batch) {
    const UI::RectTransform* rt = image.rectTransform();
    if (!rt) return;
    const UI::Rect r = rt->rect();
    if (r.width <= 0 || r.height <= 0) return;
    const UI::Affine2& m = rt->localToScreen();
    const Vector2 scale = AxisScale(m);
    const Color tint = Tint(image, item.groupAlpha);

    const Vector2 halfPixels = r.size() * 0.5f * scale;
    const float unitPixels = std::min(scale.x, scale.y);
    UIQuadStyle style = ShapeStyle(image, halfPixels, unitPixels);
    Color border = image.borderColor();
    border.a *= item.groupAlpha * image.stateTint().a;
    style.borderColor = border;
    if (image.filled()) {
        style.fill = FillOf(image.fillMethod());
        style.fillAmount = image.fillAmount();
        style.fillOrigin = image.fillOrigin();
        if (style.fillAmount <= 0) return;
    }

    Vector2 min = r.min(), max = r.max();
    int page = 0;
    Vector2 uvMin, uvMax;
    if (!image.sprite().empty()) {
        Vector2 drawn = r.size() * scale;
        // An icon keeps its aspect inside the rectangle, centred (icons are square).
        if (image.preserveAspect() && image.shape() == UI::ShapeKind::None) {
            float side = std::min(r.width * scale.x, r.height * scale.y);
            Vector2 half(side / scale.x * 0.5f, side / scale.y * 0.5f);
            Vector2 c = r.center();
            min = c - half;
            max = c + half;
            drawn = Vector2(side);
        }
        const UIAtlasRegion& region = atlas.Icon(image.sprite(), std::max(drawn.x, drawn.y));
        if (!region.valid()) return;
        page = region.page;
        uvMin = region.uvMin;
        uvMax = region.uvMax;
    } else {
        page = 0;
        uvMin = uvMax = atlas.WhiteUv(0);
    }
    Vector2 corners[4];
    Color shadow = image.shadowColor();
    shadow.a *= item.groupAlpha * image.stateTint().a;
    if (shadow.a > 0 && image.shape() != UI::ShapeKind::Ring) {
        const Vector2 offset = image.shadowOffset();
        if (image.shape() == UI::ShapeKind::None && !image.sprite().empty()) {
            // An icon's shadow is the icon itself, darkened and dropped.
            Corners(m, min + offset, max + offset, corners);
            batch.AddQuad(corners, page, uvMin, uvMax, shadow, (max - min) * 0.5f * scale);
        } else {
            // A shape's shadow: the same outline, blurred over `softness` each way.
            const float soft = std::max(image.shadowSoftness(), 0.5f / unitPixels);
            const Vector2 grow(soft);
            UIQuadStyle blur;
            blur.shape = UIShape::Shadow;
            blur.softness = soft * unitPixels;
            blur.radius = style.shape == UIShape::RoundedRect ? style.radius
                          : style.shape == UIShape::None      ? 0
                                                              : std::min(halfPixels.x, halfPixels.y);
            const Vector2 shadowMin = min - grow + offset, shadowMax = max + grow + offset;
            // Under an opaque shape most of its shadow would be painted over at once.
            Vector2 holeMin(0), holeMax(0);
            if (image.sprite().empty() && !image.filled() &&
                CoveredRect(style, halfPixels, tint, holeMin, holeMax)) {
                holeMin = r.center() + holeMin / scale;
                holeMax = r.center() + holeMax / scale;
            }
            AddAroundHole(batch, m, scale, shadowMin, shadowMax, holeMin, holeMax, atlas.WhiteUv(0), shadow, blur);
        }
    }
    if (next && image.sprite().empty() && AxisAligned(m)) {
        // What the next element paints over, in this one's units.
        const Vector2 origin = m.Apply({0, 0}), axes(m.linear[0].x, m.linear[1].y);
        AddAroundHole(batch, m, scale, min, max, (next->min - origin) / axes, (next->max - origin) / axes,
                      uvMin, tint, style);
    } else {
        Corners(m, min, max, corners);
        batch.AddQuad(corners, page, uvMin, uvMax, tint, (max - min) * 0.5f * scale, style);
    }
    ++_stats.images;
}

void UIPainter::PaintText(const UI::DrawItem& item, const UI::Text& text, UIAtlas& atlas, UIBatch& batch) {
    const UI::RectTransform* rt = text.rectTransform();
    if (!rt || text.text().empty()) return;
    const UI::TextLayout& layout = text.layout();
    if (layout.glyphs.empty()) return;
    const UI::Affine2& m = rt->localToScreen();
    const bool snap = AxisAligned(m);
    const Vector2 scale = AxisScale(m);
    const float upp = layout.unitsPerPixel;
    // Rasterised pixels per screen pixel: 1 when the label is drawn at the size it was laid
    // out for, which is when snapping its glyphs to whole pixels keeps them sharp.
    const bool pixelExact =
        snap && std::fabs(upp * scale.x - 1) < 0.02f && std::fabs(upp * scale.y - 1) < 0.02f;

    auto pass = [&](Color color, Vector2 offsetUnits, int outline) {
        if (color.a <= 0) return;
        for (const UI::PlacedGlyph& g : layout.glyphs) {
            const UI::Font* font = g.font ? g.font : layout.font;
            if (!font) continue;
            const UIAtlasRegion& region = atlas.Glyph(font->handle(), g.codepoint, outline);
            if (!region.valid()) continue;
            const Vector2 local = g.pen + offsetUnits + region.offset * upp;
            Vector2 corners[4];
            if (pixelExact) {
                Vector2 at = m.Apply(local);
                at = {std::round(at.x), std::round(at.y)};
                const Vector2 size(region.size);
                corners[0] = at;
                corners[1] = at + Vector2(0, size.y);
                corners[2] = at + size;
                corners[3] = at + Vector2(size.x, 0);
            } else {
                Corners(m, local, local + Vector2(region.size) * upp, corners);
            }
            batch.AddQuad(corners, region.page, region.uvMin, region.uvMax, color,
                          Vector2(region.size) * upp * scale * 0.5f);
            ++_stats.glyphs;
        }
    };

    const float alpha = item.groupAlpha * text.stateTint().a;
    Color shadow = text.shadowColor();
    shadow.a *= alpha;
    pass(shadow, text.shadowOffset(), 0);
    if (text.outlineWidth() > 0) {
        Color outline = text.outlineColor();
        outline.a *= alpha;
        const int outlinePixels =
            std::max(1, static_cast<int>(std::lround(text.outlineWidth() / std::max(upp, 1e-4f))));
        pass(outline, {0, 0}, outlinePixels);
    }
    pass(Tint(text, item.groupAlpha), {0, 0}, 0);
    ++_stats.texts;
}

}  // namespace Orbel
