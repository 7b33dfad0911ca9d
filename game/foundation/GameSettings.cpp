#include "foundation/GameSettings.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"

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
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = HexDigit(text[1 + i * 2]);
        int lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Orbel::Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

bool ParseColor(const nlohmann::json& json, Orbel::Color& out) {
    if (json.is_string()) return ParseHexColor(json.get<std::string>(), out);
    if (!json.is_array() || (json.size() != 3 && json.size() != 4)) return false;
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < json.size(); ++i) {
        if (!json[i].is_number()) return false;
        double v = json[i].get<double>();
        if (!(v >= 0.0 && v <= 1.0)) return false;
        channels[i] = static_cast<float>(v);
    }
    out = Orbel::Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

}  // namespace

Orbel::Color GameSettings::ValueToRealColor(CardValue value) const {
    auto it = valueToRealColor.find(value);
    if (it != valueToRealColor.end()) return it->second;
    if (_reportedMissing.insert(value).second)
        Orbel::Log::Error("GameSettings: valueToRealColor has no colour for '{0}'.", value);
    return MissingColor();
}

std::unique_ptr<GameSettings> GameSettings::FromJson(const nlohmann::json& json) {
    using Orbel::Log;
    if (!json.is_object()) {
        Log::Error("GameSettings: the asset must be a JSON object.");
        return nullptr;
    }
    auto settings = std::make_unique<GameSettings>();

    if (auto it = json.find("MaxVelocity"); it != json.end()) {
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() <= 0) {
            Log::Error("GameSettings: field 'MaxVelocity' must be a positive number, got {0}.", it->dump());
            return nullptr;
        }
        settings->MaxVelocity = it->get<float>();
    }

    if (auto it = json.find("valueToRealColor"); it != json.end()) {
        if (!it->is_object()) {
            Log::Error(
                "GameSettings: field 'valueToRealColor' must be an object of colours by card colour name.");
            return nullptr;
        }
        for (const auto& [key, colorJson] : it->items()) {
            CardValue value;
            if (!TryParseCardValue(key, value) || key.find(',') != std::string::npos) {
                Log::Error("GameSettings: field 'valueToRealColor' has an unknown card colour '{0}'.", key);
                return nullptr;
            }
            Orbel::Color color;
            if (!ParseColor(colorJson, color)) {
                Log::Error(
                    "GameSettings: field 'valueToRealColor.{0}' must be \"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 "
                    "numbers in [0, 1], got {1}.",
                    key, colorJson.dump());
                return nullptr;
            }
            settings->valueToRealColor[value] = color;
        }
    }
    return settings;
}
