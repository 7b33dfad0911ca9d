#include "ui/LeaderboardPopup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/Text.h"
#include "levels/PreferenceKeys.h"

using namespace Orbel;

static_assert(std::string_view(LeaderboardPopup::PLAYER_RANK_KEY) == PreferenceKeys::LEADERBOARD_PLAYER_RANK);
static_assert(LeaderboardPopup::PLAYER_COUNT == PreferenceKeys::LEADERBOARD_PLAYER_COUNT);

namespace {

// The player's row stands out in gold from the others (assets/ui/parts/leaderboard-row.json).
const Color kPlayerRow{1, 0.85f, 0.4f, 1};

// The label on the object at `path` under `root` (none, with an error, when the document lacks it).
UI::Text* LabelAt(GameObject* root, const std::string& path) {
    Transform* t = root->transform()->Find(path);
    UI::Text* text = t ? t->gameObject()->GetComponent<UI::Text>() : nullptr;
    if (!text) Log::Error("The leaderboard's document has no label at {0}/{1}.", root->name(), path);
    return text;
}

void SetLabel(GameObject* root, const std::string& path, const std::string& value) {
    if (UI::Text* text = LabelAt(root, path)) text->SetText(value);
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

void LeaderboardPopup::SetParent(Transform* parent) {
    _parent = parent;
}

GameObject* LeaderboardPopup::popupObject() const {
    return _popup.Get();
}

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

void LeaderboardPopup::OnDestroy() {
    Hide();
}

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
    if (_kind == LeaderboardPopupKind::Small) {
        // A pill: trophy, the rank counting up, and the star total.
        GameObject* root = UI::PageLoader::Load(scene(), "parts/leaderboard-small", parent);
        if (!root) return;
        _rankText = LabelAt(root, "Rank");
        SetLabel(root, "Stars", std::to_string(_playerStars));
        _popup = root;
        return;
    }
    // Classic: a card with the ranking around the player, one row of the document per entry.
    GameObject* root = UI::PageLoader::Load(scene(), "parts/leaderboard-classic", parent);
    if (!root) return;
    std::vector<LeaderboardEntry> entries = EntriesAround(_targetRank, CLASSIC_ROWS);
    for (int i = 0; i < CLASSIC_ROWS; ++i) {
        const std::string name = "Row" + std::to_string(i);
        Transform* rowTransform = root->transform()->Find(name);
        if (!rowTransform) {
            Log::Error("The leaderboard's document has no row {0}.", name);
            continue;
        }
        GameObject* row = rowTransform->gameObject();
        if (static_cast<size_t>(i) >= entries.size()) {
            row->SetActive(false);
            continue;
        }
        const LeaderboardEntry& e = entries[static_cast<size_t>(i)];
        if (e.isPlayer)
            if (auto* panel = row->GetComponent<UI::Image>()) panel->SetColor(kPlayerRow);
        UI::Text* rank = LabelAt(row, "Rank");
        if (rank) rank->SetText("#" + std::to_string(e.rank));
        if (e.isPlayer) _rankText = rank;
        SetLabel(row, "Name", e.name);
        SetLabel(row, "Stars", std::to_string(e.stars));
    }
    _popup = root;
}
