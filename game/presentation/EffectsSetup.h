#pragma once
// The effects of the main scene, as authored in assets/effects/Effects.json:
//
//   { "defaultMatchFX": "pop_default",
//     "cardTypeToPooledParticleSettings": {
//        "Default": { "particleSystemTemplates": ["pop_default"], "positionOffset": [0, 0.8, 0],
//                     "localScale": 1 }, ... },
//     "endGameWinUIFX": { "effect": "win_celebration", "screenPoint": [0.5, 0.58] },
//     "endWinConfetti": { "effect": "confetti", "screenPoint": [0.5, 0] },
//     "endWinConfettiLoop": { "effect": "confetti_loop", "screenPoint": [0.5, 0] },
//     "matchFeedbackText": { "height": 1.1, "color": "#FFFFFF", "outlineColor": "#2B2456C8",
//                            ...any MatchFeedbackText field by name... },
//     "prewarm": { "pop_default": 40, "match_feedback_text": 4 } }
//
// Effect names are files of assets/effects/. Anything that cannot be used is reported with the
// file and the field and left out; the rest of the effects (and the game) play on.
#include <string>
#include <vector>

#include "engine/core/Scene.h"

class EffectsManager;
class EffectTemplates;

namespace EffectsSetup {

constexpr const char* ASSET = "effects/Effects";
constexpr const char* FEEDBACK_TEXT_TEMPLATE = "match_feedback_text";

// Builds the manager (on an object under `parent`) and the scene's own effects.
EffectsManager* Build(Orbel::Scene& scene, Orbel::Transform* parent);
// Reads Effects.json as Build does, and checks that every effect it names has its file: one
// "<file>: <field>: <what>" per problem (none when the file is absent: the effects are off).
std::vector<std::string> Validate();

}  // namespace EffectsSetup
