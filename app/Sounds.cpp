/*
 * Each sound is synthesised, written and only then measured, all from the same samples, and the
 * first failure logs an error and returns 1, leaving the files written before it in place.
 */
#include "app/Sounds.h"

#include <fmt/format.h>
#include <filesystem>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "presentation/GameSounds.h"

using namespace Orbel;

int WriteSounds(const std::string& folder, std::ostream& out) {
    // A folder that already exists is no error here, so a second run writes into the same place;
    // missing parent folders are made too.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Error("Cannot make the folder {0}: {1}.", folder, ec.message());
        return 1;
    }
    for (int i = 0; i < GameSounds::Count; ++i) {
        const auto sound = static_cast<GameSound>(i);
        const std::vector<float> samples = GameSounds::Make(sound);
        const std::string path =
            (std::filesystem::path(folder) / (std::string(GameSounds::Name(sound)) + ".wav")).string();
        std::string error;
        if (!Synth::WriteWav(path, samples, error)) {
            Log::Error("Sound {0} not written: {1}.", GameSounds::Name(sound), error);
            return 1;
        }
        const Synth::Stats st = Synth::Measure(samples);
        out << fmt::format("{:<18} {:5.2f} s  peak {:5.3f}  rms {:5.3f}  {}\n", GameSounds::Name(sound),
                           st.seconds, st.peak, st.rms, path);
    }
    return 0;
}
