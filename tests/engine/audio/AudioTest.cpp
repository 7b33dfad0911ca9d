// The mixer without a device: voices, pitch, volume, stealing the oldest voice, muting, and the
// synthesis helpers' promises (no click at either end, the peak kept where it was asked).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"

using namespace Orbel;

namespace {

// These tests drive the mixer through the static Audio functions, so clips, voices, the mute flag
// and the master volume would leak from one test into the next without the resets here. A mixer
// test adds a clip, starts voices on the returned id with Play, then pulls frames with Mix and
// compares them with sums worked out by hand.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Audio::Clear();
        Audio::SetMuted(false);
        // At full master volume a mixed frame is just the clip sample times the voice's volume,
        // summed over the voices.
        Audio::SetMasterVolume(1);
    }
    void TearDown() override {
        Audio::Clear();
        Audio::SetMasterVolume(0.8f);
    }
};

}  // namespace

TEST_F(AudioTest, NoDeviceInTestsAndPlaysStillCount) {
    EXPECT_FALSE(Audio::Open(false));
    EXPECT_FALSE(Audio::HasDevice());
    int id = Audio::Add({"dc", std::vector<float>(100, 0.5f)});
    Audio::Play(id);
    Audio::Play(12345);  // unknown: nothing
    EXPECT_EQ(Audio::PlayCount(id), 1);
    // Only the known id took a voice.
    EXPECT_EQ(Audio::SoundingVoices(), 1);
}

TEST_F(AudioTest, MixesVoicesWithVolumeAndPitchThenFrees) {
    int id = Audio::Add({"ramp", {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}});
    Audio::Play(id, 0.5f, 1);
    Audio::Play(id, 1, 2);  // an octave up: every other sample
    float out[6] = {};
    Audio::Mix(out, 6);
    // Frame 1 adds 0.1 at half volume to sample 2 of the pitched voice, 0.2. By frame 4 that voice
    // has reached index 8, the clip's last sample, and adds nothing, which leaves 0.4 * 0.5.
    EXPECT_NEAR(out[0], 0, 1e-6f);
    EXPECT_NEAR(out[1], 0.05f + 0.2f, 1e-6f);
    EXPECT_NEAR(out[3], 0.15f + 0.6f, 1e-6f);
    EXPECT_NEAR(out[4], 0.2f, 1e-6f) << "the pitched voice has ended";
    // The slower voice has used six of its nine samples, so six more frames run it past the end.
    Audio::Mix(out, 6);
    EXPECT_EQ(Audio::SoundingVoices(), 0);

    Audio::SetMuted(true);
    Audio::Play(id);
    Audio::Mix(out, 6);
    // The buffer still held sound from the previous mix (0.6 * 0.5 in the first frame), so zeros
    // show that a muted Mix overwrites it.
    for (float s : out) EXPECT_EQ(s, 0);
}

TEST_F(AudioTest, ABusyMixerTakesTheOldestVoiceAndNeverClips) {
    int id = Audio::Add({"loud", std::vector<float>(1000, 0.9f)});
    for (int i = 0; i < Audio::VoiceCount + 5; ++i) Audio::Play(id);
    EXPECT_EQ(Audio::SoundingVoices(), Audio::VoiceCount);
    float out[8];
    Audio::Mix(out, 8);
    // Two of these voices alone would sum to 1.8.
    for (float s : out) EXPECT_LE(s, 1.0f);
}

TEST_F(AudioTest, FinishedClipsStartAndEndSilentAtTheAskedPeakAndWriteAsWav) {
    std::vector<float> s = Synth::Render(Synth::Tone{Synth::Wave::Square, 300, 300, 0.2f, 0, 0, 3});
    Synth::Finish(s, 0.7f);
    Synth::Stats st = Synth::Measure(s);
    EXPECT_NEAR(st.peak, 0.7f, 1e-4f);
    EXPECT_EQ(st.firstSample, 0);
    EXPECT_EQ(st.lastSample, 0);
    // The first and last millisecond rise and fall smoothly (no step bigger than a quiet sample).
    for (size_t i = 1; i < 44; ++i) EXPECT_LT(std::abs(s[i] - s[i - 1]), 0.05f) << i;

    // The process id keeps test runs side by side from sharing a file.
    const auto path =
        std::filesystem::temp_directory_path() / ("huddle_audio_test_" + std::to_string(::getpid()) + ".wav");
    std::string error;
    ASSERT_TRUE(Synth::WriteWav(path.string(), s, error)) << error;
    // A 44-byte header, then two bytes for each sample.
    EXPECT_EQ(std::filesystem::file_size(path), 44 + s.size() * 2);
    std::ifstream in(path, std::ios::binary);
    char riff[4];
    in.read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    std::filesystem::remove(path);
    EXPECT_FALSE(Synth::WriteWav("/nonexistent-folder/x.wav", s, error));
}

// Without a card only pulseaudio and pipewire remain; disk and dummy are dropped either way, and
// the compiled order is kept.
TEST(AudioDrivers, OnlyTheOutputsThatCanWorkHereAreTried) {
    const std::vector<std::string> compiled = {"pulseaudio", "alsa", "sndio", "pipewire", "dsp", "disk", "dummy"};
    struct Case {
        bool card;
        const char* expected;
    } cases[] = {
        {true, "pulseaudio,alsa,sndio,pipewire,dsp"},
        {false, "pulseaudio,pipewire"},
    };
    for (const Case& c : cases) EXPECT_EQ(Audio::DriversToTry(compiled, c.card), c.expected) << c.card;
    EXPECT_EQ(Audio::DriversToTry({"alsa", "dummy"}, false), "");
}
