#pragma once
// A text label of the interface: its string, face, size, colour, alignment, wrapping and an
// optional outline or shadow. The label lays itself out into lines and glyph positions
// (headless: SDL2_ttf measures without a window), at the pixel size it will be drawn at, so
// what is measured is what is drawn. The layout is redone only when something it depends on
// changed (text, face, size, wrapping, alignment, the rectangle's size or the canvas scale).
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

class Font;

// One glyph placed by the layout.
struct PlacedGlyph {
    uint32_t codepoint = 0;
    const Font* font = nullptr;  // the face that draws it (a fallback for missing glyphs)
    // The pen on the baseline, in the label's own space (canvas units, origin at the pivot,
    // y up); the glyph's ink box is font->Metrics(codepoint) pixels from it, at
    // `unitsPerPixel` canvas units per pixel.
    Vector2 pen{0};
    float advance = 0;  // canvas units
};

// One laid-out line: a run of the layout's glyphs.
struct TextLine {
    int firstGlyph = 0;
    int glyphCount = 0;
    float width = 0;     // canvas units
    float baseline = 0;  // y of the baseline in the label's own space
};

// A label's whole layout.
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    const Font* font = nullptr;  // the face at `pixelSize`
    int pixelSize = 0;           // the size the glyphs are rasterised at
    float unitsPerPixel = 1;     // canvas units per rasterised pixel
    Vector2 size{0};             // the laid-out block, canvas units
    bool truncated = false;      // lines that did not fit the height were dropped
};

// Wrap breaks lines at the rectangle's width; Overflow keeps each line whole.
enum class HorizontalWrap { Wrap, Overflow };
// Truncate drops the lines that do not fit the height; Overflow draws them past it.
enum class VerticalOverflow { Truncate, Overflow };

class Text : public Graphic {
public:
    // A label takes no pointer hits unless told to.
    Text();

    // UTF-8.
    const std::string& text() const { return _text; }
    void SetText(std::string s);
    // Face name of the theme ("display", "body") or a font file.
    const std::string& font() const { return _font; }
    void SetFont(std::string face);
    // Size in canvas units (the height of a line of text, roughly).
    float fontSize() const { return _fontSize; }
    void SetFontSize(float size);
    // Where the block of lines sits in the rectangle.
    TextAnchor alignment() const { return _alignment; }
    void SetAlignment(TextAnchor a);
    // What happens to text wider or taller than the rectangle.
    HorizontalWrap horizontalOverflow() const { return _wrap; }
    void SetHorizontalOverflow(HorizontalWrap w);
    VerticalOverflow verticalOverflow() const { return _vertical; }
    void SetVerticalOverflow(VerticalOverflow v);
    // Line spacing as a multiple of the face's line height.
    float lineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float s);
    // Shrinks the size (down to minFontSize) until the text fits its rectangle.
    bool bestFit() const { return _bestFit; }
    void SetBestFit(bool v, float minFontSize = 10);

    // Outline drawn around every glyph (width 0 = none), and a drop shadow (alpha 0 = none).
    Color outlineColor() const { return _outlineColor; }
    float outlineWidth() const { return _outlineWidth; }
    void SetOutline(Color c, float width) {
        _outlineColor = c;
        _outlineWidth = width < 0 ? 0 : width;
    }
    Color shadowColor() const { return _shadowColor; }
    Vector2 shadowOffset() const { return _shadowOffset; }
    void SetShadow(Color c, Vector2 offset) {
        _shadowColor = c;
        _shadowOffset = offset;
    }

    // The lines and glyphs, laid out now if anything changed.
    // Warning: the reference is to the label's cache; a later change and call rewrites it, and
    // its Font pointers dangle after Font::CloseAll.
    const TextLayout& layout() const;
    // The size the text wants on one line with no wrapping, canvas units.
    Vector2 preferredSize() const;
    // Lays `text` out in a box of `width` canvas units (wrapping when `wrap`), standalone;
    // `truncate` drops lines past `height`, and `box` is where the block is aligned.
    static void Layout(const std::string& text, const std::string& face, float fontSize, float pixelsPerUnit,
                       float width, float height, bool wrap, bool truncate, TextAnchor alignment,
                       float lineSpacing, Rect box, TextLayout& out);

    // Grows with every change that needs a new layout.
    uint64_t version() const { return _version; }

private:
    void Touch() { ++_version; }

    std::string _text;
    std::string _font = "body";
    float _fontSize = 32;
    TextAnchor _alignment = TextAnchor::MiddleCenter;
    HorizontalWrap _wrap = HorizontalWrap::Wrap;
    VerticalOverflow _vertical = VerticalOverflow::Overflow;
    float _lineSpacing = 1;
    bool _bestFit = false;
    float _minFontSize = 10;
    Color _outlineColor = Color::Clear();
    float _outlineWidth = 0;
    Color _shadowColor = Color::Clear();
    Vector2 _shadowOffset{2, -2};

    uint64_t _version = 1;
    mutable TextLayout _layout;
    mutable uint64_t _laidOutVersion = 0;
    mutable Rect _laidOutRect{};
    mutable float _laidOutScale = 0;
};

}  // namespace Orbel::UI
