#pragma once
// UTC times as the service files write them: "2026-05-01T10:00:00.000Z".
#include <string>

#include "engine/core/Application.h"

std::string FormatUtc(Orbel::Application::Clock::time_point time);
// Reads back what FormatUtc writes; false for any other text.
bool TryParseUtc(const std::string& text, Orbel::Application::Clock::time_point& time);
