#pragma once
// The options every command receives, built once per run from the parsed command line.

#include <filesystem>

namespace vell::cli {

struct GlobalOptions {
  // Absolute: a relative root is made so once, against the folder the run starts in, so that a
  // host thread changing the process's folder meanwhile changes nothing of the run.
  std::filesystem::path repo_root = ".";
  // The root as the command line gave it, which messages show where they name the root.
  std::filesystem::path given_root = ".";
  // The folder the run started in, absolute; empty when it could not be read (the root is then
  // used as given). Where a relative root and what the user names beside it were meant from.
  std::filesystem::path start_dir;
  // One JSON document on standard output instead of text; failures as JSON on standard error.
  bool json = false;
};

}  // namespace vell::cli
