#pragma once
// Building blocks for sounds made in code: oscillators with gliding pitch, noise, envelopes,
// a simple low-pass filter, mixing and the finishing touches every clip gets (short fades at
// both ends, so nothing clicks, and a peak kept under full scale). Also WAV output.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace Orbel::Synth {

enum class Wave { Sine, Triangle, Square, Saw };

// A pitched note: one oscillator under an attack-then-decay envelope.
struct Tone {
    Wave wave = Wave::Sine;
    float startHz = 440;
    float endHz = 440;  // the pitch glides exponentially from start to end
    float seconds = 0.2f;
    float attack = 0.005f;   // seconds to full level
    float decay = 8;         // exponential fall-off after the attack, per second (0: none)
    float level = 1;         // peak gain of the envelope
    float vibratoHz = 0;     // pitch wobble rate (0: none)
    float vibratoCents = 0;  // and its depth either way
};

// A burst of white noise through a low-pass filter, with the same envelope as Tone.
struct Noise {
    float seconds = 0.2f;
    float attack = 0.002f;
    float decay = 10;
    float level = 1;
    float lowpassStartHz = 4000;  // the filter closes from start to end
    float lowpassEndHz = 4000;
    uint32_t seed = 1;  // same seed, same noise (0 counts as 1)
};

// The samples of one note or burst at Audio::SampleRate, unfinished (see Finish).
std::vector<float> Render(const Tone& tone);
std::vector<float> Render(const Noise& noise);

// Adds `source` into `into` starting `atSeconds` in (growing `into` as needed).
void MixInto(std::vector<float>& into, const std::vector<float>& source, float atSeconds, float gain = 1);

// Fades both ends over `seconds` and scales the clip so its peak is `peak`.
void Finish(std::vector<float>& samples, float peak = 0.8f, float fadeSeconds = 0.004f);

// What Measure reports of a clip, for tests and the sound check.
struct Stats {
    float peak = 0;
    float rms = 0;
    float firstSample = 0;  // absolute values of the first and last samples
    float lastSample = 0;
    float seconds = 0;
};
// Peak, loudness and end samples of a clip (all zero when empty).
Stats Measure(const std::vector<float>& samples);

// 16-bit PCM mono WAV at Audio::SampleRate; false with the reason in `error`.
bool WriteWav(const std::string& path, const std::vector<float>& samples, std::string& error);

}  // namespace Orbel::Synth
