#pragma once
// The game's sounds, all made in code at start-up: a pop whose pitch rises with the size of the
// match, a wobble for a refused tap, each explosive's blast, a key clicking into its lock, coin
// ticks, a win jingle, a lose sting and a button click.
//
// The sound switch is kept in the preference store under "SoundOn" (1 on, 0 off; absent means
// on). SoundSettings::IsOn/SetIsOn read and write it; the home screen's switch uses them.
//
// SoundEffects is the scene component that plays them as the level's events come.
#include <array>
#include <vector>
#include "engine/core/Event.h"

#include "cards/CardMatchData.h"
#include "engine/core/Component.h"
#include "levels/GameState.h"
#include "session/GameSession.h"

class CardBase;
class CardLockKey;

enum class GameSound {
    Pop,
    Wobble,
    BlastHorizontal,
    BlastPlus,
    BlastBomb,
    KeyClick,
    Coin,
    Win,
    Lose,
    Button,
    Count
};

class GameSounds {
public:
    static constexpr int Count = static_cast<int>(GameSound::Count);

    // File-friendly name ("pop", "blast_bomb", ...).
    static const char* Name(GameSound sound);
    // The samples of a sound, at Audio::SampleRate.
    static std::vector<float> Make(GameSound sound);
    // Makes every sound and hands it to the audio module (once per run).
    static void Load();
    // Plays a sound when the switch is on (nothing before Load).
    static void Play(GameSound sound, float volume = 1, float pitch = 1);
    // Raised for every sound the game asks for, heard or not (muted, no device, headless): what
    // a trace records.
    static inline SessionEvent<GameSound, float> Played;

    // The pop's playback rate for a match of `cardCount`: a semitone higher per card past the
    // smallest match, up to an octave.
    static float PopPitch(int cardCount);

private:
    static inline std::array<int, Count> _ids = [] {
        std::array<int, Count> ids{};
        ids.fill(-1);
        return ids;
    }();
};

class SoundSettings {
public:
    static constexpr const char* PREFS_KEY = "SoundOn";
    static bool IsOn();
    static void SetIsOn(bool on);
};

class SoundEffects : public Orbel::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

    void OnCardMatchPostAnimation(CardBase* clickedCard, const CardMatchData& cardMatchData);
    void OnClickedCard(CardBase* card);
    void OnKeyInLock(CardLockKey* cardLock, CardLockKey* cardKey);
    void OnGameStateChanged(GameState state);

private:
    Orbel::Subscriptions _subscriptions;
    int _moveFrame = -1;  // the frame a move was last counted
};
