/*
 * Turns a JSON theme document into a lookup of colours and text styles, and hands its font faces
 * to Font. Load fetches the asset and logs problems, while Read does the conversion: palette
 * first, then fonts, then styles, since style colours are resolved against the palette just
 * installed. Problems are gathered as messages rather than stopping at the first, so a false
 * result can still leave a partly filled theme in use. The palette and styles are thread-local, so
 * a thread that has not read a theme finds both empty.
 */
#include "engine/ui/Theme.h"

#include <cctype>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Font.h"

namespace Orbel::UI {

using nlohmann::json;

namespace {

// Gives 0 to 15 for a hex digit of either case, or -1 for anything else, which ParseHex takes as
// failure.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a UTF-8
    // byte can be.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes `out` only once every pair has parsed, so a failed call leaves the caller's default
// colour intact.
bool ParseHex(const std::string& text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    // Alpha starts at 1, so the seven-character form, which fills three channels, comes out
    // opaque.
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        int hi = Hex(text[1 + i * 2]), lo = Hex(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        // Each pair maps 0..255 onto 0..1: "80" gives 8 * 16 + 0 = 128, then 128 / 255, about
        // 0.502.
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

bool Theme::ParseColor(const std::string& text, Color& out) {
    // Text starting with '#' never falls back to the palette, so a colour name with that first
    // character cannot be reached here.
    if (!text.empty() && text[0] == '#') return ParseHex(text, out);
    if (auto c = PaletteColor(text)) {
        out = *c;
        return true;
    }
    return false;
}

std::optional<Color> Theme::PaletteColor(const std::string& name) {
    auto it = _palette.find(name);
    if (it == _palette.end()) return std::nullopt;
    return it->second;
}

const TextStyle* Theme::Style(const std::string& name) {
    auto it = _styles.find(name);
    return it == _styles.end() ? nullptr : &it->second;
}

void Theme::Reset() {
    _palette.clear();
    _styles.clear();
    Font::ResetFaces();
}

namespace {

// Collects the reading's problems, each as "source: path: expected".
struct Problems {
    // Both references belong to the caller of Read, so a Problems must not outlive that call.
    const std::string& source;
    std::vector<std::string>& errors;
    void operator()(const std::string& path, const std::string& expected) const {
        errors.push_back(source + ": " + path + ": " + expected);
    }
};

// The document's optional object section `key`: null when it is absent, or (with one problem
// naming what it should hold) when it is not an object.
const json* Section(const json& doc, const char* key, const char* expected, const Problems& problem) {
    auto it = doc.find(key);
    if (it == doc.end()) return nullptr;
    if (!it->is_object()) {
        problem(key, expected);
        return nullptr;
    }
    // Points into `doc`, so it is valid only while the document lives unchanged.
    return &*it;
}

struct FaceEntry {
    std::string name, file, fallback;
};

std::map<std::string, Color> ReadPalette(const json& doc, const Problems& problem) {
    std::map<std::string, Color> palette;
    const json* section =
        Section(doc, "palette", "expected an object of colour names to \"#RRGGBB\" or \"#RRGGBBAA\"", problem);
    if (!section) return palette;
    for (auto& [name, value] : section->items()) {
        Color c;
        // The type test must come first, as get<std::string> throws on a non-string. Only hex is
        // taken here, so one palette entry cannot name another.
        if (!value.is_string() || !ParseHex(value.get<std::string>(), c))
            problem("palette." + name, "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
        else
            palette[name] = c;
    }
    return palette;
}

// One face: its file and fallback as paths of the system's TrueType folder; false (with the
// problem told) when either is not a plain path.
bool ReadFace(const std::string& name, const json& value, const Problems& problem, FaceEntry& e) {
    std::string where = "fonts." + name;
    if (!value.is_object() || !value.contains("file") || !value["file"].is_string()) {
        problem(where, "expected {\"file\": \"family/FaceName\"} (a font of the system's TrueType folder)");
        return false;
    }
    // Expects `field` to be present and a string; both callers check that before calling.
    auto fontPath = [&](const std::string& field, std::string& out) {
        std::string rel = value[field].get<std::string>();
        if (!Resources::IsPlainPath(rel)) {
            problem(where + "." + field, "expected a plain path like \"comfortaa/Comfortaa-Bold\"");
            return false;
        }
        // "comfortaa/Comfortaa-Bold" becomes
        // "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf".
        out = std::string(Theme::FONT_FOLDER) + "/" + rel + ".ttf";
        return true;
    };
    // The default fallback is used as it stands; only paths from the document get the folder and
    // extension added.
    e = FaceEntry{name, "", Font::DefaultFallbackFile};
    if (!fontPath("file", e.file)) return false;
    if (value.contains("fallback")) {
        if (!value["fallback"].is_string()) {
            problem(where + ".fallback", "expected a plain path like \"dejavu/DejaVuSans\"");
            return false;
        }
        // A bad fallback rejects the whole face, even when its main file was accepted.
        if (!fontPath("fallback", e.fallback)) return false;
    }
    return true;
}

std::vector<FaceEntry> ReadFonts(const json& doc, const Problems& problem) {
    std::vector<FaceEntry> faces;
    const json* section =
        Section(doc, "fonts", "expected an object of face names to {\"file\", \"fallback\"}", problem);
    if (!section) return faces;
    for (auto& entry : section->items()) {
        FaceEntry e;
        if (ReadFace(entry.key(), entry.value(), problem, e)) faces.push_back(e);
    }
    return faces;
}

// One style's fields; colours may name the palette in place.
TextStyle ReadTextStyle(const std::string& where, const json& value, const Problems& problem) {
    const std::string& source = problem.source;
    TextStyle s;
    for (auto& member : value.items()) {
        const std::string& field = member.key();
        auto& v = member.value();
        std::string at = where + "." + field;
        // Looks names up in the theme's current palette, so Read must install the new one before
        // any style is read.
        auto color = [&](Color& out) {
            if (!v.is_string() || !Theme::ParseColor(v.get<std::string>(), out))
                problem(at, "expected a palette name or \"#RRGGBB[AA]\"");
        };
        // The same ranges hold wherever a style is read: the game, a page, the validator.
        auto number = [&](float& out, Range range) {
            try {
                // A Failure thrown here skips the assignment, which is how a bad number keeps its
                // default.
                out = Json::Value(v, source, at).Float(range);
            } catch (const Json::Failure& failure) {
                problem(at, failure.what);
            }
        };
        if (field == "font") {
            // Any string is accepted; the name is not checked against the faces read from the
            // document.
            if (v.is_string())
                s.font = v.get<std::string>();
            else
                problem(at, "expected a face name");
        } else if (field == "fontSize") {
            number(s.fontSize, TextStyle::FontSizes);
        } else if (field == "color") {
            color(s.color);
        } else if (field == "outlineColor") {
            color(s.outlineColor);
        } else if (field == "outlineWidth") {
            number(s.outlineWidth, TextStyle::OutlineWidths);
        } else if (field == "shadowColor") {
            color(s.shadowColor);
        } else if (field == "shadowOffset") {
            try {
                s.shadowOffset = Json::Value(v, source, at).Vec2(TextStyle::ShadowOffsets);
            } catch (const Json::Failure& failure) {
                problem(at, failure.what);
            }
        } else {
            problem(at,
                    "unknown field (font, fontSize, color, outlineColor, outlineWidth, shadowColor, "
                    "shadowOffset)");
        }
    }
    return s;
}

std::map<std::string, TextStyle> ReadTextStyles(const json& doc, const Problems& problem) {
    std::map<std::string, TextStyle> styles;
    const json* section = Section(doc, "textStyles", "expected an object of style names to text styles", problem);
    if (!section) return styles;
    for (auto& [name, value] : section->items()) {
        std::string where = "textStyles." + name;
        if (!value.is_object()) {
            problem(where, "expected an object");
            continue;
        }
        styles[name] = ReadTextStyle(where, value, problem);
    }
    return styles;
}

}  // namespace

bool Theme::Read(const json& doc, const std::string& source, std::vector<std::string>& errors) {
    // The caller's list may already hold messages, so success means that none were added, not that
    // it is empty.
    const size_t before = errors.size();
    const Problems problem{source, errors};
    if (!doc.is_object()) {
        problem("(document)", "expected an object with palette, fonts and textStyles");
        return false;
    }
    // What can be used is used: a bad entry is told and left out (a bad field of a style keeps
    // its default), so one typo never takes every colour and style of the pages with it.
    std::map<std::string, Color> palette = ReadPalette(doc, problem);
    std::vector<FaceEntry> faces = ReadFonts(doc, problem);
    // Styles may use palette names, so they are read with the new palette in place.
    _palette = palette;
    // Palette and styles are replaced whole: a document without one of these sections leaves that
    // map empty. Faces are registered on top of earlier ones, and only Reset drops those.
    _styles = ReadTextStyles(doc, problem);
    for (auto& f : faces) Font::RegisterFace(f.name, f.file, f.fallback);
    return errors.size() == before;
}

bool Theme::Load(std::vector<std::string>* errors) {
    std::vector<std::string> local;
    // Without a caller's list the problems go to a local one, so they still reach the log.
    std::vector<std::string>& out = errors ? *errors : local;
    std::string error;
    auto doc = Resources::TryLoadShared(ASSET, error);
    // Returns before Read, so the palette and styles already in place survive a failed load.
    if (!doc) {
        out.push_back(error);
        Log::Error("{0}", error);
        return false;
    }
    size_t before = out.size();
    bool ok = Read(*doc, Resources::PathOf(ASSET), out);
    // Logs only what Read added: with 2 earlier messages and 3 new ones, indices 2 to 4.
    for (size_t i = before; i < out.size(); ++i) Log::Error("{0}", out[i]);
    return ok;
}

}  // namespace Orbel::UI
