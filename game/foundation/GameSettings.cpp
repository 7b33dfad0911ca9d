/*
 * Builds the settings from parsed JSON and answers colour lookups on them. The three FromJson
 * overloads form a chain: the first supplies the path, the second logs, and the third does the
 * reading and reports through its error string. Helpers signal bad data with Fail, which abandons
 * the reading lambda, so a caller gets either complete settings or nullptr.
 */
#include "foundation/GameSettings.h"

#include <cmath>
#include <string>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexColor(const std::string& text, Orbel::Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float channels[4] = {0, 0, 0, 1};
    // Seven characters give three rounds, so alpha keeps its preset 1; nine give a fourth. In
    // "#3D8BFF" the first pair is 3 * 16 + 13 = 61, or about 0.24.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = HexDigit(text[1 + i * 2]);
        int lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Orbel::Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in [0, 1].
Orbel::Color ReadColor(const Orbel::Json::Value& v) {
    Orbel::Color out;
    if (v.IsString() && ParseHexColor(v.Raw().get_ref<const std::string&>(), out)) return out;
    if (v.IsArray() && (v.Raw().size() == 3 || v.Raw().size() == 4)) {
        bool ok = true;
        for (const auto& c : v.Raw()) ok = ok && c.is_number() && Orbel::Ranges::Fraction.Contains(c.get<double>());
        if (ok) return v.Color();
    }
    // Reached by malformed strings as well as wrong types; no return follows, so Fail must not
    // come back.
    v.Fail("must be \"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers from 0 to 1, not " + Orbel::Json::Quote(v.Raw()));
}

}  // namespace

Orbel::Color GameSettings::ValueToRealColor(CardValue value) const {
    auto it = valueToRealColor.find(value);
    if (it != valueToRealColor.end()) return it->second;
    // The insert reports true only the first time a value goes in, which limits the log to one
    // line per colour; the set is mutable because this method is const.
    if (_reportedMissing.insert(value).second)
        Orbel::Log::Error("GameSettings: valueToRealColor has no colour for '{0}'.", value);
    return MissingColor();
}

std::unique_ptr<GameSettings> GameSettings::FromJson(const nlohmann::json& json) {
    return FromJson(json, Orbel::Resources::PathOf(AssetName));
}

std::unique_ptr<GameSettings> GameSettings::FromJson(const nlohmann::json& json, const std::string& source,
                                                     std::string& error) {
    auto settings = std::make_unique<GameSettings>();
    bool ok = Orbel::Json::Catch(error, [&] {
        Orbel::Json::Object root(json, source);
        root.AllowOnly({"MaxVelocity", "valueToRealColor"});
        settings->MaxVelocity = root.Float("MaxVelocity", settings->MaxVelocity, Orbel::Ranges::PositiveSpeed);
        Orbel::Json::Object colours = root.Section("valueToRealColor");
        for (const auto& [key, colour] : colours.Items()) {
            CardValue value;
            // The parser accepts comma lists, so "Blue, Red" would become the key 65, which no
            // single colour matches; the comma test turns such keys away.
            if (!TryParseCardValue(key, value) || key.find(',') != std::string::npos)
                colour.Fail("names no card colour");
            settings->valueToRealColor[value] = ReadColor(colour);
        }
    });
    if (!ok) return nullptr;
    return settings;
}

std::unique_ptr<GameSettings> GameSettings::FromJson(const nlohmann::json& json, const std::string& source) {
    std::string error;
    auto settings = FromJson(json, source, error);
    if (!settings) Orbel::Log::Error("{0}", error);
    return settings;
}
