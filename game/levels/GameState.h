#pragma once
// The game's top-level states: the home screen, playing a level, the win and lose screens.
#include <fmt/format.h>

#include <string_view>

enum class GameState : int {
    None = 0,
    Home = 1,
    InGame = 2,
    EndWin = 3,
    EndLose = 4,
};

// The state's name ("Home"); a value outside the enumeration prints as its number.
std::string_view ToString(GameState state);

template <>
struct fmt::formatter<GameState> : fmt::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(GameState state, FormatContext& ctx) const {
        std::string_view name = ToString(state);
        if (name.empty()) return fmt::format_to(ctx.out(), "{}", static_cast<int>(state));
        return fmt::formatter<std::string_view>::format(name, ctx);
    }
};
