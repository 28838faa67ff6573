// The stamp date of a baseline is the UTC calendar date of the clock's time.

#include <gtest/gtest.h>

#include <chrono>

#include "cli/commands/baseline.hpp"

namespace vell::cli {
namespace {

using namespace std::chrono;

TEST(BaselineDate, UtcCalendarDateAtTheDayBoundary) {
  const sys_days may_first = sys_days{year{2024} / May / 1};
  struct Case {
    system_clock::time_point now;
    util::Date expected;
  };
  const Case cases[] = {
      {may_first, {2024, 5, 1}},
      {may_first + hours{23} + minutes{59} + seconds{59}, {2024, 5, 1}},
      // 00:30 on May 2nd at +02:00 is still May 1st in UTC.
      {sys_days{year{2024} / May / 2} + minutes{30} - hours{2}, {2024, 5, 1}},
      {sys_days{year{2024} / December / 31} + hours{24}, {2025, 1, 1}},
      {sys_days{year{1969} / December / 31} + hours{12}, {1969, 12, 31}},
  };
  for (const Case& c : cases) {
    const util::Date date = commands::baseline::utc_date(c.now);
    EXPECT_EQ(date, c.expected) << util::format_date(c.expected);
  }
}

}  // namespace
}  // namespace vell::cli
