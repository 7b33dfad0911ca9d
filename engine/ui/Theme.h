#pragma once
// The interface's theme (assets/ui/theme.json): the palette of named colours, the font faces
// and the text styles that page documents refer to by name.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ranges.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

// A named text look ("title", "body", ...) that a label takes as a whole.
struct TextStyle {
    // What a style's numbers may be, in canvas pixels.
    static constexpr Range FontSizes{1, 1000};
    static constexpr Range OutlineWidths{0, 100};
    static constexpr Range ShadowOffsets{-1000, 1000};

    std::string font = "body";
    float fontSize = 32;
    Color color = Color::White();
    Color outlineColor = Color::Clear();
    float outlineWidth = 0;
    Color shadowColor = Color::Clear();
    Vector2 shadowOffset{2, -2};
};

// Static, one per process, main thread only.
class Theme {
public:
    static constexpr const char* ASSET = "ui/theme";  // the asset name Load reads

    // Loads assets/ui/theme.json (registers its faces with Font); false with the problems in
    // `errors` (the built-in theme stays when the file cannot be read at all).
    static bool Load(std::vector<std::string>* errors = nullptr);
    // Reads a theme document; false with one message per problem. Whatever can be used is:
    // a bad palette entry, face or style is left out, a bad field of a style keeps its default.
    static bool Read(const nlohmann::json& doc, const std::string& source, std::vector<std::string>& errors);
    // Forgets the palette and styles and puts the font faces back to the built-in ones.
    static void Reset();

    // A palette colour by name.
    static std::optional<Color> PaletteColor(const std::string& name);
    // A text style by name; null when unknown.
    // Warning: the pointer dangles after Load, Read or Reset.
    static const TextStyle* Style(const std::string& name);
    // Every named colour.
    static const std::map<std::string, Color>& palette() { return _palette; }

    // "#RRGGBB", "#RRGGBBAA" or a palette name.
    static bool ParseColor(const std::string& text, Color& out);

    // System font folder the theme's face names are relative to.
    static constexpr const char* FONT_FOLDER = "/usr/share/fonts/truetype";

private:
    // Each thread's own: a game built on a worker thread loads it there and reads it there.
    static inline thread_local std::map<std::string, Color> _palette;
    static inline thread_local std::map<std::string, TextStyle> _styles;
};

}  // namespace Orbel::UI
