/*
 * Builds sounds as plain float vectors, one stage at a time. The two Render overloads make a part
 * sample by sample, each shaped by Envelope and closed by Release. MixInto layers parts by plain
 * addition, so a sum may pass full scale until Finish scales it; Finish therefore belongs after
 * the last MixInto. Measure only reads a clip, and WriteWav packs one as 16-bit data. Nothing is
 * kept between calls, so equal inputs give equal samples.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Files.h"

namespace Orbel::Synth {

namespace {

constexpr double TwoPi = 6.283185307179586;

// Linear rise, then exponential fall counted from the end of the attack. With attack 0.005 and
// decay 8, t = 0.0025 gives 0.5 and t = 0.13 gives exp(-1), about 0.37. A zero attack starts at
// full level and avoids dividing by zero.
float Envelope(float t, float attack, float decay) {
    float up = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
    float down = decay > 0 && t > attack ? std::exp(-decay * (t - attack)) : 1.0f;
    return up * down;
}

float Shape(Wave wave, double phase) {
    // Only the fraction of a cycle counts, so the caller can let the phase grow without wrapping
    // it.
    double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return static_cast<float>(std::sin(TwoPi * p));
        case Wave::Triangle:
            return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
        case Wave::Square:
            return p < 0.5 ? 0.7f : -0.7f;
        case Wave::Saw:
            return static_cast<float>(2 * p - 1) * 0.8f;
    }
    return 0;
}

// Every part ends on a short fade of its own: a tone cut off mid-swing would click.
void Release(std::vector<float>& out, float seconds = 0.006f) {
    // 0.006 s is 264 samples; a shorter part fades over its whole length. i = 0 is the last sample
    // and gets gain 0, so the part ends exactly on zero.
    const size_t n = std::min(out.size(), static_cast<size_t>(seconds * Audio::SampleRate));
    for (size_t i = 0; i < n; ++i)
        out[out.size() - 1 - i] *=
            0.5f - 0.5f * static_cast<float>(std::cos(3.141592653589793 * static_cast<double>(i) / n));
}

}  // namespace

std::vector<float> Render(const Tone& tone) {
    // At least one sample, even for a zero or negative length.
    const int n = std::max(1, static_cast<int>(tone.seconds * Audio::SampleRate));
    std::vector<float> out(static_cast<size_t>(n));
    double phase = 0;
    // The end-to-start ratio is raised to the fraction played: 440 to 880 Hz gives 2, so halfway
    // the pitch is 440 * sqrt(2), about 622 Hz.
    const double ratio = tone.endHz / std::max(1.0f, tone.startHz);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / Audio::SampleRate;
        double hz = tone.startHz * std::pow(ratio, static_cast<double>(i) / n);
        if (tone.vibratoHz > 0)
            hz *= std::pow(2.0, tone.vibratoCents / 1200.0 * std::sin(TwoPi * tone.vibratoHz * t));
        // The phase is summed from each step's frequency, so a glide or vibrato bends the wave
        // without a jump in it.
        phase += hz / Audio::SampleRate;
        out[static_cast<size_t>(i)] =
            Shape(tone.wave, phase) * Envelope(t, tone.attack, tone.decay) * tone.level;
    }
    Release(out);
    return out;
}

std::vector<float> Render(const Noise& noise) {
    const int n = std::max(1, static_cast<int>(noise.seconds * Audio::SampleRate));
    std::vector<float> out(static_cast<size_t>(n));
    // Xorshift never leaves zero, so a zero seed would give a constant instead of noise.
    uint32_t x = noise.seed ? noise.seed : 1;
    float low = 0;
    const double ratio = noise.lowpassEndHz / std::max(1.0f, noise.lowpassStartHz);
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const float white = static_cast<float>(x) / 2147483648.0f - 1.0f;
        const double hz = noise.lowpassStartHz * std::pow(ratio, static_cast<double>(i) / n);
        // One-pole filter step for the current cutoff: 4000 Hz gives about 0.43, so each sample
        // moves 43% of the way towards the new noise value.
        const float a = static_cast<float>(1 - std::exp(-TwoPi * hz / Audio::SampleRate));
        low += (white - low) * a;
        const float t = static_cast<float>(i) / Audio::SampleRate;
        out[static_cast<size_t>(i)] = low * Envelope(t, noise.attack, noise.decay) * noise.level;
    }
    Release(out);
    return out;
}

void MixInto(std::vector<float>& into, const std::vector<float>& source, float atSeconds, float gain) {
    const size_t at = static_cast<size_t>(std::max(0.0f, atSeconds) * Audio::SampleRate);
    // Grows only when the source runs past the end; a longer target keeps its length.
    if (into.size() < at + source.size()) into.resize(at + source.size(), 0.0f);
    for (size_t i = 0; i < source.size(); ++i) into[at + i] += source[i] * gain;
}

void Finish(std::vector<float>& samples, float peak, float fadeSeconds) {
    if (samples.empty()) return;
    // Half the clip at most, so the two ramps never overlap.
    const size_t fade = std::min(samples.size() / 2, static_cast<size_t>(fadeSeconds * Audio::SampleRate));
    for (size_t i = 0; i < fade; ++i) {
        // A raised-cosine edge: no step at either end.
        const float g =
            0.5f - 0.5f * static_cast<float>(std::cos(3.141592653589793 * static_cast<double>(i) / fade));
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
    }
    // Needed when the fade is zero samples long, as for a one-sample clip.
    samples.front() = 0;
    samples.back() = 0;
    // The peak is taken after the fades, so they can't lower the final level. A top of 1.6 with
    // peak 0.8 halves every sample; a near-silent clip is left unscaled rather than divided by
    // almost nothing.
    float top = 0;
    for (float s : samples) top = std::max(top, std::abs(s));
    if (top > 1e-6f)
        for (float& s : samples) s *= peak / top;
}

Stats Measure(const std::vector<float>& samples) {
    Stats st;
    if (samples.empty()) return st;
    double sum = 0;
    for (float s : samples) {
        st.peak = std::max(st.peak, std::abs(s));
        sum += static_cast<double>(s) * s;
    }
    st.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
    st.firstSample = std::abs(samples.front());
    st.lastSample = std::abs(samples.back());
    st.seconds = static_cast<float>(samples.size()) / Audio::SampleRate;
    return st;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples, std::string& error) {
    std::string bytes;
    bytes.reserve(44 + samples.size() * 2);
    // Bytes go out lowest first, as WAV needs, whatever the machine's own byte order.
    auto u32 = [&](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((v >> shift) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xff));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    bytes += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36.
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(Audio::SampleRate);
    u32(Audio::SampleRate * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(dataBytes);
    for (float s : samples) {
        // Without the clamp, a sample above 1 would not fit in 16 bits and would wrap to the
        // opposite sign.
        const float c = std::clamp(s, -1.0f, 1.0f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    return Files::WriteWhole(path, bytes, error);
}

}  // namespace Orbel::Synth
