/*
 * Synthesises the game's sounds and plays them in answer to level events. GameSounds::Load makes
 * each sound's samples, hands them to the audio module and keeps the ids that Play uses, so it has
 * to run before anything can be heard. SoundSettings stores the on/off switch and mutes the audio
 * module to match. SoundEffects subscribes to the level, player and game events while enabled and
 * turns each into a call to Play.
 */
#include "presentation/GameSounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "cards/CardBase.h"
#include "cards/CardLockKey.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/PreferenceKeys.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"

using namespace Orbel;
using namespace Orbel::Synth;

// The key is written down in two places; the build stops if they drift apart, which would
// otherwise split the switch over two preferences. The string_view makes this compare the text and
// not the pointers.
static_assert(std::string_view(SoundSettings::PREFS_KEY) == PreferenceKeys::SOUND_ON);

namespace {

// Equal temperament, each semitone multiplying the frequency by the twelfth root of two: 0 gives
// 440 Hz, 3 about 523 Hz and 12 gives 880 Hz.
float Note(int semitonesFromA4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

// Layers a falling sine, a body of noise and a short crack, all starting together. The sine begins
// at 2.2 times the thump, so 55 Hz falls from 121. Dividing 5.5 and 6 by the length makes the
// shape stretch with the blast: 5.5 / 1.1 is 5, against about 12.2 for 0.45 seconds. The crack
// takes seed + 1, so seeds used within one sound should be at least two apart, as 31 and 33 are.
std::vector<float> Blast(float thumpHz, float seconds, float brightness, uint32_t seed) {
    std::vector<float> out;
    MixInto(out, Render(Tone{Wave::Sine, thumpHz * 2.2f, thumpHz, seconds, 0.003f, 5.5f / seconds, 1.0f}), 0);
    MixInto(out, Render(Noise{seconds, 0.002f, 6.0f / seconds, 0.9f, brightness, 180, seed}), 0);
    MixInto(out, Render(Noise{0.05f, 0.001f, 60, 0.5f, 9000, 3000, seed + 1}), 0);  // the crack
    return out;
}

}  // namespace

const char* GameSounds::Name(GameSound sound) {
    // Without a default case, compilers that check enum switches can point out a sound that was
    // added but not named here. Count and values outside the enum fall through to "unknown".
    switch (sound) {
        case GameSound::Pop:
            return "pop";
        case GameSound::Wobble:
            return "wobble";
        case GameSound::BlastHorizontal:
            return "blast_horizontal";
        case GameSound::BlastPlus:
            return "blast_plus";
        case GameSound::BlastBomb:
            return "blast_bomb";
        case GameSound::KeyClick:
            return "key_click";
        case GameSound::Coin:
            return "coin";
        case GameSound::Win:
            return "win";
        case GameSound::Lose:
            return "lose";
        case GameSound::Button:
            return "button";
        case GameSound::Count:
            break;
    }
    return "unknown";
}

// Each case mixes its layers into one buffer, later layers being placed by their start in seconds,
// and every case then passes through Finish.
std::vector<float> GameSounds::Make(GameSound sound) {
    std::vector<float> out;
    switch (sound) {
        case GameSound::Pop:
            // A bubble: a quick downward chirp with a soft click on top.
            MixInto(out, Render(Tone{Wave::Sine, 1100, 380, 0.11f, 0.002f, 30, 1}), 0);
            MixInto(out, Render(Tone{Wave::Triangle, 2200, 900, 0.04f, 0.001f, 80, 0.35f}), 0);
            MixInto(out, Render(Noise{0.02f, 0.0005f, 150, 0.25f, 6000, 3000, 7}), 0);
            break;
        case GameSound::Wobble:
            // A rubbery "nuh-uh": a low tone shaken quickly.
            MixInto(out, Render(Tone{Wave::Triangle, 210, 170, 0.32f, 0.01f, 6, 1, 11, 90}), 0);
            MixInto(out, Render(Tone{Wave::Sine, 105, 90, 0.32f, 0.01f, 7, 0.6f, 11, 90}), 0);
            break;
        case GameSound::BlastHorizontal:
            out = Blast(95, 0.45f, 5000, 21);
            MixInto(out, Render(Tone{Wave::Saw, 900, 250, 0.25f, 0.002f, 14, 0.25f}), 0);  // the swish
            break;
        case GameSound::BlastPlus:
            // Two blasts, one for each arm of the cross, the second one higher.
            out = Blast(75, 0.6f, 3800, 31);
            // Starts 0.16 seconds in and lasts 0.4, so it ends at 0.56, inside the first blast's
            // 0.6.
            MixInto(out, Blast(120, 0.4f, 6000, 33), 0.16f, 0.8f);
            MixInto(out, Render(Tone{Wave::Saw, 1300, 350, 0.3f, 0.002f, 10, 0.3f}), 0.16f);
            break;
        case GameSound::BlastBomb:
            out = Blast(55, 1.1f, 2600, 41);
            MixInto(out, Render(Noise{0.9f, 0.05f, 4, 0.35f, 900, 150, 43}), 0.08f);  // the rumble
            break;
        case GameSound::KeyClick:
            // Two metal clicks and the bolt dropping into place.
            MixInto(out, Render(Tone{Wave::Square, 2400, 2200, 0.03f, 0.0005f, 120, 0.5f}), 0);
            MixInto(out, Render(Noise{0.02f, 0.0005f, 200, 0.4f, 8000, 5000, 51}), 0);
            // The first click is over after 0.03 seconds, so starting at 0.07 leaves a gap and the
            // two are heard apart. The low thud shares this start.
            MixInto(out, Render(Tone{Wave::Square, 1700, 1600, 0.04f, 0.0005f, 90, 0.55f}), 0.07f);
            MixInto(out, Render(Tone{Wave::Sine, 240, 160, 0.12f, 0.002f, 30, 0.8f}), 0.07f);
            break;
        case GameSound::Coin:
            // A bright two-note ding.
            MixInto(out, Render(Tone{Wave::Sine, Note(22), Note(22), 0.09f, 0.001f, 30, 0.8f}), 0);
            // Notes 22 and 27 are about 1568 and 2093 Hz. The second enters at 0.06 while the
            // first, 0.09 long, is still sounding, so they run together; the faint layer on note
            // 39 is an octave above it.
            MixInto(out, Render(Tone{Wave::Sine, Note(27), Note(27), 0.3f, 0.001f, 12, 0.9f}), 0.06f);
            MixInto(out, Render(Tone{Wave::Triangle, Note(39), Note(39), 0.2f, 0.001f, 20, 0.15f}), 0.06f);
            break;
        case GameSound::Win: {
            // C E G C' arpeggio, the last note held with a sparkle.
            const int notes[] = {3, 7, 10, 15};
            // Notes start every 0.11 seconds and last 0.2, so each overlaps the next; the fourth
            // starts at 0.33 and holds for 0.7, ending at 1.03.
            for (int i = 0; i < 4; ++i) {
                const float at = 0.11f * static_cast<float>(i);
                const float len = i == 3 ? 0.7f : 0.2f;
                MixInto(out,
                        Render(Tone{Wave::Triangle, Note(notes[i]), Note(notes[i]), len, 0.005f,
                                    i == 3 ? 3.5f : 12, 0.8f}),
                        at);
                MixInto(out,
                        Render(Tone{Wave::Sine, Note(notes[i] + 12), Note(notes[i] + 12), len, 0.005f,
                                    i == 3 ? 4.5f : 14, 0.35f}),
                        at);
            }
            // Same pitch as the last note's upper layer, 15 + 12, and the same start, 3 × 0.11. A
            // change to the spacing or the last note has to be repeated here.
            MixInto(out, Render(Tone{Wave::Sine, Note(27), Note(27), 0.5f, 0.02f, 5, 0.25f, 6, 30}), 0.33f);
            break;
        }
        case GameSound::Lose: {
            // Four falling notes, the last one drooping.
            const int notes[] = {-2, -3, -4, -5};
            // Starts are 0.22 apart and the first three notes last 0.2, which leaves a small
            // silence between them. The last slides down to 94 percent, from about 330 to 310 Hz,
            // over a steady sine an octave lower.
            for (int i = 0; i < 4; ++i) {
                const float at = 0.22f * static_cast<float>(i);
                const bool last = i == 3;
                const float hz = Note(notes[i]);
                MixInto(out,
                        Render(Tone{Wave::Saw, hz, last ? hz * 0.94f : hz, last ? 0.75f : 0.2f, 0.015f,
                                    last ? 2.5f : 6, 0.45f, last ? 5.0f : 0.0f, last ? 35.0f : 0.0f}),
                        at);
                MixInto(out,
                        Render(Tone{Wave::Sine, hz * 0.5f, hz * 0.5f, last ? 0.75f : 0.2f, 0.015f,
                                    last ? 2.5f : 6, 0.6f}),
                        at);
            }
            // Soften the saw's edge.
            float low = 0;
            // A one-pole low-pass run in place: every sample moves a quarter of the way from the
            // previous output to the input, so a jump from 0 to 1 comes out as 0.25, 0.44, 0.58
            // and so on. It covers the whole mix, the sine layer included.
            for (float& s : out) s = low += (s - low) * 0.25f;
            break;
        }
        case GameSound::Button:
            MixInto(out, Render(Tone{Wave::Sine, 1500, 900, 0.05f, 0.001f, 60, 1}), 0);
            MixInto(out, Render(Noise{0.01f, 0.0005f, 300, 0.3f, 7000, 7000, 61}), 0);
            break;
        case GameSound::Count:
            break;
    }
    // The conditional binds looser than the ||, so both Button and Coin get 0.55 and the rest 0.8.
    Finish(out, sound == GameSound::Button || sound == GameSound::Coin ? 0.55f : 0.8f);
    return out;
}

void GameSounds::Load() {
    // Games built on several threads load the one set of sounds once.
    static std::mutex loading;
    // Covers the check as well as the filling, since the ids and the sample cache are shared by
    // all threads.
    std::lock_guard lock(loading);
    for (int i = 0; i < Count; ++i) {
        // An id alone is not enough: the clip must still be there in the audio module. If it is
        // not, it is added again from the cached samples and gets a new id.
        if (_ids[static_cast<size_t>(i)] >= 0 && Audio::Clip(_ids[static_cast<size_t>(i)])) continue;
        const auto sound = static_cast<GameSound>(i);
        // Synthesis gives the same samples every time: a process that builds the game again
        // and again (the autoplayer) makes each sound once.
        static std::array<std::vector<float>, Count> made;
        std::vector<float>& samples = made[static_cast<size_t>(i)];
        if (samples.empty()) samples = Make(sound);
        // The samples are passed without a move, so the cache keeps them for a later Load.
        _ids[static_cast<size_t>(i)] = Audio::Add(AudioClip{Name(sound), samples});
    }
    // Applied on every Load, even when no clip had to be added, so the saved switch takes effect
    // from the start.
    Audio::SetMuted(!SoundSettings::IsOn());
}

// Values outside the enum, Count included, are dropped before they can index the ids. Played is
// raised before the audio call and whatever its outcome, so listeners hear of muted sounds too;
// they get the volume but not the pitch.
void GameSounds::Play(GameSound sound, float volume, float pitch) {
    const int i = static_cast<int>(sound);
    if (i < 0 || i >= Count) return;
    Played.Raise(sound, volume);
    Audio::Play(_ids[static_cast<size_t>(i)], volume, pitch);
}

// 3 cards or fewer give 1.0, 5 cards two semitones or about 1.12, and 15 or more stay at 2.0.
float GameSounds::PopPitch(int cardCount) {
    const int steps = std::clamp(cardCount - 3, 0, 12);
    return std::pow(2.0f, static_cast<float>(steps) / 12.0f);
}

bool SoundSettings::IsOn() {
    return Prefs::GetInt(PREFS_KEY, 1) != 0;
}

// Both steps are needed: the preference alone would change nothing audible until the next Load,
// and the mute alone would be forgotten after this run.
void SoundSettings::SetIsOn(bool on) {
    Prefs::SetInt(PREFS_KEY, on ? 1 : 0);
    Audio::SetMuted(!on);
}

// Several handlers capture this, so they must not outlive the component's enabled time; all are
// gathered in _subscriptions for OnDisable to drop together.
void SoundEffects::OnEnable() {
    _subscriptions += LevelController::OnCardMatchPostAnimation.Subscribe(
        [this](CardBase* c, const CardMatchData& d) { OnCardMatchPostAnimation(c, d); });
    // Only the frame matters here, not the count: OnClickedCard compares it with its own frame.
    _subscriptions += LevelData::MoveCountUpdated.Subscribe([this](int) { _moveFrame = Time::frameCount(); });
    _subscriptions += PlayerController::OnClickedCard.Subscribe([this](CardBase* c) { OnClickedCard(c); });
    _subscriptions += CardLockKey::FinishedMatching.Subscribe(
        [this](CardLockKey* l, CardLockKey* k) { OnKeyInLock(l, k); });
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) { OnGameStateChanged(s); });
    auto click = [] { GameSounds::Play(GameSound::Button); };
    _subscriptions += GameManager::EndGameContinueClicked.Subscribe(click);
    _subscriptions += GameManager::EndGameRestartClicked.Subscribe(click);
    _subscriptions += GameManager::GoHomeClicked.Subscribe(click);
    _subscriptions += GameManager::InGameRestartClicked.Subscribe(click);
    _subscriptions +=
        GameManager::ClickedPlayButton.Subscribe([](LevelData*) { GameSounds::Play(GameSound::Button); });
}

