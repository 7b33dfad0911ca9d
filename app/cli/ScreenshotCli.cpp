// `huddle screenshot`: N frames in a real window, the last one saved as a PNG.
#include <CLI/CLI.hpp>
#include <limits>
#include <memory>

#include "app/Gallery.h"
#include "app/PlayCommand.h"
#include "app/cli/Cli.h"

Command AddScreenshotCommand(CLI::App& app, GlobalOptions&) {
    struct Args {
        PlayOptions shot;
        std::string size = "720x1280";
        std::vector<std::string> taps;
        bool gallery = false;
    };
    auto args = std::make_shared<Args>();
    args->shot.frames = 120;
    auto* cli = app.add_subcommand("screenshot", "Run N frames in a real window and save the last one");
    cli->add_option("--out", args->shot.screenshot, "PNG file to write")->required();
    cli->add_option("--frames", args->shot.frames, "Frames to run (default 120)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    cli->add_option("--level", args->shot.level, "Catalogue index to play");
    cli->add_option("--tap", args->taps, "A tap at screen pixel X,Y (from the bottom left) on frame F: X,Y@F");
    cli->add_option("--size", args->size, "Window size WxH (default 720x1280)");
    cli->add_flag("--gallery", args->gallery, "Draw the interface gallery (every kind of element) instead of the game");
    auto run = [args] {
        PlayOptions& shot = args->shot;
        if (!ReadSizeOption("--size", args->size, shot.size)) return 2;
        if (!ReadTapOptions("--tap", args->taps, shot.taps)) return 2;
        shot.hidden = false;
        if (args->gallery) {
            GalleryOptions gallery;
            gallery.out = shot.screenshot;
            gallery.size = shot.size;
            return RunGallery(gallery);
        }
        return RunPlay(shot);
    };
    return {cli, run, true};
}
