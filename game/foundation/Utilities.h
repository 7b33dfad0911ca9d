#pragma once
// The shared helper library, all in one include.
#include "foundation/Collections.h"
#include "foundation/FileManagement.h"
#include "foundation/Geometry.h"
#include "foundation/Helpers.h"
#include "foundation/Maths.h"
#include "foundation/Randoms.h"
