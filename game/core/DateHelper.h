#pragma once
// Unix timestamps and the invariant date-time text of stored dates (MM/dd/yyyy HH:mm:ss).
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace Veko::Core {

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

struct DateHelper {
    // Whole seconds since 1970-01-01 00:00:00 UTC, cut toward zero, as 32 bits.
    static int32_t GetUnixTimestamp();
    // 1970-01-01 00:00:00 UTC plus that many seconds.
    static DateTime ConvertUnixTimestamp(int64_t seconds);

    // The clock the game reads (seconds since the epoch, UTC). Tests replace it.
    static int64_t NowUnix();
    static void SetClock(std::function<int64_t()> clock);
    static void ResetClock();

    // Local date-time of a Unix time, and back (with the machine's time zone rules).
    static DateTime ToLocal(int64_t unixSeconds);
    static int64_t FromLocal(const DateTime& local);
    static DateTime ToUtc(int64_t unixSeconds);
    static int64_t FromUtc(const DateTime& utc);
    // "MM/dd/yyyy HH:mm:ss".
    static std::string Format(const DateTime& dt);
    static std::optional<DateTime> Parse(const std::string& text);
};

} // namespace Veko::Core

using Veko::Core::DateHelper;
using Veko::Core::DateTime;
