#pragma once
// Reports the start and the end (win or loss) of every play, and every lost level kept going
// for coins, to the analytics kit. A play starts when a loaded level is in play; a level loaded
// behind the home page is not one until it is played.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "levels/GameState.h"
#include "services/AnalyticsKit.h"

class LevelData;

class ZindleCaller : public Orbel::Component {
public:
    // Without a kit, reports go to the file-backed kit in the data folder.
    explicit ZindleCaller(std::shared_ptr<IAnalyticsKit> kit = nullptr) : _kit(std::move(kit)) {}

    // "{catalogue index}_{asset name}", e.g. "3_Forest"; the index is -1 outside the catalogue.
    static std::string LevelEventKey(const LevelData* levelData);

    void OnLoadLevelData(LevelData* levelData);
    void GameStateChanged(GameState state);
    void KeptPlaying(int moves, int coins);

    IAnalyticsKit* AnalyticsKit() const { return _kit.get(); }
    const std::shared_ptr<IAnalyticsKit>& SharedAnalyticsKit() const { return _kit; }
    // None: nothing is reported (a replay of play that was reported already).
    void SetAnalyticsKit(std::shared_ptr<IAnalyticsKit> kit) { _kit = std::move(kit); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    unsigned FrameCallbacks() const override { return LateFrame; }

private:
    std::shared_ptr<IAnalyticsKit> _kit;
    bool _startPending = false;  // a level was loaded: its play is reported once it is in play
    Orbel::Subscriptions _subscriptions;  // filled in OnEnable, cleared in OnDisable
};
