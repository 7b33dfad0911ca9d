#pragma once
// The game-wide settings asset, loaded once from assets/GameSettings.json:
//
//   { "MaxVelocity": 15,
//     "valueToRealColor": { "Blue": "#3D8BFF", "Red": [0.9, 0.2, 0.25, 1.0], ... } }
//
// Colour keys are CardValue names; a colour is "#RRGGBB", "#RRGGBBAA" or an array of three or
// four floats in [0, 1]. A missing MaxVelocity keeps the default.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/SingletonAsset.h"
#include "foundation/CardTypes.h"

class GameSettings : public SingletonAsset<GameSettings> {
public:
    static constexpr const char* AssetName = "GameSettings";

    // Speed cap, in units per second, of every card body that uses the global cap.
    float MaxVelocity = 15;
    // Display colour of each card colour.
    std::map<CardValue, Orbel::Color> valueToRealColor;

    // The colour mapped to `value`. A colour the asset does not cover logs one error per colour
    // and gives magenta, so the gap shows on the board instead of stopping play.
    Orbel::Color ValueToRealColor(CardValue value) const;

    // Builds the settings from asset data; logs one error naming the file and the field and
    // gives nullptr when the data cannot be used.
    static std::unique_ptr<GameSettings> FromJson(const nlohmann::json& json);
    // As above, naming `source` as the file.
    static std::unique_ptr<GameSettings> FromJson(const nlohmann::json& json, const std::string& source);
    // As above without logging: the problem goes to `error` (the validator's way).
    static std::unique_ptr<GameSettings> FromJson(const nlohmann::json& json, const std::string& source,
                                                  std::string& error);

    static constexpr Orbel::Color MissingColor() { return {1, 0, 1, 1}; }

private:
    mutable std::set<CardValue> _reportedMissing;
};
