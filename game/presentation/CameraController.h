#pragma once
// The camera rig lives in play/, below presentation: the player's taps cast their rays from
// its main camera. Presentation code may keep including it by this name.
#include "play/CameraController.h"
