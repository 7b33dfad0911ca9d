#include "engine/ui/Font.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace Orbel::UI {

namespace {

// The system's TrueType folder: the only place a font file is read from.
constexpr const char* FontFolder = "/usr/share/fonts/truetype/";
// Largest font file read (the packaged fonts are well under a megabyte).
constexpr std::size_t MaxFontBytes = 32u << 20;

// Whether `file` is a .ttf under the font folder, with no "." or ".." step leading out of it.
bool IsSystemFontFile(const std::string& file) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The size check keeps size() - 4 from wrapping on short names.
    if (file.rfind(FontFolder, 0) != 0 || file.size() < 5 || file.compare(file.size() - 4, 4, ".ttf") != 0)
        return false;
    // Checks each step after the folder: "/usr/share/fonts/truetype/../x.ttf" fails at its first
    // step, "..", and a doubled slash fails as an empty step.
    for (std::size_t at = std::string_view(FontFolder).size(); at < file.size();) {
        std::size_t end = file.find('/', at);
        if (end == std::string::npos) end = file.size();
        const std::string_view step(file.data() + at, end - at);
        if (step.empty() || step == "." || step == "..") return false;
        at = end + 1;
    }
    return true;
}

struct Face {
    std::string file;
    std::string fallback;
};

// Each thread opens its own faces: a font's glyphs are measured and drawn by one thread at a time.
std::map<std::string, Face>& Faces() {
    thread_local std::map<std::string, Face> faces;
    return faces;
}

void DefaultFaces(std::map<std::string, Face>& faces) {
    faces["display"] = {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", Font::DefaultFallbackFile};
    faces["body"] = {Font::DefaultFallbackFile, Font::DefaultFallbackFile};
}

std::map<std::pair<std::string, int>, std::unique_ptr<Font>>& Cache() {
    thread_local std::map<std::pair<std::string, int>, std::unique_ptr<Font>> cache;
    return cache;
}

// Faces already asked for, by the name and size they were asked by. A label lays out again
// whenever its text changes (a recycled list cell rebinding as it scrolls into view); finding
// its face here builds no strings, so scrolling allocates nothing. Emptied whenever the faces
// or the cache change.
struct RecentFace {
    std::string name;
    int pixelSize = 0;
    // Not owned: it points into Cache, so this list must be emptied before the cache is.
    Font* font = nullptr;
};
std::vector<RecentFace>& Recent() {
    thread_local std::vector<RecentFace> recent;
    return recent;
}

std::set<std::string>& Warned() {
    thread_local std::set<std::string> warned;
    return warned;
}

// The font library is shared by the threads; opening and closing faces takes turns (each face
// is then used by the thread that opened it alone).
std::mutex g_libraryMutex;
thread_local bool libraryReady = false;

}  // namespace

