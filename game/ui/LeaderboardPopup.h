#pragma once
// The leaderboard popup: a local stand-in for a leaderboard service. It ranks the player among
// simulated players by their star total and keeps the player's rank in the preference store
// (under PLAYER_RANK_KEY), so a rank only ever improves and survives restarts.
//
// Both the win page's small popup and the home screen's leaderboard page use it, the same way:
//
//     LeaderboardPopup* board = LeaderboardPopup::Instance();
//     board->data->rankCounterAnimationDuration = 1;   // 0: the rank shows at once
//     board->SetPlayerStars(levelManager->GetPlayerStarAmount());
//     board->SetParent(leaderboardParent);              // the popup is built under it
//     board->SetPopupKind(LeaderboardPopupKind::Small); // or Classic: the ranking list
//     board->ShowWithProgress();                        // or ShowWithoutProgress(); Hide()
//
// ShowWithProgress moves the kept rank up to the rank the star total earns and animates the
// rank counter from the old rank to the new one; ShowWithoutProgress shows the kept rank without
// counting, first moving it up to what the star total earns when it trails it. Either way the
// ranking is monotonic in stars: the rows above the player hold at least the player's stars,
// the rows below at most. Each show replaces the popup that was shown before (wherever it was).
// The popups are documents (assets/ui/parts/leaderboard-small.json, leaderboard-classic.json
// with its rows from leaderboard-row.json); the popup fills in the ranks, names and stars.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Singleton.h"
#include "engine/tween/Tween.h"

namespace Orbel {
class GameObject;
class Transform;
namespace UI {
class Text;
}
}  // namespace Orbel

// The popup's data asset.
struct LeaderboardData {
    // Seconds the rank counter takes to count to the new rank.
    float rankCounterAnimationDuration = 1;
};

enum class LeaderboardPopupKind { Classic = 0, Small = 1 };

// One row of the simulated ranking.
struct LeaderboardEntry {
    int rank = 0;
    std::string name;
    int stars = 0;
    bool isPlayer = false;
};

class LeaderboardPopup : public Orbel::SingletonComponent<LeaderboardPopup> {
public:
    static constexpr const char* TypeName = "LeaderboardPopup";
    // The player's kept rank (absent: never ranked yet).
    static constexpr const char* PLAYER_RANK_KEY = "LeaderboardPlayerRank";
    // Players in the simulated ranking, the player among them.
    static constexpr int PLAYER_COUNT = 5000;
    // Rows of the classic ranking (assets/ui/parts/leaderboard-classic.json holds as many).
    static constexpr int CLASSIC_ROWS = 7;

    std::shared_ptr<LeaderboardData> data = std::make_shared<LeaderboardData>();

    void SetPlayerStars(int stars) { _playerStars = stars < 0 ? 0 : stars; }
    int PlayerStars() const { return _playerStars; }
    void SetParent(Orbel::Transform* parent);
    void SetPopupKind(LeaderboardPopupKind kind) { _kind = kind; }
    LeaderboardPopupKind PopupKind() const { return _kind; }

    void ShowWithProgress();
    void ShowWithoutProgress();
    void Hide();

    // The rank a star total earns among the simulated players (1 is the top).
    static int RankForStars(int stars);
    // The kept rank (PLAYER_COUNT before the first ranking).
    static int KeptRank();
    // The rank the counter shows now, and the one it counts to.
    int DisplayedRank() const { return _displayedRank; }
    int TargetRank() const { return _targetRank; }
    // Rows of the ranking around the player, the player's row included, best first.
    std::vector<LeaderboardEntry> EntriesAround(int rank, int count) const;

    // The popup shown now (none when hidden).
    Orbel::GameObject* popupObject() const;
    bool IsShown() const { return popupObject() != nullptr; }

    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    void Show(int fromRank, int toRank);
    void Build();
    void SetDisplayedRank(int rank);

    int _playerStars = 0;
    Orbel::WeakRef<Orbel::Transform> _parent;
    LeaderboardPopupKind _kind = LeaderboardPopupKind::Classic;
    Orbel::WeakRef<Orbel::GameObject> _popup;
    Orbel::UI::Text* _rankText = nullptr;
    Orbel::Tween _counter;
    int _displayedRank = 0;
    int _targetRank = 0;
};
