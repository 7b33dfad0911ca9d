#pragma once
// The home screen's level list. The class, with its ClickedPlayButton event, is declared in
// the crossings library so that the levels below can hear the play button; include this
// header from the interface, crossings/HomeLevelSelector.h from below it.
#include "crossings/HomeLevelSelector.h"
#include "ui/HomeCellData.h"
#include "ui/HomeCellView.h"
