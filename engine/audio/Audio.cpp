#include "engine/audio/Audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"

namespace Orbel {

namespace {

struct Voice {
    const AudioClip* clip = nullptr;
    double position = 0;  // in samples of the clip
    float rate = 1;
    float volume = 1;
    uint64_t started = 0;
};

struct State {
    std::vector<std::unique_ptr<AudioClip>> clips;
    std::vector<int> playCounts;
    std::array<Voice, Audio::VoiceCount> voices{};
    uint64_t serial = 0;
    int plays = 0;
    bool muted = false;
    float master = 0.8f;
    SDL_AudioDeviceID device = 0;
    bool audioStarted = false;
    bool warned = false;
};

State& S() {
    static State state;
    return state;
}

// Games on several threads share the one mixer: their changes take turns.
std::recursive_mutex g_audioMutex;

// Takes the device's lock while voices change, so its thread never reads a half-set voice.
struct Lock {
    Lock() {
        g_audioMutex.lock();
        if (S().device) SDL_LockAudioDevice(S().device);
    }
    ~Lock() {
        if (S().device) SDL_UnlockAudioDevice(S().device);
        g_audioMutex.unlock();
    }
};

void Callback(void*, Uint8* stream, int bytes) {
    Audio::Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

// Whether the kernel knows of any sound card (ALSA's card list). Where there is no such list
// (not Linux, or no ALSA in the kernel) we cannot tell, and say yes.
bool HasSoundCard() {
    std::error_code error;
    if (!std::filesystem::exists("/proc/asound", error)) return !std::filesystem::exists("/proc/self", error);
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    if (!cards || !std::getline(cards, first)) return false;
    return first.find("no soundcards") == std::string::npos;
}

}  // namespace

std::string Audio::DriversToTry(const std::vector<std::string>& compiled, bool hasSoundCard) {
    std::string list;
    for (const std::string& name : compiled) {
        // The file and null outputs are for people who ask for them. The drivers that open the
        // hardware themselves (ALSA, sndio, OSS) only print their libraries' complaints to the
        // console before failing when there is no card; sound servers are still worth asking.
        if (name == "disk" || name == "dummy") continue;
        if (!hasSoundCard && (name == "alsa" || name == "sndio" || name == "dsp")) continue;
        list += (list.empty() ? "" : ",") + name;
    }
    return list;
}

float AudioClip::Duration() const {
    return static_cast<float>(samples.size()) / static_cast<float>(Audio::SampleRate);
}

bool Audio::Open(bool allowDevice) {
    State& s = S();
    if (s.device) return true;
    if (!allowDevice) return false;
    auto silent = [&](const std::string& why) {
        if (!s.warned) Log::Warning("No sound: {0}. The game plays silently.", why);
        s.warned = true;
        return false;
    };
    // A driver asked for by name (SDL_AUDIODRIVER) is the player's choice; otherwise only the
    // drivers that can work on this machine are tried.
    if (!SDL_GetHint(SDL_HINT_AUDIODRIVER)) {
        std::vector<std::string> compiled;
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) compiled.emplace_back(SDL_GetAudioDriver(i));
        const std::string drivers = DriversToTry(compiled, HasSoundCard());
        if (drivers.empty()) return silent("no sound card");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return silent(std::string("audio did not start (") + SDL_GetError() + ")");
    s.audioStarted = true;
    SDL_AudioSpec want{}, have{};
    want.freq = SampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Callback;
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s.device) return silent(std::string("no audio device (") + SDL_GetError() + ")");
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

void Audio::Close() {
    State& s = S();
    if (s.device) SDL_CloseAudioDevice(s.device);
    s.device = 0;
    if (s.audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audioStarted = false;
}

bool Audio::HasDevice() {
    return S().device != 0;
}

int Audio::Add(AudioClip clip) {
    Lock lock;
    State& s = S();
    s.clips.push_back(std::make_unique<AudioClip>(std::move(clip)));
    s.playCounts.push_back(0);
    return static_cast<int>(s.clips.size()) - 1;
}

const AudioClip* Audio::Clip(int id) {
    std::lock_guard lock(g_audioMutex);
    State& s = S();
    return id >= 0 && id < static_cast<int>(s.clips.size()) ? s.clips[static_cast<size_t>(id)].get()
                                                            : nullptr;
}

int Audio::Find(const std::string& name) {
    State& s = S();
    for (size_t i = 0; i < s.clips.size(); ++i)
        if (s.clips[i]->name == name) return static_cast<int>(i);
    return -1;
}

void Audio::Clear() {
    Lock lock;
    State& s = S();
    for (Voice& v : s.voices) v = Voice{};
    s.clips.clear();
    s.playCounts.clear();
}

void Audio::Play(int id, float volume, float pitch) {
    const AudioClip* clip = Clip(id);
    if (!clip || clip->samples.empty()) return;
    Lock lock;
    State& s = S();
    ++s.plays;
    ++s.playCounts[static_cast<size_t>(id)];
    Voice* pick = &s.voices[0];
    for (Voice& v : s.voices) {
        if (!v.clip) {
            pick = &v;
            break;
        }
        if (v.started < pick->started) pick = &v;  // all busy: the oldest makes room
    }
    pick->clip = clip;
    pick->position = 0;
    pick->rate = std::clamp(pitch, 0.25f, 4.0f);
    pick->volume = std::max(0.0f, volume);
    pick->started = ++s.serial;
}

void Audio::SetMuted(bool muted) {
    S().muted = muted;
}
bool Audio::IsMuted() {
    return S().muted;
}
void Audio::SetMasterVolume(float volume) {
    S().master = std::clamp(volume, 0.0f, 1.0f);
}
int Audio::PlayCount() {
    return S().plays;
}
int Audio::PlayCount(int id) {
    State& s = S();
    return id >= 0 && id < static_cast<int>(s.playCounts.size()) ? s.playCounts[static_cast<size_t>(id)] : 0;
}
int Audio::SoundingVoices() {
    int n = 0;
    for (const Voice& v : S().voices) n += v.clip ? 1 : 0;
    return n;
}

void Audio::Mix(float* out, int frames) {
    State& s = S();
    std::fill(out, out + frames, 0.0f);
    const float gain = s.muted ? 0.0f : s.master;
    for (Voice& v : s.voices) {
        if (!v.clip) continue;
        const std::vector<float>& data = v.clip->samples;
        const double last = static_cast<double>(data.size() - 1);
        for (int i = 0; i < frames; ++i) {
            if (v.position >= last) {
                v.clip = nullptr;
                break;
            }
            // Linear interpolation between samples: pitched clips stay smooth.
            const size_t k = static_cast<size_t>(v.position);
            const float f = static_cast<float>(v.position - static_cast<double>(k));
            out[i] += (data[k] + (data[k + 1] - data[k]) * f) * v.volume * gain;
            v.position += v.rate;
        }
    }
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace Orbel
