#pragma once
// The interface's buttons. The classes whose clicks lower layers must hear
// (EndGameContinueButton, EndGameRestartButton, GoHomeButton, InGameRestartButton) are declared
// in the crossings library, with their static Clicked events; include this header from the
// interface, crossings/Buttons.h from below it.
#include "crossings/Buttons.h"
