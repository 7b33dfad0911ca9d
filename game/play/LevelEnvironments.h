#pragma once
// Level environments: the authored board layouts built around a level (floor, walls, cards
// that come with the layout). Each is a JSON asset in assets/environments/, turned into a
// template on first use and kept for the run.
//
//   { "position": [x, y, z],
//     "floor": { "center": [x, y, z], "size": [x, y, z], "color": [r, g, b] },
//     "walls": [ { "name": "FrontWall", "center": [x, y, z], "size": [x, y, z], "layer": 8,
//                  "color": [r, g, b] } ],
//     "cards": [ { "type": "HardBox", "value": "None", "position": [x, z] } ] }
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "foundation/CardTypes.h"

struct EnvironmentCard {
    CardData data;
    Orbel::Vector3 position{0};
};

struct EnvironmentBox {
    std::string name;
    Orbel::Vector3 center{0};
    Orbel::Vector3 size{1};
    int layer = 0;
    Orbel::Color color{0.85f, 0.86f, 0.92f, 1};
};

struct EnvironmentData {
    std::string name;
    Orbel::Vector3 position{0};
    bool hasFloor = false;
    EnvironmentBox floor;
    std::vector<EnvironmentBox> walls;
    std::vector<EnvironmentCard> cards;

    // Reads an environment; a malformed field gives false with one message naming file and field.
    static bool FromJson(const nlohmann::json& json, const std::string& source, EnvironmentData& out,
                         std::string& error);
};

class LevelEnvironments {
public:
    // The template of a named environment, loaded on first use; none (with one error line) when
    // the asset is missing or malformed.
    const Orbel::Template* Find(const std::string& name);
    // Loads without logging.
    const Orbel::Template* Load(const std::string& name, std::string& error);
    const EnvironmentData* Data(const std::string& name) const;

    static std::string AssetName(const std::string& name) { return "environments/" + name; }

private:
    struct Entry {
        EnvironmentData data;
        Orbel::Template templ;
    };
    std::map<std::string, std::unique_ptr<Entry>> _entries;
    std::map<std::string, std::string> _failures;
};