// Needs i < s.size(). It moves i on by at least one byte whatever the input, so a loop over
// damaged text still ends; bad sequences give U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // The last byte needed is at i + extra. A stray continuation byte or a sequence cut off by the
    // end of the text uses up one byte only.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F, leaving 3;
    // the next byte adds its low six bits, (3 << 6) | 0x29 = 0xE9, which is "é".
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = byte(i + static_cast<size_t>(k));
        if ((n & 0xC0) != 0x80) {
            // Stops on the offending byte without consuming it, so a valid character that follows
            // a broken one is still decoded.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

bool Font::EnsureLibrary() {
    if (libraryReady) return true;
    std::lock_guard lock(g_libraryMutex);
    if (TTF_Init() != 0) {
        if (Warned().insert("library").second)
            Log::Error("Text cannot be measured: the font library failed to start ({0}).", TTF_GetError());
        return false;
    }
    libraryReady = true;
    return true;
}

void Font::RegisterFace(const std::string& name, const std::string& file, const std::string& fallbackFile) {
    auto& faces = Faces();
    // An empty table is the sign that the defaults are still to be filled in. Adding the first
    // face without them would leave "display" and "body" unknown for good.
    if (faces.empty()) DefaultFaces(faces);
    faces[name] = {file, fallbackFile.empty() ? std::string(DefaultFallbackFile) : fallbackFile};
    // A name may now mean another file. Cached fonts can stay, being keyed by file.
    Recent().clear();
}

void Font::ResetFaces() {
    auto& faces = Faces();
    faces.clear();
    DefaultFaces(faces);
    Recent().clear();
}

void Font::CloseAll() {
    Recent().clear();
    Cache().clear();
    if (libraryReady) {
        std::lock_guard lock(g_libraryMutex);
        TTF_Quit();
        libraryReady = false;
    }
}

Font::~Font() {
    if (!_font) return;
    std::lock_guard lock(g_libraryMutex);
    TTF_CloseFont(_font);
}

Font* Font::Get(std::string_view faceName, int pixelSize) {
    // Clamped before any lookup, so sizes 0 and 1 share one entry, as do 512 and 900.
    pixelSize = std::clamp(pixelSize, 1, 512);
    for (const RecentFace& r : Recent())
        if (r.pixelSize == pixelSize && r.name == faceName) return r.font;
    Font* found = Find(faceName, pixelSize);
    if (found) Recent().push_back({std::string(faceName), pixelSize, found});
    return found;
}

Font* Font::Find(std::string_view faceName, int pixelSize) {
    auto& faces = Faces();
    if (faces.empty()) DefaultFaces(faces);
    std::string file, fallback = DefaultFallbackFile;
    if (auto it = faces.find(std::string(faceName)); it != faces.end()) {
        file = it->second.file;
        fallback = it->second.fallback;
    } else if (faceName.find('/') != std::string_view::npos) {
        // A font file named directly must be one of the system's TrueType fonts, never any path.
        file = std::string(faceName);
        if (!IsSystemFontFile(file)) {
            if (Warned().insert("path:" + file).second)
                Log::Warning("The font {0} is not in {1}; DejaVu Sans is used instead.", file, FontFolder);
            file = DefaultFallbackFile;
        }
    } else {
        if (Warned().insert("face:" + std::string(faceName)).second)
            Log::Warning("The interface has no font face '{0}'; DejaVu Sans is used instead.", faceName);
        file = DefaultFallbackFile;
    }

    auto& cache = Cache();
    auto key = std::make_pair(file, pixelSize);
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();

    std::unique_ptr<Font> font(new Font());
    font->_pixelSize = pixelSize;
    font->_file = file;
    if (EnsureLibrary()) {
        // Read whole first: only a regular file of bounded size, which cannot change meanwhile.
        std::string problem;
        if (Files::ReadRegular(file, MaxFontBytes, font->_data, problem) == Files::ReadResult::Ok) {
            SDL_RWops* memory = SDL_RWFromConstMem(font->_data.data(), static_cast<int>(font->_data.size()));
            std::lock_guard lock(g_libraryMutex);
            font->_font = memory ? TTF_OpenFontRW(memory, 1, pixelSize) : nullptr;
            if (!font->_font) problem = TTF_GetError();
        }
        if (!font->_font && file != DefaultFallbackFile) {
            if (Warned().insert("file:" + file).second)
                Log::Warning("Cannot open the font {0} ({1}); DejaVu Sans is used instead.", file, problem);
            return Get(DefaultFallbackFile, pixelSize);
        }
        if (!font->_font && Warned().insert("file:" + file).second)
            Log::Error("Cannot open the font {0} ({1}): text measures as empty.", file, problem);
    }
    if (font->_font) {
        TTF_SetFontHinting(font->_font, TTF_HINTING_LIGHT);
        font->_ascent = TTF_FontAscent(font->_font);
        font->_descent = TTF_FontDescent(font->_font);
        font->_lineSkip = TTF_FontLineSkip(font->_font);
    }
    Font* raw = font.get();
    cache[key] = std::move(font);
    if (raw->_font && fallback != file) raw->_fallback = Get(fallback, pixelSize);
    return raw;
}

bool Font::HasGlyph(uint32_t codepoint) const {
    return _font && TTF_GlyphIsProvided32(_font, codepoint) != 0;
}

// Each code point is asked of SDL_ttf once and then remembered. Without an open font the result is
// a default GlyphMetrics.
GlyphMetrics Font::Metrics(uint32_t codepoint) const {
    if (auto it = _metrics.find(codepoint); it != _metrics.end()) return it->second;
    GlyphMetrics m;
    if (_font) TTF_GlyphMetrics32(_font, codepoint, &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance);
    _metrics[codepoint] = m;
    return m;
}

const Font* Font::FontFor(uint32_t codepoint) const {
    // Newline and space stay with this font even if it lacks them. When neither font has the
    // glyph, this one is used too.
    if (HasGlyph(codepoint) || codepoint == '\n' || codepoint == ' ') return this;
    if (_fallback && _fallback->HasGlyph(codepoint)) return _fallback;
    return this;
}

int Font::Kerning(uint32_t previous, uint32_t codepoint) const {
    // A `previous` of 0 means there is no character before this one.
    if (!_font || !previous) return 0;
    return TTF_GetFontKerningSizeGlyphs32(_font, previous, codepoint);
}

int Font::MeasureWidth(std::string_view utf8) const {
    int width = 0;
    uint32_t prev = 0;
    const Font* prevFont = nullptr;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = DecodeUtf8(utf8, i);
        const Font* f = FontFor(cp);
        // Kerning applies only between neighbours from the same font. The first character has no
        // prevFont and so gets none: advances of 10 and 12 with a kerning of -1 make 21.
        if (f == prevFont) width += f->Kerning(prev, cp);
        width += f->Metrics(cp).advance;
        prev = cp;
        prevFont = f;
    }
    return width;
}

}  // namespace Orbel::UI
