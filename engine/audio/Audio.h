#pragma once
// Sound: clips of mono samples (made by the game at start-up) played on a small fixed set of
// voices mixed into SDL2's audio output. Playing a clip allocates nothing: a free voice is
// taken, or the oldest one when all are busy, and its pitch (playback rate) and volume are
// set. Muting silences the output without stopping the voices.
//
// Headless runs and tests open no device; a machine without an audio device plays silently
// after one warning. Either way Play keeps count, so callers can be checked without speakers.
#include <cstdint>
#include <string>
#include <vector>

namespace Orbel {

struct AudioClip {
    std::string name;
    std::vector<float> samples;  // mono, in [-1, 1], at Audio::SampleRate
    float Duration() const;      // seconds at the native pitch
};

// Static, one mixer per process. Every call but Mix belongs on the main thread; the device's
// thread runs Mix and the calls that change voices or clips lock it out while they do.
class Audio {
public:
    static constexpr int SampleRate = 44100;  // of clips and of the output
    static constexpr int VoiceCount = 24;     // clips that can sound at once

    // Opens the output device (with `allowDevice`; never in headless runs). False, after one
    // warning, when there is none; the game then plays silently.
    static bool Open(bool allowDevice);
    // The comma-separated list of SDL audio drivers Open tries, from the ones SDL was built with
    // in its order of preference: never the file or null outputs, and ALSA only on a machine
    // with a sound card. Empty when none is worth trying.
    static std::string DriversToTry(const std::vector<std::string>& compiled, bool hasSoundCard);
    // Closes the device (clips and counts stay); safe to call when none is open.
    static void Close();
    // Whether an output device is open now.
    static bool HasDevice();

    // Keeps a clip for the run; returns its id (stable until Clear).
    static int Add(AudioClip clip);
    // The clip, owned by Audio; null for an unknown id.
    // Warning: the pointer dangles after Clear.
    static const AudioClip* Clip(int id);
    static int Find(const std::string& name);  // -1 when unknown
    // Stops every voice and forgets every clip.
    static void Clear();

    // Starts a clip: `pitch` 2 plays it an octave up (and twice as short). Unknown ids do nothing.
    static void Play(int id, float volume = 1, float pitch = 1);
    // Silences the output; voices and counts carry on.
    static void SetMuted(bool muted);
    static bool IsMuted();
    // Scales the whole mix, clamped to 0..1.
    static void SetMasterVolume(float volume);

    // Plays asked for since the start (heard or not), and voices sounding now.
    static int PlayCount();
    static int PlayCount(int id);  // of one clip (0 for an unknown id)
    static int SoundingVoices();

    // Mixes `frames` samples of every sounding voice into `out` (mono) and moves them on: what
    // the device runs; tests call it by hand.
    // Warning: `out` must hold `frames` floats.
    static void Mix(float* out, int frames);
};

}  // namespace Orbel
