#pragma once
// What the game did, line by line: levels loaded, states, moves, objectives, taps on cards,
// matches, the win and the loss, and every 30 frames a checksum of where every card on the
// board stands. A recorded session carries it and its replay must give it again; a level
// resumed after a kill is checked against it too.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/GameEvents.h"

class Game;

// 64-bit FNV-1a, as 16 hex digits.
struct Fnv64 {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* data, size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    std::string Hex() const {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
        return buffer;
    }
};

// Where every card on the board stands, bit for bit, and what it is, as 16 hex digits; `count`
// receives how many cards that covers.
std::string BoardChecksum(const Game& game, int* count = nullptr);

class PlayTrace : private GameEventListener {
public:
    static constexpr int BOARD_EVERY = 30;  // frames between checksums of the board

    explicit PlayTrace(Game& game);
    PlayTrace(const PlayTrace&) = delete;
    PlayTrace& operator=(const PlayTrace&) = delete;

    // Runs at the start of each frame (before its tick) with the frame's number.
    void Frame(int frame);
    // Where every card on the board stands, bit for bit, and what it is.
    void Board();

    std::vector<std::pair<int, std::string>> lines;
    std::function<void(int, const std::string&)> onLine;

private:
    void GameStateChanged(GameState s) override;
    void LoadLevelData(LevelData* l) override;
    void MoveCountUpdated(int m) override;
    void ObjectivesUpdated(ObjectivesController* o) override;
    void ClickedCard(CardBase* c) override;
    void CardMatchPostAnimation(CardBase* c, const CardMatchData& m) override;
    void LevelClearStart() override { Line("clear start"); }
    void LevelClearEnd() override { Line("clear end"); }
    void LevelFail() override { Line("fail"); }

    void Line(std::string text);

    Game& _game;
    GameEventTracer _events;
    int _frame = 0;
};
