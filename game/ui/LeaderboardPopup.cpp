#include "ui/LeaderboardPopup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "levels/PreferenceKeys.h"

using namespace Orbel;

static_assert(std::string_view(LeaderboardPopup::PLAYER_RANK_KEY) == PreferenceKeys::LEADERBOARD_PLAYER_RANK);
static_assert(LeaderboardPopup::PLAYER_COUNT == PreferenceKeys::LEADERBOARD_PLAYER_COUNT);

namespace {

// The ranking's look: the theme's ink on a light card, the player's row in gold.
const Color kPanel{1, 1, 1, 0.96f};
const Color kInk{0.17f, 0.2f, 0.36f, 1};
const Color kMuted{0.45f, 0.49f, 0.62f, 1};
const Color kPlayerRow{1, 0.85f, 0.4f, 1};
const Color kRow{0.93f, 0.95f, 1, 1};

GameObject* Node(Scene& scene, const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                 Vector2 position, Vector2 size) {
    GameObject* go = scene.CreateGameObject(name, parent);
    auto* r = go->AddComponent<UI::RectTransform>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetAnchoredPosition(position);
    r->SetSizeDelta(size);
    return go;
}

UI::Image* Panel(GameObject* go, Color color, float radius) {
    auto* i = go->AddComponent<UI::Image>();
    i->SetShape(UI::ShapeKind::RoundedRect);
    i->SetCornerRadius(radius);
    i->SetColor(color);
    i->SetRaycastTarget(false);
    return i;
}

UI::Image* Icon(GameObject* go, const std::string& sprite) {
    auto* i = go->AddComponent<UI::Image>();
    i->SetSprite(sprite);
    i->SetRaycastTarget(false);
    return i;
}

UI::Text* Label(GameObject* go, const std::string& text, float size, Color color, UI::TextAnchor alignment,
                const std::string& font = "display") {
    auto* t = go->AddComponent<UI::Text>();
    t->SetText(text);
    t->SetFont(font);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetAlignment(alignment);
    t->SetHorizontalOverflow(UI::HorizontalWrap::Overflow);
    t->SetRaycastTarget(false);
    return t;
}

// A simulated player's name, the same for a rank every time.
std::string NameForRank(int rank) {
    static const char* first[] = {"Mo", "Ka", "Li", "Zu", "Pe", "Ro", "Ni", "Ta", "Vi", "Sa", "Jo", "Ele"};
    static const char* second[] = {"ra", "ko", "mi", "lo", "dy", "xa", "ne", "pu", "shi", "ba"};
    static const char* third[] = {"", "n", "la", "to", "s", "ka", "ly", "ron"};
    uint32_t h = static_cast<uint32_t>(rank) * 2654435761u;
    std::string name = first[h % 12];
    name += second[(h >> 8) % 10];
    name += third[(h >> 16) % 8];
    return name;
}

}  // namespace

int LeaderboardPopup::RankForStars(int stars) {
    // Most simulated players hold few stars: each star passes fewer of them than the one before.
    stars = std::max(0, stars);
    const double share = 400.0 / ((20.0 + stars) * (20.0 + stars));
    return std::clamp(1 + static_cast<int>(std::floor((PLAYER_COUNT - 1) * share)), 1, PLAYER_COUNT);
}

int LeaderboardPopup::KeptRank() {
    int rank = Prefs::GetInt(PLAYER_RANK_KEY, PLAYER_COUNT);
    return std::clamp(rank, 1, PLAYER_COUNT);
}

void LeaderboardPopup::SetParent(Transform* parent) { _parent = parent; }

GameObject* LeaderboardPopup::popupObject() const { return _popup.Get(); }

void LeaderboardPopup::ShowWithProgress() {
    const int from = KeptRank();
    const int to = std::min(from, RankForStars(_playerStars));
    Prefs::SetInt(PLAYER_RANK_KEY, to);
    Show(from, to);
}

void LeaderboardPopup::ShowWithoutProgress() {
    // The kept rank never trails the stars the player holds (progress from before the ranking
    // existed, or a rank key lost): it catches up at once, without counting, and is kept, so
    // the ranking tab and the next win popup show the same rank.
    const int rank = std::min(KeptRank(), RankForStars(_playerStars));
    Prefs::SetInt(PLAYER_RANK_KEY, rank);
    Show(rank, rank);
}

void LeaderboardPopup::Hide() {
    if (_counter) _counter.Kill();
    if (GameObject* go = _popup.Get()) scene().Destroy(go);
    _popup = nullptr;
    _rankText = nullptr;
}

void LeaderboardPopup::OnDestroy() { Hide(); }

void LeaderboardPopup::SetDisplayedRank(int rank) {
    _displayedRank = rank;
    if (_rankText) _rankText->SetText("#" + std::to_string(rank));
}

