/*
 * Turns card flag values into text and back, driven by the EnumMembers tables, so a member added
 * to a table is printed and parsed with no change here. Two templates do the work for both flag
 * enumerations, and the public functions forward to them. Printed names parse back to the same
 * value, but the plain-number fallback does not, since parsing accepts names only.
 */
#include "foundation/CardTypes.h"

#include <algorithm>

namespace {

template <typename E>
std::string FlagsToString(E value) {
    const auto& members = EnumMembers<E>::values;
    const auto raw = static_cast<uint32_t>(value);
    for (const auto& [member, name] : members)
        if (static_cast<uint32_t>(member) == raw) return std::string(name);

    // Greedy from the largest member (as unsigned bits, so All = every bit comes first), so a
    // composite member wins over its parts; names are then listed smallest first.
    std::vector<std::pair<uint32_t, std::string_view>> sorted;
    for (const auto& [member, name] : members) sorted.emplace_back(static_cast<uint32_t>(member), name);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    // For kind 35, Groupable (33) is taken first and leaves 2, so SimpleBox and Default no longer
    // fit; HorizontalCleaner takes the 2, and the text is "HorizontalCleaner, Groupable".
    uint32_t rest = raw;
    std::vector<std::string_view> found;
    for (const auto& [bits, name] : sorted) {
        // Zero bits fit any remainder, so without this skip None would join every list.
        if (bits == 0) continue;
        if ((rest & bits) == bits) {
            rest &= ~bits;
            found.push_back(name);
        }
    }
    if (rest != 0 || found.empty()) return std::to_string(static_cast<int32_t>(value));

    std::string out;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (!out.empty()) out += ", ";
        out += *it;
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

template <typename E>
bool TryParseFlags(std::string_view text, E& result) {
    int32_t bits = 0;
    bool any = false;
    while (true) {
        size_t comma = text.find(',');
        std::string_view name = Trim(text.substr(0, comma));
        // Also rejects a trailing or doubled comma: "Blue," leaves an empty name on the second
        // pass.
        if (name.empty()) return false;
        bool known = false;
        for (const auto& [member, memberName] : EnumMembers<E>::values) {
            if (memberName == name) {
                bits |= static_cast<int32_t>(member);
                known = true;
                break;
            }
        }
        if (!known) return false;
        any = true;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (!any) return false;
    // Written only once every name is known, so a failure midway leaves the caller's value alone.
    result = static_cast<E>(bits);
    return true;
}

}  // namespace

std::string ToString(CardType type) {
    return FlagsToString(type);
}
std::string ToString(CardValue value) {
    return FlagsToString(value);
}

std::string ToString(CardPhysicsState state) {
    for (const auto& [member, name] : EnumMembers<CardPhysicsState>::values)
        if (member == state) return std::string(name);
    return std::to_string(static_cast<int32_t>(state));
}

bool TryParseCardType(std::string_view text, CardType& result) {
    return TryParseFlags(text, result);
}
bool TryParseCardValue(std::string_view text, CardValue& result) {
    return TryParseFlags(text, result);
}

std::string CardData::ToString() const {
    // The leading :: is needed because the member ToString hides the free functions here.
    return ::ToString(value) + ", " + ::ToString(type);
}

const std::vector<CardType>& CardTypeMethods::AllTypes() {
    // Includes None and the composite Groupable, which sorts between SimpleBox (32) and Lock (64).
    static const std::vector<CardType> all = [] {
        std::vector<CardType> types;
        for (const auto& [member, name] : EnumMembers<CardType>::values) types.push_back(member);
        std::sort(types.begin(), types.end());
        return types;
    }();
    return all;
}
