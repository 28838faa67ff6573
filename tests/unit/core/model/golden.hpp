#pragma once
// Reads expected outputs kept under tests/golden/model.

#include <fstream>
#include <sstream>
#include <string>

#include "util/json_writer.hpp"

namespace vell::model::testing {

inline std::string read_golden(const std::string& name) {
  std::ifstream in(std::string(VELL_TEST_DATA) + "/golden/model/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes one record with the project's pretty layout; the document text, or the failure
// message prefixed with "failed: " so a test can tell the two apart.
template <class T>
std::string pretty_json(const T& record) {
  util::JsonWriter out(util::JsonStyle::kPretty);
  write_json(out, record);
  auto text = out.finish();
  return text ? *text : "failed: " + text.error();
}

}  // namespace vell::model::testing
