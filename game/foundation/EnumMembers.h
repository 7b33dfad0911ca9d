#pragma once
// The declared members of an enumeration, in declaration order, with their names. Specialised
// for the game's enumerations so that helpers can print, parse and pick them
// (Randoms::FromEnum). A specialisation holds `static constexpr std::array<std::pair<E,
// std::string_view>, N> values`.
#include <array>
#include <string_view>
#include <utility>

template <typename E>
struct EnumMembers;
