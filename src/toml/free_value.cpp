/*
 * Compares free values: the kinds must match first, then floats and date-times follow rules of
 * their own, and the rest falls to the variant's comparison, which comes back here for nested
 * elements.
 */
#include "toml/free_value.hpp"

#include <cmath>

namespace vell::toml {

// 10:00:00.5 equals 10:00:00.50, but 10:00:00 differs from 10:00:00.0.
bool same_date_time(const DateTime& a, const DateTime& b) {
  return a.kind == b.kind && a.date == b.date && a.time.hour == b.time.hour &&
         a.time.minute == b.time.minute && a.time.second == b.time.second &&
         a.time.nanosecond == b.time.nanosecond &&
         (a.time.fraction_digits > 0) == (b.time.fraction_digits > 0) &&
         a.time.seconds_written == b.time.seconds_written && a.offset_minutes == b.offset_minutes &&
         a.zulu == b.zulu;
}

bool operator==(const FreeValue& a, const FreeValue& b) {
  // The dereferences of b's accessors below rely on this check; integer 1 and float 1.0 already
  // differ here.
  if (a.data_.index() != b.data_.index()) return false;
  if (const double* x = a.as_float()) {
    const double y = *b.as_float();
    return (std::isnan(*x) && std::isnan(y)) || *x == y;
  }
  if (const DateTime* x = a.as_date_time()) return same_date_time(*x, *b.as_date_time());
  return a.data_ == b.data_;
}

}  // namespace vell::toml
