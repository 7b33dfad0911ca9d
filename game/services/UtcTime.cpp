/*
 * Converts clock times to UTC text with milliseconds and back, using its own calendar arithmetic.
 * Both directions meet at a count of days since 1970-01-01: FormatUtc splits the time into days
 * and milliseconds within the day, while TryParseUtc checks every field before it rebuilds the
 * time.
 */
#include "services/UtcTime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using Clock = Orbel::Application::Clock;

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back, for any year a
// clock can hold (the standard library's calendar stops at the year 32767).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // The calendar repeats every 400 years. Taking off 399 first rounds negative years down: -1
    // falls in era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, and (153 * month + 2) / 5 gives the days before it: 31 for April, 61
    // for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days make an era, and 719468 lie between 0000-03-01 and 1970-01-01. For 1970-01-01
    // itself: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing. The last term matters on the era's final day only:
    // 146096 would otherwise give year 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

unsigned DaysInMonth(long long y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// Plain division rounds towards zero, which would put times before 1970 in the wrong day. One
// millisecond before 1970 gives day -1 and 86399999 within it, so 23:59:59.999 on 1969-12-31.
long long FloorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::string FormatUtc(Clock::time_point time) {
    const long long millis = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const long long days = FloorDiv(millis, 86400000);
    const long long inDay = millis - days * 86400000;
    long long year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    // Years outside 0000-9999 take the expanded form with a sign and six digits or more.
    char yearText[32];
    // Year 10000 becomes "+010000" and year -1 becomes "-000001", forms that TryParseUtc reads
    // back.
    if (year >= 0 && year <= 9999)
        std::snprintf(yearText, sizeof yearText, "%04lld", year);
    else
        std::snprintf(yearText, sizeof yearText, "%c%06lld", year < 0 ? '-' : '+', std::llabs(year));
    char text[80];
    std::snprintf(text, sizeof text, "%s-%02u-%02uT%02d:%02d:%02d.%03dZ", yearText, month, day,
                  static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                  static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
    return text;
}

// Leaves `time` untouched when it returns false.
bool TryParseUtc(const std::string& text, Clock::time_point& time) {
    // The year: four digits, or a sign and six to twelve.
    size_t at = 0;
    bool negative = false;
    size_t digits = 4;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        at = 1;
        digits = 0;
        while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
        // Twelve digits at most also keep the year and its day count within a long long.
        if (digits < 6 || digits > 12) return false;
    }
    if (text.size() < at + digits) return false;
    long long year = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        year = year * 10 + (c - '0');
    }
    if (negative) year = -year;
    int month, day, hour, minute, second, ms;
    char z = 0;
    int consumed = 0;
    const std::string rest = text.substr(at + digits);
    // Seven fields are expected because %n is not counted. The rest must be 20 characters, as in
    // "-05-01T10:00:00.000Z", since %2d also takes a single digit.
    if (std::sscanf(rest.c_str(), "-%2d-%2dT%2d:%2d:%2d.%3d%c%n", &month, &day, &hour, &minute, &second, &ms, &z,
                    &consumed) != 7 ||
        z != 'Z' || static_cast<size_t>(consumed) != rest.size() || rest.size() != 20)
        return false;
    // The month is checked first because DaysInMonth uses it as an index. 2024-02-29 passes and
    // 2023-02-29 does not; a leap second (60) is refused.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0)
        return false;
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Beyond what the clock holds: not a time this game wrote.
    constexpr long long mostDays = std::chrono::duration_cast<std::chrono::hours>(Clock::duration::max()).count() / 24 - 1;
    // The limit stops a day short of the clock's range, leaving room to add the time of day
    // without overflow.
    if (days > mostDays || days < -mostDays) return false;
    time = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::hours(24) * days) +
                             std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second) +
                             std::chrono::milliseconds(ms));
    return true;
}
