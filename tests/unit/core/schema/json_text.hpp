/*
 * Reads expected texts from the golden schema folder and prints JSON values in pretty or compact
 * style, so tests compare text with text. A writer error is returned as text, which makes the
 * comparison fail with its reason.
 */
#pragma once
// Golden texts of this module and the printed form of generic JSON values.

#include <fstream>
#include <sstream>
#include <string>

#include "util/json_writer.hpp"

namespace vell::schema::testing {

inline std::string read_golden(const std::string& name) {
  std::ifstream in(std::string(VELL_TEST_DATA) + "/golden/schema/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that cannot be opened gives an empty text.
  return text.str();
}

inline std::string pretty(const util::JsonValue& value) {
  util::JsonWriter out(util::JsonStyle::kPretty);
  out.value(value);
  auto text = out.finish();
  return text ? *text : "failed: " + text.error();
}

inline std::string compact(const util::JsonValue& value) {
  util::JsonWriter out(util::JsonStyle::kCompact);
  out.value(value);
  auto text = out.finish();
  return text ? *text : "failed: " + text.error();
}

}  // namespace vell::schema::testing
