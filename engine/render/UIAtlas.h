#pragma once
// The interface's picture atlas: every icon and every glyph the interface draws, packed into
// as few square RGBA pages as fit (one, in practice), so that a whole screen of pictures and
// text draws from one texture.
//
// Icons are our own SVG files (assets/ui/icons/NAME.svg), rasterised by SDL2_image at the size
// they are drawn at on screen: a size is rounded up to the next step of a half octave, so an
// icon is never magnified and never shrunk by more than √2 when drawn, and stays crisp at every
// canvas scale. Glyphs come from the interface's fonts (SDL2_ttf), white, at the font's pixel
// size, with outlined variants for labels that ask for an outline. Everything is rasterised the
// first time it is asked for (icons at the canvas scale at start-up: Preload), so a steady frame
// finds everything in place and allocates nothing.
//
// This side knows no GL: it keeps the pages' pixels (premultiplied alpha) and which rows changed,
// and the drawing pass uploads them. Works headless, so tests can look at what it packs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

struct stbrp_context;
struct stbrp_node;
struct _TTF_Font;

namespace Orbel {

// Where a picture lies in the atlas.
struct UIAtlasRegion {
    int page = -1;               // -1: not in the atlas
    Vector2 uvMin{0}, uvMax{0};  // texture coordinates (v grows downwards, rows top first)
    Vector2Int size{0};          // pixels
    // Glyphs: the ink box's bottom-left corner relative to the pen on the baseline, in pixels
    // (y up). Icons: zero.
    Vector2 offset{0};
    bool valid() const { return page >= 0; }
};

class UIAtlas {
public:
    struct Page {
        std::vector<uint8_t> rgba;              // premultiplied, rows top first
        int dirtyMinRow = 0, dirtyMaxRow = -1;  // rows changed since the last upload
        uint64_t version = 0;                   // grows with each change
        std::unique_ptr<stbrp_context> packer;  // where free room is left
        std::vector<stbrp_node> nodes;
        Vector2 whiteUv{0};  // a texel of solid white (untextured shapes sample it)
    };

    // `pageSize` pixels square; at most `maxPages` pages before the atlas starts over.
    explicit UIAtlas(int pageSize = 2048, int maxPages = 4);
    // Owned by the Renderer; holds no GL object (the drawing pass owns the textures).
    ~UIAtlas();
    UIAtlas(const UIAtlas&) = delete;
    UIAtlas& operator=(const UIAtlas&) = delete;

    // The folder of the icon files (default: <assets>/ui/icons).
    void SetIconFolder(std::string folder);
    // The folder as set ("" for the default).
    const std::string& iconFolder() const { return _iconFolder; }
    // The icon names found in the folder (file names without ".svg"), sorted.
    std::vector<std::string> IconNames() const { return IconNamesIn(IconFolder()); }
    // The same for any folder (empty when it cannot be read).
    static std::vector<std::string> IconNamesIn(const std::string& folder);
    // The icon folder in use: the one set, else <assets>/ui/icons.
    std::string IconFolder() const;

    // The pixel size an icon drawn `pixels` wide (or tall, the larger) is rasterised at.
    static int IconStep(float pixels);
    // The icon `name` for drawing `pixels` large (rasterised now when not yet there); an invalid
    // region, with one error logged per name, when there is no such icon or it cannot be read.
    // Warning: the reference is into the atlas's tables; copy the region, since a later Icon,
    // Glyph or Clear may move or stale it (check generation()).
    const UIAtlasRegion& Icon(const std::string& name, float pixels);
    // Rasterises every icon of the folder for drawing at `pixels` (the canvas scale times the
    // icons' authored size) so the first frames find them in place.
    void Preload(float pixels);

    // The white glyph `codepoint` of `font` (with an outline `outline` pixels wide when > 0).
    // An invalid region for glyphs without ink (spaces) or fonts that could not be opened.
    // Warning: `font` is keyed by address; after Font::CloseAll call Clear, or a new font at the
    // same address gets the old glyphs.
    const UIAtlasRegion& Glyph(_TTF_Font* font, uint32_t codepoint, int outline = 0);

    // Packs a picture (straight-alpha RGBA, rows top first) and returns where it went; an
    // invalid region when it is larger than a page.
    UIAtlasRegion Add(const uint8_t* rgba, Vector2Int size, int pitchBytes);

    int pageSize() const { return _pageSize; }
    // The drawing pass reads the pixels and resets the dirty rows after an upload.
    const std::vector<Page>& pages() const { return _pages; }
    std::vector<Page>& pages() { return _pages; }
    // Warning: no check; `page` must be a valid region's page.
    Vector2 WhiteUv(int page) const { return _pages[static_cast<size_t>(page)].whiteUv; }
    // Grows whenever the atlas starts over (every region handed out before is stale).
    uint64_t generation() const { return _generation; }
    // Pictures rasterised since start (tests and benchmarks: a steady frame adds none).
    int rasterisedCount() const { return _rasterised; }

    // Forgets every picture (pages emptied, regions stale).
    void Clear();

private:
    struct GlyphKey {
        const void* font;
        uint32_t codepoint;
        int outline;
        bool operator==(const GlyphKey&) const = default;
    };
    struct GlyphKeyHash {
        size_t operator()(const GlyphKey& k) const {
            // Mixed in 64 bits and folded to size_t by the library, so a 32-bit size_t keeps the
            // outline and the codepoint's high bits too.
            const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k.font)) ^
                                 (static_cast<uint64_t>(k.codepoint) * 0x9E3779B97F4A7C15ull) ^
                                 (static_cast<uint64_t>(static_cast<uint32_t>(k.outline)) << 48);
            return std::hash<uint64_t>()(key);
        }
    };
    struct IconEntry {
        bool missing = false;
        std::vector<std::pair<int, UIAtlasRegion>> steps;  // by rasterised pixel size
    };

    void AddPage();
    bool PackInto(Page& page, const uint8_t* rgba, Vector2Int size, int pitchBytes, UIAtlasRegion& out);
    UIAtlasRegion RasteriseGlyph(_TTF_Font* font, uint32_t codepoint, int outline);

    int _pageSize;
    int _maxPages;
    std::vector<Page> _pages;
    std::string _iconFolder;
    std::unordered_map<std::string, IconEntry> _icons;
    std::unordered_map<GlyphKey, UIAtlasRegion, GlyphKeyHash> _glyphs;
    uint64_t _generation = 0;
    int _rasterised = 0;
    UIAtlasRegion _none;
};

}  // namespace Orbel
