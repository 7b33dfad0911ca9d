// UTC times as the service files write them, for any time a device's clock can report.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/Application.h"
#include "services/UtcTime.h"

using Orbel::Application;
using Orbel::UtcClock;

TEST(UtcTime, WritesAndReadsBackAnyTimeAClockCanHold) {
    using namespace std::chrono;
    const struct {
        UtcClock::time_point time;
        const char* text;
    } cases[] = {
        {UtcClock::FromEpoch(0, 0), "1970-01-01T00:00:00.000Z"},
        {UtcClock::FromEpoch(1777629600, 123456789), "2026-05-01T10:00:00.123Z"},
        // Past the year 2262, where a count of nanoseconds wraps to 1677.
        {UtcClock::FromEpoch(10413792000LL, 0), "2300-01-01T00:00:00.000Z"},
        {UtcClock::FromEpoch(-1, 999000000), "1969-12-31T23:59:59.999Z"},
        {UtcClock::FromEpoch(253402300800LL, 0), "+010000-01-01T00:00:00.000Z"},
        {UtcClock::FromEpoch(-62198755200LL, 0), "-000001-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatUtc(c.time), c.text);
        UtcClock::time_point back;
        ASSERT_TRUE(TryParseUtc(c.text, back));
        EXPECT_EQ(back, floor<milliseconds>(c.time));
    }
    // A clock beyond what the count holds saturates instead of wrapping.
    EXPECT_EQ(UtcClock::FromEpoch(1LL << 62, 0), UtcClock::time_point::max());
    EXPECT_EQ(UtcClock::FromEpoch(-(1LL << 62), 0), UtcClock::time_point::min());
    EXPECT_GT(FormatUtc(UtcClock::time_point::max()).substr(0, 4), "+290");

    UtcClock::time_point ignored;
    for (const char* bad : {"2026-02-30T00:00:00.000Z", "2026-05-01T10:00:00Z", "+10000-01-01T00:00:00.000Z",
                            "2026-05-01T10:00:00.000", "2026-05-01T24:00:00.000Z", "x2026-05-01T10:00:00.000Z"})
        EXPECT_FALSE(TryParseUtc(bad, ignored)) << bad;
}
