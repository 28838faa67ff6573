#pragma once
// Reads the expected texts kept under tests/golden/cli.

#include <fstream>
#include <sstream>
#include <string>

namespace vell::cli::testing {

inline std::string golden(const std::string& name) {
  std::ifstream in(std::string(VELL_TEST_DATA) + "/golden/cli/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vell::cli::testing