void LeaderboardPopup::Show(int fromRank, int toRank) {
    Hide();
    _targetRank = toRank;
    Build();
    SetDisplayedRank(fromRank);
    const float duration = data ? data->rankCounterAnimationDuration : 0;
    if (fromRank == toRank || duration <= 0) {
        SetDisplayedRank(toRank);
        return;
    }
    _counter = Tween::To([this] { return static_cast<float>(_displayedRank); },
                         [this](float v) { SetDisplayedRank(static_cast<int>(std::lround(v))); },
                         static_cast<float>(toRank), duration)
                   .SetEase(Ease::OutCubic)
                   .SetTarget(this);
}

std::vector<LeaderboardEntry> LeaderboardPopup::EntriesAround(int rank, int count) const {
    std::vector<LeaderboardEntry> rows;
    count = std::max(1, count);
    int first = std::clamp(rank - count / 2, 1, std::max(1, PLAYER_COUNT - count + 1));
    for (int r = first; r < first + count && r <= PLAYER_COUNT; ++r) {
        LeaderboardEntry e;
        e.rank = r;
        e.isPlayer = r == rank;
        e.name = e.isPlayer ? "You" : NameForRank(r);
        // The stars a simulated player at this rank holds: the inverse of RankForStars.
        if (e.isPlayer) {
            e.stars = _playerStars;
        } else {
            double share = std::max(1e-6, (r - 1.0) / (PLAYER_COUNT - 1));
            e.stars = std::max(0, static_cast<int>(std::lround(std::sqrt(400.0 / share) - 20.0)));
            // Never more stars below the player, nor fewer above (the rounding of the curve, or
            // a kept rank better than the stars alone would earn).
            e.stars = r < rank ? std::max(e.stars, _playerStars) : std::min(e.stars, _playerStars);
        }
        rows.push_back(e);
    }
    return rows;
}

void LeaderboardPopup::Build() {
    Transform* parent = _parent.Get();
    Scene& s = scene();
    if (_kind == LeaderboardPopupKind::Small) {
        // A pill: trophy, the rank counting up, and the star total.
        GameObject* root = Node(s, "LeaderboardSmall", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {520, 120});
        Panel(root, kPanel, 60);
        Icon(Node(s, "Trophy", root->transform(), {0, 0.5f}, {0, 0.5f}, {70, 0}, {84, 84}), "trophy");
        _rankText = Label(Node(s, "Rank", root->transform(), {0, 0.5f}, {0, 0.5f}, {230, 0}, {220, 90}), "", 58, kInk,
                          UI::TextAnchor::MiddleLeft);
        Icon(Node(s, "Star", root->transform(), {1, 0.5f}, {1, 0.5f}, {-170, 0}, {64, 64}), "star_on");
        Label(Node(s, "Stars", root->transform(), {1, 0.5f}, {1, 0.5f}, {-75, 0}, {110, 80}),
              std::to_string(_playerStars), 46, kMuted, UI::TextAnchor::MiddleLeft);
        _popup = root;
        return;
    }
    // Classic: a card with the ranking around the player.
    GameObject* root = Node(s, "LeaderboardClassic", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 760});
    Panel(root, kPanel, 36);
    Icon(Node(s, "Trophy", root->transform(), {0.5f, 1}, {0.5f, 1}, {-170, -70}, {80, 80}), "trophy");
    Label(Node(s, "Title", root->transform(), {0.5f, 1}, {0.5f, 1}, {40, -70}, {360, 80}), "Leaderboard", 50, kInk,
          UI::TextAnchor::MiddleCenter);
    const int rows = 7;
    std::vector<LeaderboardEntry> entries = EntriesAround(_targetRank, rows);
    for (size_t i = 0; i < entries.size(); ++i) {
        const LeaderboardEntry& e = entries[i];
        float y = -170 - static_cast<float>(i) * 82;
        GameObject* row = Node(s, "Row" + std::to_string(i), root->transform(), {0.5f, 1}, {0.5f, 1}, {0, y}, {580, 70});
        Panel(row, e.isPlayer ? kPlayerRow : kRow, 35);
        UI::Text* rank = Label(Node(s, "Rank", row->transform(), {0, 0.5f}, {0, 0.5f}, {80, 0}, {130, 60}),
                               "#" + std::to_string(e.rank), 34, kInk, UI::TextAnchor::MiddleLeft);
        if (e.isPlayer) _rankText = rank;
        Label(Node(s, "Name", row->transform(), {0, 0.5f}, {0, 0.5f}, {270, 0}, {240, 60}), e.name, 34, kInk,
              UI::TextAnchor::MiddleLeft, "body");
        Icon(Node(s, "Star", row->transform(), {1, 0.5f}, {1, 0.5f}, {-120, 0}, {44, 44}), "star_on");
        Label(Node(s, "Stars", row->transform(), {1, 0.5f}, {1, 0.5f}, {-55, 0}, {80, 60}), std::to_string(e.stars),
              32, kMuted, UI::TextAnchor::MiddleLeft);
    }
    _popup = root;
}
