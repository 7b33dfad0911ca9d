/*
 * Reads the setting from the preference store on each call, with no copy kept here, and finds a
 * colour's mark in two steps, colour to shape to name.
 */
#include "foundation/ColourAssist.h"

#include <string>

#include "engine/core/Prefs.h"

bool ColourAssist::IsOn() {
    return Orbel::Prefs::GetInt(PREFS_KEY, 0) != 0;
}

void ColourAssist::SetIsOn(bool on) {
    // Read before the store, since afterwards IsOn would give the new value; Changed is raised
    // after the store, so its handlers can already read the new setting.
    const bool was = IsOn();
    Orbel::Prefs::SetInt(PREFS_KEY, on ? 1 : 0);
    if (was != on) Changed.Raise(on);
}

ColourShape ColourAssist::ShapeOf(CardValue value) {
    switch (value) {
        case CardValue::Blue: return ColourShape::Circle;
        case CardValue::Yellow: return ColourShape::Triangle;
        case CardValue::Pink: return ColourShape::Heart;
        case CardValue::Green: return ColourShape::Square;
        case CardValue::Cyan: return ColourShape::Diamond;
        case CardValue::Orange: return ColourShape::Star;
        case CardValue::Red: return ColourShape::Plus;
        case CardValue::Purple: return ColourShape::Ring;
        // Only exact values match above, so Blue | Yellow (3) ends here.
        default: return ColourShape::None;
    }
}

std::string_view ColourAssist::NameOf(ColourShape shape) {
    switch (shape) {
        case ColourShape::Circle: return "circle";
        case ColourShape::Triangle: return "triangle";
        case ColourShape::Heart: return "heart";
        case ColourShape::Square: return "square";
        case ColourShape::Diamond: return "diamond";
        case ColourShape::Star: return "star";
        case ColourShape::Plus: return "plus";
        case ColourShape::Ring: return "ring";
        case ColourShape::None: break;
    }
    return {};
}

std::string ColourAssist::SpriteOf(CardValue value) {
    const std::string_view name = NameOf(ShapeOf(value));
    // The empty check keeps a colour without a shape from yielding a bare "mark_".
    return name.empty() ? std::string() : "mark_" + std::string(name);
}
