/*
 * Converts between clock times and fixed-layout UTC text with milliseconds. Both directions work
 * in UTC, so the machine's time zone plays no part.
 */
#include "services/UtcTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

using Clock = Orbel::Application::Clock;

std::string FormatUtc(Clock::time_point time) {
    using namespace std::chrono;
    auto millis = floor<milliseconds>(time.time_since_epoch()).count();
    // Rounds down for times before 1970 too, where plain division would round towards zero and
    // make ms negative: -1 ms becomes second -1 and ms 999.
    long long secondsTotal = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    int ms = static_cast<int>(millis - secondsTotal * 1000);
    std::time_t seconds = static_cast<std::time_t>(secondsTotal);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return text;
}

// The count of 8 excludes %n, which stores how far the scan got; comparing that with the length
// refuses trailing text. On failure the caller's time is left unchanged.
bool TryParseUtc(const std::string& text, Clock::time_point& time) {
    int year, month, day, hour, minute, second, ms;
    char z = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c%n", &year, &month, &day, &hour, &minute,
                    &second, &ms, &z, &consumed) != 8 ||
        z != 'Z' || static_cast<size_t>(consumed) != text.size())
        return false;
    using namespace std::chrono;
    // The calendar check catches dates whose digits scan well, such as 30 February.
    year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0 ||
        ms < 0)
        return false;
    time = time_point_cast<Clock::duration>(sys_days(date) + hours(hour) + minutes(minute) + seconds(second) +
                                            milliseconds(ms));
    return true;
}
