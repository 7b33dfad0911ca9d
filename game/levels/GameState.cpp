/*
 * Gives each GameState its name, for the fmt formatter in the header.
 */
#include "levels/GameState.h"

std::string_view ToString(GameState state) {
    switch (state) {
        case GameState::None:
            return "None";
        case GameState::Home:
            return "Home";
        case GameState::InGame:
            return "InGame";
        case GameState::EndWin:
            return "EndWin";
        case GameState::EndLose:
            return "EndLose";
    }
    // The empty view makes the formatter print the number instead.
    return {};
}
