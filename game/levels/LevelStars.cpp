/*
 * Maps moves left to stars through ascending cut-offs, first match winning.
 */
#include "levels/LevelStars.h"

int LevelStars::ForMovesLeft(int movesLeft) {
    if (movesLeft <= 0) return 1;
    if (movesLeft <= 2) return 2;
    return MAX_STARS;
}
