#pragma once
// The date codec of optional calendar dates in records: read from a TOML local
// date or a "YYYY-MM-DD" text, written as that text.

#include <string>

#include "toml/error.hpp"
#include "toml/value.hpp"
#include "util/date.hpp"
#include "util/expected.hpp"

namespace vell::toml {

/// Reads a present date key; failures carry no position (the record places them).
util::Expected<util::Date, Error> read_date(const Value& value);

/// The written form of a date, "YYYY-MM-DD" (a quoted string in TOML, a string in JSON).
std::string date_text(const util::Date& date);

}  // namespace vell::toml
