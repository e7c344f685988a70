/*
 * Converts Unix seconds to calendar fields and back, in UTC or the machine's local zone, and
 * writes or reads those fields as fixed-format text. The zone conversions pass through std::tm,
 * whose years count from 1900 and months from 0. The current time comes from one replaceable clock
 * shared by the whole process, so setting it changes what NowUnix and GetUnixTimestamp report to
 * every caller.
 */
#include "game/core/DateHelper.h"

#include <chrono>
#include <cstdio>

namespace Veko::Core {
namespace {
std::function<int64_t()>& Clock() {
    static std::function<int64_t()> c;
    return c;
}
DateTime FromTm(const std::tm& t) { return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}; }
std::tm ToTm(const DateTime& d) {
    std::tm t{};
    t.tm_year = d.year - 1900;
    t.tm_mon = d.month - 1;
    t.tm_mday = d.day;
    t.tm_hour = d.hour;
    t.tm_min = d.minute;
    t.tm_sec = d.second;
    // -1 lets mktime work out whether daylight saving applies on that date; FromUtc overwrites it
    // with 0.
    t.tm_isdst = -1;
    return t;
}
} // namespace

int64_t DateHelper::NowUnix() {
    // An empty function means no replacement is set, and the system clock answers.
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
void DateHelper::SetClock(std::function<int64_t()> clock) { Clock() = std::move(clock); }
void DateHelper::ResetClock() { Clock() = nullptr; }

int32_t DateHelper::GetUnixTimestamp() { return static_cast<int32_t>(NowUnix()); }

DateTime DateHelper::ConvertUnixTimestamp(int64_t seconds) { return ToUtc(seconds); }

DateTime DateHelper::ToUtc(int64_t s) {
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return FromTm(tm);
}
int64_t DateHelper::FromUtc(const DateTime& d) {
    std::tm tm = ToTm(d);
    tm.tm_isdst = 0;
    return static_cast<int64_t>(timegm(&tm));
}
DateTime DateHelper::ToLocal(int64_t s) {
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    localtime_r(&t, &tm);
    return FromTm(tm);
}
int64_t DateHelper::FromLocal(const DateTime& d) {
    std::tm tm = ToTm(d);
    return static_cast<int64_t>(mktime(&tm));
}

std::string DateHelper::Format(const DateTime& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.month, d.day, d.year, d.hour, d.minute, d.second);
    return buf;
}

std::optional<DateTime> DateHelper::Parse(const std::string& text) {
    DateTime d;
    char tail = 0;
    // The final %c catches trailing text: "01/02/2024 03:04:05x" fills seven fields instead of six
    // and is refused.
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &d.month, &d.day, &d.year, &d.hour, &d.minute, &d.second,
                    &tail) != 6)
        return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 || d.hour > 23 || d.minute < 0 ||
        d.minute > 59 || d.second < 0 || d.second > 60 || d.year < 1 || d.year > 9999)
        return std::nullopt;
    return d;
}

} // namespace Veko::Core
