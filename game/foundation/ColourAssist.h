#pragma once
// The colour assist: for players who cannot tell some of the board's colours apart, every card
// colour also gets a shape of its own, marked on the character's body and wherever the
// interface shows that colour (the objectives, the help page). Off by default; the switch on the
// Help tab turns it on and off, and it is kept in the preference store as "ColourAssist"
// (1 on, 0 or absent off). Whatever shows a mark listens to Changed, so a switch takes effect
// at once.
#include <string_view>

#include "engine/core/Event.h"
#include "foundation/CardTypes.h"
#include "session/GameSession.h"

// The shapes, one per card colour. Each is a white badge with a dark symbol, the same on the
// body (built from meshes) and in the interface (the SVG icons "mark_<name>").
enum class ColourShape { None, Circle, Triangle, Heart, Square, Diamond, Star, Plus, Ring };

class ColourAssist {
public:
    static constexpr const char* PREFS_KEY = "ColourAssist";

    // Raised with the new setting when it changes.
    static inline SessionEvent<bool> Changed;

    static bool IsOn();
    // Stores the setting and announces it when it changed.
    static void SetIsOn(bool on);

    // The shape of a card colour; None for anything that is not one single colour (None,
    // Special, a mix of flags).
    static ColourShape ShapeOf(CardValue value);
    // "circle", "triangle" …; empty for None.
    static std::string_view NameOf(ColourShape shape);
    // The interface icon of a colour's mark ("mark_circle" …); empty when it has none.
    static std::string SpriteOf(CardValue value);
};
