#pragma once
// The stars a win earns, by the moves left when it was decided: the win page shows them, the
// level keeps the best of them, and the balancing bot reports them.
struct LevelStars {
    static constexpr int MAX_STARS = 3;
    // 0 or fewer moves left: 1 star; 1 or 2: 2 stars; 3 or more: 3 stars.
    static int ForMovesLeft(int movesLeft);
};
