#pragma once
// The options every command receives, built once per run from the parsed command line.

#include <filesystem>

namespace vell::cli {

struct GlobalOptions {
  // Used as written: a relative root is resolved by each file operation, never made absolute.
  std::filesystem::path repo_root = ".";
  // One JSON document on standard output instead of text; failures as JSON on standard error.
  bool json = false;
};

}  // namespace vell::cli
