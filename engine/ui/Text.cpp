/*
 * Turns a string into placed glyphs and lines. Layout does the work in font pixels, first breaking
 * lines, then measuring and truncating them, and last converts everything to canvas units inside
 * the box. layout() caches its result until the version, rectangle or canvas scale differs, and
 * repeats Layout at smaller sizes for best fit. preferredSize runs the same code without limits
 * into a scratch result, so it leaves the cache alone.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace Orbel::UI {

Text::Text() {
    // Labels do not catch pointer hits unless asked to: a tap on a caption reaches the button
    // (or the board) behind it.
    _raycastTarget = false;
}

void Text::SetText(std::string s) {
    if (s == _text) return;
    _text = std::move(s);
    Touch();
}
void Text::SetFont(std::string face) {
    if (face == _font) return;
    _font = std::move(face);
    Touch();
}
void Text::SetFontSize(float size) {
    // Clamped before the comparison, so asking for 0 when the size is already 1 changes nothing.
    size = size < 1 ? 1 : size;
    if (size == _fontSize) return;
    _fontSize = size;
    Touch();
}
void Text::SetAlignment(TextAnchor a) {
    if (a == _alignment) return;
    _alignment = a;
    Touch();
}
void Text::SetHorizontalOverflow(HorizontalWrap w) {
    if (w == _wrap) return;
    _wrap = w;
    Touch();
}
void Text::SetVerticalOverflow(VerticalOverflow v) {
    if (v == _vertical) return;
    _vertical = v;
    Touch();
}
void Text::SetLineSpacing(float s) {
    if (s == _lineSpacing) return;
    _lineSpacing = s;
    Touch();
}
void Text::SetBestFit(bool v, float minFontSize) {
    _bestFit = v;
    _minFontSize = minFontSize < 1 ? 1 : minFontSize;
    Touch();
}

void Text::Layout(const std::string& text, const std::string& face, float fontSize, float pixelsPerUnit,
                  float width, float height, bool wrap, bool truncate, TextAnchor alignment,
                  float lineSpacing, Rect box, TextLayout& out) {
    out.glyphs.clear();
    out.lines.clear();
    out.truncated = false;
    pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    // The font is fetched at the size it has on screen: 24 units at 1.5 pixels per unit ask for 36
    // pixels. unitsPerPixel leads back to canvas units at the end.
    int px = std::max(1, static_cast<int>(std::lround(fontSize * pixelsPerUnit)));
    const Font* font = Font::Get(face, px);
    out.font = font;
    out.pixelSize = px;
    out.unitsPerPixel = 1.0f / pixelsPerUnit;
    const float maxWidthPx = width * pixelsPerUnit;

    // Lines, with glyph x in pixels from the line's start (pen.y holds nothing yet).
    auto startLine = [&]() { out.lines.push_back({static_cast<int>(out.glyphs.size()), 0, 0, 0}); };
    // Empty text keeps this one line, so it measures one line high and zero wide.
    startLine();
    float penX = 0;
    int lastSpace = -1;  // glyph index of the last space on the current line
    uint32_t prev = 0;
    const Font* prevFont = nullptr;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = DecodeUtf8(text, i);
        // Skipped, so that a carriage return with a line feed makes one break.
        if (cp == '\r') continue;
        // Fetched anew for each character, because adding a line may move the vector's storage.
        TextLine* line = &out.lines.back();
        if (cp == '\n') {
            line->glyphCount = static_cast<int>(out.glyphs.size()) - line->firstGlyph;
            startLine();
            penX = 0;
            lastSpace = -1;
            prev = 0;
            prevFont = nullptr;
            continue;
        }
        const Font* f = font->FontFor(cp);
        // Kerning applies only between neighbours from the same font; at the start of a line
        // prevFont is null, so there is none.
        float kern = (f == prevFont) ? static_cast<float>(f->Kerning(prev, cp)) : 0.0f;
        float adv = static_cast<float>(f->Metrics(cp).advance);
        const int count = static_cast<int>(out.glyphs.size()) - line->firstGlyph;
        // Spaces may hang over the edge and never start a new line by themselves. The count test
        // leaves at least one glyph on each line, so a box narrower than a glyph cannot produce
        // endless empty lines.
        if (wrap && cp != ' ' && count > 0 && penX + kern + adv > maxWidthPx) {
            // Break after the last space, or right before this glyph when the line has none. With
            // glyphs and spaces of 10 pixels and a width of 40, the last letter of "aa bb" would
            // end at 50: the break falls at glyph 3, the first b moves from 30 to 0 and the pen
            // from 40 to 10.
            int breakAt = lastSpace >= 0 ? lastSpace + 1 : static_cast<int>(out.glyphs.size());
            // Set before the push below, which may invalidate the line pointer.
            line->glyphCount = breakAt - line->firstGlyph;
            out.lines.push_back({breakAt, 0, 0, 0});
            float shift = breakAt < static_cast<int>(out.glyphs.size()) ? out.glyphs[breakAt].pen.x : penX;
            for (size_t g = static_cast<size_t>(breakAt); g < out.glyphs.size(); ++g)
                out.glyphs[g].pen.x -= shift;
            penX -= shift;
            lastSpace = -1;
            kern = 0;
        }
        if (cp == ' ') lastSpace = static_cast<int>(out.glyphs.size());
        penX += kern;
        out.glyphs.push_back({cp, f, {penX, 0}, adv});
        penX += adv;
        prev = cp;
        prevFont = f;
    }
    out.lines.back().glyphCount = static_cast<int>(out.glyphs.size()) - out.lines.back().firstGlyph;

    // Line widths without trailing spaces (and leading spaces of wrapped lines count as width).
    for (TextLine& line : out.lines) {
        float w = 0;
        // Scanning from the end finds the last visible glyph, so trailing spaces do not push
        // centred or right-aligned text aside. A line of spaces alone has width 0.
        for (int g = line.firstGlyph + line.glyphCount - 1; g >= line.firstGlyph; --g)
            if (out.glyphs[static_cast<size_t>(g)].codepoint != ' ') {
                w = out.glyphs[static_cast<size_t>(g)].pen.x + out.glyphs[static_cast<size_t>(g)].advance;
                break;
            }
        line.width = w;
    }

    const float ascent = static_cast<float>(font->ascent());
    const float descent = static_cast<float>(font->descent());
    const float lineHeight = static_cast<float>(font->lineSkip()) * lineSpacing;
    if (truncate && height >= 0 && out.lines.size() > 1) {
        float heightPx = height * pixelsPerUnit;
        // The first line needs ascent minus descent, each further one a line height. With 25 and
        // 30 pixels, a height of 90 gives 1 + floor(65 / 30) = 3 lines. The small addition keeps
        // an exact fit from being lost to rounding, and the first line stays even when it is too
        // tall.
        int fit = 1 + static_cast<int>(
                          std::floor((heightPx - (ascent - descent)) / std::max(lineHeight, 1.0f) + 1e-3f));
        fit = std::max(fit, 1);
        if (static_cast<int>(out.lines.size()) > fit) {
            // Glyphs are cut before the lines, since the cut point is read from the first line to
            // be dropped.
            out.glyphs.resize(static_cast<size_t>(out.lines[static_cast<size_t>(fit)].firstGlyph));
            out.lines.resize(static_cast<size_t>(fit));
            out.truncated = true;
        }
    }

    const float upp = out.unitsPerPixel;
    const auto lineCount = static_cast<float>(out.lines.size());
    float blockHeight = (ascent - descent + (lineCount - 1) * lineHeight) * upp;
    float blockWidth = 0;
    for (const TextLine& line : out.lines) blockWidth = std::max(blockWidth, line.width * upp);
    out.size = {blockWidth, blockHeight};

    Vector2 frac = AnchorFraction(alignment);
    // The y axis points up, and frac.y places the block: at 0.5, a block of 40 in a box from 0 to
    // 100 has its top at 50 + 20 = 70, leaving 30 on both sides.
    float top = box.yMin() + box.height * frac.y + blockHeight * (1 - frac.y);
    for (size_t l = 0; l < out.lines.size(); ++l) {
        TextLine& line = out.lines[l];
        line.baseline = top - ascent * upp - static_cast<float>(l) * lineHeight * upp;
        float left = box.xMin() + (box.width - line.width * upp) * frac.x;
        for (int g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
            PlacedGlyph& glyph = out.glyphs[static_cast<size_t>(g)];
            // Here the pen changes from pixels within the line to canvas units in the box. The
            // line's width is converted only after its glyphs, because left was computed from the
            // pixel value.
            glyph.pen = {left + glyph.pen.x * upp, line.baseline};
            glyph.advance *= upp;
        }
        line.width *= upp;
    }
}

const TextLayout& Text::layout() const {
    RectTransform* rt = rectTransform();
    Rect box = rt ? rt->rect() : Rect{0, 0, 0, 0};
    float scale = rt ? rt->canvasScale() : 1;
    // The reference returned is to the cached layout, which a later call overwrites once one of
    // these values differs.
    if (_laidOutVersion == _version && _laidOutRect == box && _laidOutScale == scale) return _layout;
    const bool wrap = _wrap == HorizontalWrap::Wrap && rt;
    const bool truncate = _vertical == VerticalOverflow::Truncate && rt;
    float size = _fontSize;
    Layout(_text, _font, size, scale, box.width, box.height, wrap, truncate, _alignment, _lineSpacing, box,
           _layout);
    if (_bestFit && rt) {
        auto fits = [&]() {
            // Truncated text is already cut to the height, so its size alone would not show that
            // lines were lost. The width test catches a single word wider than the box.
            if (_layout.truncated || _layout.size.y > box.height + 0.01f) return false;
            for (const TextLine& line : _layout.lines)
                if (line.width > box.width + 0.01f) return false;
            return true;
        };
        while (!fits() && size > _minFontSize) {
            // Shrinks by about 8 percent a step, as in 40, 36, 33, and rounding down makes each
            // step smaller than the last. At the minimum size the loop stops, and that layout is
            // used even if it does not fit.
            size = std::max(_minFontSize, std::floor(size * 0.92f));
            Layout(_text, _font, size, scale, box.width, box.height, wrap, truncate, _alignment, _lineSpacing,
                   box, _layout);
        }
    }
    _laidOutVersion = _version;
    _laidOutRect = box;
    _laidOutScale = scale;
    return _layout;
}

Vector2 Text::preferredSize() const {
    RectTransform* rt = rectTransform();
    float scale = rt ? rt->canvasScale() : 1;
    TextLayout scratch;
    // The height of -1 means no limit, and without wrapping the width is not read. Best fit is
    // ignored: the size is that of the full font size.
    Layout(_text, _font, _fontSize, scale, 0, -1, false, false, TextAnchor::LowerLeft, _lineSpacing, Rect{},
           scratch);
    return scratch.size;
}

}  // namespace Orbel::UI
