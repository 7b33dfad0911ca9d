#pragma once
// How the autoplayer picks its taps: the groups on the board and the card a policy taps.
#include "app/Autoplay.h"

class CardBase;
class LevelController;
namespace Orbel {
class Random;
}

// A card that is still in play on the board (not destroyed, not hidden).
bool IsCardOnBoard(const CardBase* card);

// The card to tap, or none when nothing on the board would start a match.
CardBase* ChooseTap(const LevelController& level, AutoplayPolicy policy, Orbel::Random& rng);
