#pragma once
// Fonts of the interface (SDL2_ttf), usable without a window: measuring and line layout run
// headless, so layout and tests need no GL. Drawing rasterises glyphs from the same handles.
//
// A font is a face (a TrueType file) at one pixel size. Faces are named by the theme
// ("display" for headings and numbers, "body" for running text); a name the theme does not
// know, or a file that cannot be opened, falls back to DejaVu Sans with one warning. A glyph
// missing from a face is taken from its fallback face.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

struct _TTF_Font;

namespace Orbel::UI {

struct GlyphMetrics {
    // Pixel box of the glyph's ink relative to the pen on the baseline (y up).
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    int advance = 0;  // pixels the pen moves on after it
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The face `face` (a theme name such as "display", or a file path) at `pixelSize`;
    // cached for the run. Never none: the built-in fallback answers when all else fails (and
    // when even that cannot be opened, a font that measures every glyph as empty).
    // The cache owns the font.
    // Warning: the pointer dangles after CloseAll (and after ResetFaces or RegisterFace for
    // that name); fetch it again rather than keep it across those.
    static Font* Get(std::string_view face, int pixelSize);
    // Declares a named face: `file` is a TrueType file, `fallbackFile` the face that supplies
    // glyphs it lacks. Fonts already made for the name are kept until the next Get.
    static void RegisterFace(const std::string& name, const std::string& file,
                             const std::string& fallbackFile);
    // Faces go back to the built-in ones ("display": Comfortaa Bold, "body": DejaVu Sans).
    static void ResetFaces();
    // Closes every font (the next Get opens them again).
    static void CloseAll();
    // The face every other one falls back to.
    static constexpr const char* DefaultFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // The SDL_ttf handle (none when no file could be opened): the renderer rasterises with it.
    _TTF_Font* handle() const { return _font; }
    // The TrueType file actually opened, and the size asked for.
    const std::string& file() const { return _file; }
    int pixelSize() const { return _pixelSize; }
    // Pixels above and below the baseline, and the distance between baselines.
    int ascent() const { return _ascent; }
    int descent() const { return _descent; }  // negative: below the baseline
    int lineSkip() const { return _lineSkip; }

    // Whether this face itself (not its fallback) has the glyph.
    bool HasGlyph(uint32_t codepoint) const;
    // Metrics of a glyph of this face (zeros when it has none).
    GlyphMetrics Metrics(uint32_t codepoint) const;
    // The font that draws `codepoint`: this one, else its fallback, else this one anyway.
    const Font* FontFor(uint32_t codepoint) const;
    // Kerning between two glyphs of this face, in pixels.
    int Kerning(uint32_t previous, uint32_t codepoint) const;
    // Width in pixels of a run of UTF-8 text on one line (with fallback glyphs and kerning).
    int MeasureWidth(std::string_view utf8) const;

    // The face that supplies missing glyphs (none for the last resort).
    const Font* fallback() const { return _fallback; }

private:
    Font() = default;
    static bool EnsureLibrary();
    static Font* Find(std::string_view face, int pixelSize);

    _TTF_Font* _font = nullptr;
    std::string _file;
    std::string _data;  // the font file, read whole; the font library reads from it
    int _pixelSize = 0;
    int _ascent = 0, _descent = 0, _lineSkip = 0;
    Font* _fallback = nullptr;
    mutable std::map<uint32_t, GlyphMetrics> _metrics;  // filled as glyphs are first met
};

// Decodes one UTF-8 code point at `i` and moves past it (invalid bytes read as U+FFFD).
uint32_t DecodeUtf8(std::string_view text, size_t& i);

}  // namespace Orbel::UI
