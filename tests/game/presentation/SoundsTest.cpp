// The game's sounds: each one distinct, silent at both ends, under full scale; the pop climbing
// with the match; the switch kept in the preference store; and the level's events heard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/core/Prefs.h"
#include "game/cards/CardTestScene.h"
#include "levels/GameManager.h"
#include "play/LevelController.h"
#include "presentation/GameSounds.h"

using namespace Orbel;

namespace {

// Normalised correlation of two sounds' loudness envelopes and zero-crossing rates: near 1 when
// they are the same sound.
double Similarity(const std::vector<float>& a, const std::vector<float>& b) {
    // Gives every sound 240 numbers, loudness and crossings for 120 blocks, so that two sounds can
    // be compared index by index. A sound shorter than 1.2 s gets zeros for its missing blocks,
    // and anything later is ignored.
    auto features = [](const std::vector<float>& s) {
        std::vector<double> f;
        const size_t block = 441;  // 10 ms
        for (size_t i = 0; i < 120; ++i) {
            double energy = 0, crossings = 0;
            // The second bound keeps s[k + 1] inside the sound, because a crossing is found by
            // comparing neighbours.
            for (size_t k = i * block; k < (i + 1) * block && k + 1 < s.size(); ++k) {
                energy += s[k] * s[k];
                crossings += (s[k] < 0) != (s[k + 1] < 0) ? 1 : 0;
            }
            f.push_back(std::sqrt(energy));
            // The division brings the crossings down to about the size of the loudness values, so
            // that they do not outweigh them.
            f.push_back(crossings / 50.0);
        }
        return f;
    };
    auto fa = features(a), fb = features(b);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < fa.size(); ++i) {
        ab += fa[i] * fb[i];
        aa += fa[i] * fa[i];
        bb += fb[i] * fb[i];
    }
    // The small term avoids a division by zero when a sound is silent, and the result is then 0.
    // No feature is negative, so the result lies between 0 and 1.
    return ab / std::sqrt(aa * bb + 1e-12);
}

}  // namespace

TEST(GameSounds, EachIsDistinctSilentAtItsEndsAndUnderFullScale) {
    std::vector<std::vector<float>> all;
    for (int i = 0; i < GameSounds::Count; ++i) {
        auto s = GameSounds::Make(static_cast<GameSound>(i));
        Synth::Stats st = Synth::Measure(s);
        EXPECT_GT(st.seconds, 0.03f) << GameSounds::Name(static_cast<GameSound>(i));
        EXPECT_LE(st.peak, 0.8f + 1e-4f);
        EXPECT_GT(st.rms, 0.05f) << "audible";
        // Both ends are compared exactly: a jump from or to silence would be heard as a click.
        EXPECT_EQ(st.firstSample, 0);
        EXPECT_EQ(st.lastSample, 0);
        // Moved only after the measuring, since s is empty or unspecified from here on.
        all.push_back(std::move(s));
    }
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_LT(Similarity(all[i], all[j]), 0.97)
                << GameSounds::Name(static_cast<GameSound>(i)) << " and "
                << GameSounds::Name(static_cast<GameSound>(j)) << " sound alike";
}

TEST(GameSounds, PopClimbsASemitoneACardUpToAnOctave) {
    EXPECT_EQ(GameSounds::PopPitch(3), 1.0f);
    // Three cards give the base pitch and each further card multiplies it by 2^(1/12). Fifteen
    // cards are twelve steps up, exactly double, and larger matches stay there.
    EXPECT_NEAR(GameSounds::PopPitch(4), std::pow(2.0f, 1 / 12.0f), 1e-5f);
    EXPECT_NEAR(GameSounds::PopPitch(15), 2.0f, 1e-5f);
    EXPECT_EQ(GameSounds::PopPitch(150), GameSounds::PopPitch(15));
}

class SoundEffectsTest : public CardTestScene {
protected:
    void SetUp() override {
        CardTestScene::SetUp();
        // The process id keeps test runs at the same time apart. The folder is emptied before
        // Prefs opens it, so the switch is found in its default state.
        folder =
            std::filesystem::temp_directory_path() / ("huddle_sounds_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        Prefs::Open(folder.string());
        GameSounds::Load();
        scene.CreateGameObject("Sounds")->AddComponent<SoundEffects>();
    }
    void TearDown() override {
        // Muting is global and outlives the scene, so a test that failed while muted would
        // otherwise silence the ones after it.
        Audio::SetMuted(false);
        std::filesystem::remove_all(folder);
        CardTestScene::TearDown();
    }
    // A running total that earlier tests may have raised, so compare it with a count taken
    // beforehand.
    int Plays(const char* name) { return Audio::PlayCount(Audio::Find(name)); }
    std::filesystem::path folder;
};

TEST_F(SoundEffectsTest, TheSwitchIsKeptInThePreferenceStore) {
    EXPECT_TRUE(SoundSettings::IsOn()) << "on by default";
    SoundSettings::SetIsOn(false);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Prefs::GetInt(SoundSettings::PREFS_KEY, -1), 0);
    EXPECT_TRUE(Audio::IsMuted());
    SoundSettings::SetIsOn(true);
    // The key is spelled out here, so renaming the constant's value, which would lose players'
    // saved choice, fails the test.
    EXPECT_EQ(Prefs::GetInt("SoundOn", -1), 1);
    EXPECT_FALSE(Audio::IsMuted());
}

TEST_F(SoundEffectsTest, MatchesBlastsAndTheLevelsEndAreHeard) {
    const int pops = Plays("pop"), bombs = Plays("blast_bomb"), wins = Plays("win"), loses = Plays("lose");
    CardMatchData match = CardMatchData::New();
    CardBase* blue = Blue(0);
    match.Add(blue);
    LevelController::OnCardMatchPostAnimation.Raise(blue, match);
    EXPECT_EQ(Plays("pop"), pops + 1);
    // The match is the same as before, so it is the tapped card's type that turns the pop into a
    // blast.
    LevelController::OnCardMatchPostAnimation.Raise(Place(CardType::Bomb, CardValue::Special, {3, 0, 0}),
                                                    match);
    EXPECT_EQ(Plays("blast_bomb"), bombs + 1);
    EXPECT_EQ(Plays("pop"), pops + 1) << "a blast is not a pop";
    GameManager::GameStateChanged.Raise(GameState::EndWin);
    GameManager::GameStateChanged.Raise(GameState::EndLose);
    // Going home must add neither a win nor a lose, so both counts rise by exactly one.
    GameManager::GameStateChanged.Raise(GameState::Home);
    EXPECT_EQ(Plays("win"), wins + 1);
    EXPECT_EQ(Plays("lose"), loses + 1);
}