void SoundEffects::OnDisable() {
    // Ends what OnEnable began, so enabling again does not double the sounds.
    _subscriptions.Clear();
}

// Plays one sound per match, chosen by the card that was tapped and not by those it removed. Kinds
// without a blast share the pop.
void SoundEffects::OnCardMatchPostAnimation(CardBase* clickedCard, const CardMatchData& cardMatchData) {
    if (!clickedCard) return;
    switch (clickedCard->Data().type) {
        case CardType::HorizontalCleaner:
            GameSounds::Play(GameSound::BlastHorizontal);
            break;
        case CardType::PlusCleaner:
            GameSounds::Play(GameSound::BlastPlus);
            break;
        case CardType::Bomb:
            GameSounds::Play(GameSound::BlastBomb);
            break;
        default:
            GameSounds::Play(GameSound::Pop, 0.9f, GameSounds::PopPitch(cardMatchData.TotalCardCount()));
            break;
    }
}

// A move counted in frame 812 and a tap heard in 812 match, so this stays silent; a tap in frame
// 900 with 812 still noted was refused. The initial -1 stands for no move yet.
void SoundEffects::OnClickedCard(CardBase* card) {
    // The level controller heard the tap first (it was enabled first): a tap that cost no move
    // on an ordinary card was refused, and the card wobbles.
    const bool counted = _moveFrame == Time::frameCount();
    if (card && !counted && card->Data().type == CardType::Default) GameSounds::Play(GameSound::Wobble, 0.5f);
}

void SoundEffects::OnKeyInLock(CardLockKey*, CardLockKey*) {
    GameSounds::Play(GameSound::KeyClick);
}

// Sounds only on the two end states; other changes pass silently.
void SoundEffects::OnGameStateChanged(GameState state) {
    if (state == GameState::EndWin) GameSounds::Play(GameSound::Win);
    if (state == GameState::EndLose) GameSounds::Play(GameSound::Lose);
}
