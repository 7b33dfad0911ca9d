#pragma once
// `huddle screenshot --gallery`: one screen with every kind of interface element, for judging
// the look at a glance: buttons in each state, labels in each style, every icon, shapes and
// bars, a scrolled list inside its mask and a group at half alpha.
#include <string>

#include "engine/core/Math.h"

namespace Orbel {
class Scene;
class GameObject;
}  // namespace Orbel

struct GalleryOptions {
    std::string out;                    // PNG to write
    Orbel::Vector2Int size{720, 1280};  // window size
    int frames = 30;                    // frames to run before the picture is taken
};

// Builds the gallery's canvas into `scene` and returns its root. `screen` is the drawable size.
Orbel::GameObject* BuildGallery(Orbel::Scene& scene);

// Where the gallery's pressed button sits on screen (after layout), so it can be held down.
Orbel::Vector2 GalleryPressedButtonCentre(Orbel::Scene& scene);

// Runs the gallery in a window and saves the picture; the process exit code.
int RunGallery(const GalleryOptions& options);
