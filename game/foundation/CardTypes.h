#pragma once
// Card identity: every card is a kind (CardType) and a colour (CardValue), both flag sets, held
// together in CardData. All rules of play are tests on these flags.
//
// Printing: a value equal to a declared member prints as that member's name (33 prints
// "Groupable"); any other value prints as the names of the members it is made of, joined by
// ", " in ascending order. Members are taken greedily from the largest, so a composite member
// (Groupable, All) is preferred to its parts. Bits that no member covers make the value print
// as its plain number. Log::Info("{0}", type) prints the same text through the fmt formatter.
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/EnumMembers.h"

#define HUDDLE_FLAG_OPERATORS(E)                                                  \
    constexpr E operator|(E a, E b) {                                             \
        return static_cast<E>(static_cast<int32_t>(a) | static_cast<int32_t>(b)); \
    }                                                                             \
    constexpr E operator&(E a, E b) {                                             \
        return static_cast<E>(static_cast<int32_t>(a) & static_cast<int32_t>(b)); \
    }                                                                             \
    constexpr E operator^(E a, E b) {                                             \
        return static_cast<E>(static_cast<int32_t>(a) ^ static_cast<int32_t>(b)); \
    }                                                                             \
    constexpr E operator~(E a) {                                                  \
        return static_cast<E>(~static_cast<int32_t>(a));                          \
    }                                                                             \
    constexpr E& operator|=(E& a, E b) {                                          \
        return a = a | b;                                                         \
    }                                                                             \
    constexpr E& operator&=(E& a, E b) {                                          \
        return a = a & b;                                                         \
    }                                                                             \
    constexpr E& operator^=(E& a, E b) {                                          \
        return a = a ^ b;                                                         \
    }                                                                             \
    constexpr bool Any(E a) {                                                     \
        return static_cast<int32_t>(a) != 0;                                      \
    }

// A card's kind. A card has exactly one kind; the composite values serve as masks.
enum class CardType : int32_t {
    None = 0,
    Default = 1,
    HorizontalCleaner = 2,
    PlusCleaner = 4,
    Bomb = 8,
    HardBox = 16,
    SimpleBox = 32,
    Groupable = 33,  // Default + SimpleBox: what a default card's match group may take in
    Lock = 64,
    Key = 128,
};
HUDDLE_FLAG_OPERATORS(CardType)

// A card's colour. Cleaners and bombs made by the game carry Special; default cards one colour.
enum class CardValue : int32_t {
    None = 0,
    Blue = 1,
    Yellow = 2,
    Pink = 4,
    Green = 8,
    Cyan = 16,
    Orange = 32,
    Red = 64,
    Purple = 128,
    Special = 1 << 30,
    All = -1,
};
HUDDLE_FLAG_OPERATORS(CardValue)

#undef HUDDLE_FLAG_OPERATORS

// How a card body takes part in physics (what each state does is up to the card body).
enum class CardPhysicsState : int32_t {
    Simulated = 0,
    KinematicWithCollisions = 1,
    KinematicWithoutCollisions = 2,
};

template <>
struct EnumMembers<CardType> {
    static constexpr std::array<std::pair<CardType, std::string_view>, 10> values{{
        {CardType::None, "None"},
        {CardType::Default, "Default"},
        {CardType::HorizontalCleaner, "HorizontalCleaner"},
        {CardType::PlusCleaner, "PlusCleaner"},
        {CardType::Bomb, "Bomb"},
        {CardType::HardBox, "HardBox"},
        {CardType::SimpleBox, "SimpleBox"},
        {CardType::Groupable, "Groupable"},
        {CardType::Lock, "Lock"},
        {CardType::Key, "Key"},
    }};
};

template <>
struct EnumMembers<CardValue> {
    static constexpr std::array<std::pair<CardValue, std::string_view>, 11> values{{
        {CardValue::None, "None"},
        {CardValue::Blue, "Blue"},
        {CardValue::Yellow, "Yellow"},
        {CardValue::Pink, "Pink"},
        {CardValue::Green, "Green"},
        {CardValue::Cyan, "Cyan"},
        {CardValue::Orange, "Orange"},
        {CardValue::Red, "Red"},
        {CardValue::Purple, "Purple"},
        {CardValue::Special, "Special"},
        {CardValue::All, "All"},
    }};
};

template <>
struct EnumMembers<CardPhysicsState> {
    static constexpr std::array<std::pair<CardPhysicsState, std::string_view>, 3> values{{
        {CardPhysicsState::Simulated, "Simulated"},
        {CardPhysicsState::KinematicWithCollisions, "KinematicWithCollisions"},
        {CardPhysicsState::KinematicWithoutCollisions, "KinematicWithoutCollisions"},
    }};
};

std::string ToString(CardType type);
std::string ToString(CardValue value);
std::string ToString(CardPhysicsState state);

// Parses a member name ("Bomb", "Groupable"), or several joined by commas as ToString prints
// them ("Blue, Special"). Names are exact (case matters); blanks around names are ignored.
// Returns false and leaves `result` untouched for an empty text or an unknown name.
bool TryParseCardType(std::string_view text, CardType& result);
bool TryParseCardValue(std::string_view text, CardValue& result);

// A card's colour and kind. Copied on assignment.
struct CardData {
    CardType type = CardType::None;
    CardValue value = CardValue::None;

    constexpr CardData() = default;
    // Colour first, then kind.
    constexpr CardData(CardValue value_, CardType type_) : type(type_), value(value_) {}

    // True when every kind flag of flags.type is set in type and every colour flag of
    // flags.value is set in value; (None, None) is contained in every card data.
    constexpr bool HasFlags(CardData flags) const {
        return (type & flags.type) == flags.type && (value & flags.value) == flags.value;
    }

    // "Blue, Default": the colour, then the kind.
    std::string ToString() const;

    constexpr bool operator==(const CardData&) const = default;
};

template <>
struct std::hash<CardData> {
    size_t operator()(const CardData& d) const noexcept {
        // Both halves in 64 bits, folded to size_t by the library (whole on 64-bit platforms).
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(d.type)) << 32) ^
                             static_cast<uint64_t>(static_cast<uint32_t>(d.value));
        return std::hash<uint64_t>()(key);
    }
};

// Subset tests on kinds: each asks whether the kind has no flag outside a mask, so None passes
// every test and a composite passes when all its parts do.
class CardTypeMethods {
public:
    CardTypeMethods() = delete;

    static constexpr bool IsSpecial(CardType type) { return InMask(type, _SPECIAL_TYPES_FLAGS); }
    static constexpr bool IsMergeable(CardType type) { return InMask(type, _MERGEABLE_TYPES_FLAG); }
    static constexpr bool IsExplosive(CardType type) { return InMask(type, _EXPLOSIVE_TYPES_FLAG); }
    static constexpr bool CanBeClearedFromExplosion(CardType type) {
        return InMask(type, _CAN_BE_CLEARED_FROM_EXPLOSION_FLAGS);
    }

    // Every declared kind in ascending order, built on the first call and the same array
    // afterwards.
    static const std::vector<CardType>& AllTypes();

private:
    static constexpr bool InMask(CardType type, CardType mask) { return (type & mask) == type; }

    static constexpr CardType _SPECIAL_TYPES_FLAGS = static_cast<CardType>(-2);
    static constexpr CardType _MERGEABLE_TYPES_FLAG = CardType::HorizontalCleaner | CardType::PlusCleaner;
    static constexpr CardType _EXPLOSIVE_TYPES_FLAG =
        CardType::HorizontalCleaner | CardType::PlusCleaner | CardType::Bomb;
    static constexpr CardType _CAN_BE_CLEARED_FROM_EXPLOSION_FLAGS =
        CardType::Default | _EXPLOSIVE_TYPES_FLAG | CardType::HardBox | CardType::SimpleBox;
};

template <>
struct fmt::formatter<CardType> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(CardType v, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(ToString(v), ctx);
    }
};
template <>
struct fmt::formatter<CardValue> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(CardValue v, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(ToString(v), ctx);
    }
};
template <>
struct fmt::formatter<CardPhysicsState> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(CardPhysicsState v, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(ToString(v), ctx);
    }
};
template <>
struct fmt::formatter<CardData> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const CardData& v, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(v.ToString(), ctx);
    }
};
