// compare_outputs VELL_A VELL_B ROOT [--id ID] [--query TEXT]: runs every command that reads the
// whole requirement set (the whole-repository benchmark's list, each in text and JSON, including
// the JSON forms a command refuses) with both binaries on the repository at ROOT, and compares
// what each wrote to standard output and standard error (SHA-256 of the bytes) and how it
// ended. Prints a line per command and exits 1 when any of them differs, 0 when all are the
// same byte for byte: this is how a change that should only make vell faster shows that its
// results stayed the same. `verify` gets a results file holding no test case, so nothing is
// written; `context` and `trace` ask about ID (default REQ-SYS-00001) and `search` for TEXT
// (default "pressure alarm"), which the generated repositories answer.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "child_usage.hpp"
#include "whole_set_commands.hpp"

namespace {

namespace fs = std::filesystem;

std::string ending(const vell::bench::DrainedRun& run) {
  return run.signal != 0 ? "signal " + std::to_string(run.signal)
                         : "rc " + std::to_string(run.exit_code);
}

int usage() {
  std::fprintf(stderr, "usage: compare_outputs VELL_A VELL_B ROOT [--id ID] [--query TEXT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string first = argv[1];
  const std::string second = argv[2];
  const fs::path root = argv[3];
  vell::bench::CommandInputs inputs;
  for (int i = 4; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--id" && i + 1 < argc) {
      inputs.id = argv[++i];
    } else if (arg == "--query" && i + 1 < argc) {
      inputs.query = argv[++i];
    } else {
      return usage();
    }
  }
  if (!fs::is_directory(root / ".vell")) {
    std::fprintf(stderr, "compare_outputs: %s holds no .vell folder\n", root.c_str());
    return 2;
  }
  const vell::bench::ScratchDir scratch("vell-compare-");
  inputs.empty_results = scratch.path() / "empty-results.xml";
  scratch.write("empty-results.xml", vell::bench::kEmptyResults);

  vell::bench::DrainOptions hashed;
  hashed.hash = true;
  std::printf("A: %s\nB: %s\nrepository: %s\n", first.c_str(), second.c_str(), root.c_str());
  std::size_t compared = 0;
  std::size_t differing = 0;
  for (const auto& command : vell::bench::whole_set_commands(inputs, true)) {
    const auto a = vell::bench::run_drained(command.argv(first, root), hashed);
    const auto b = vell::bench::run_drained(command.argv(second, root), hashed);
    const bool same_out = a.out_sha256 == b.out_sha256;
    const bool same_err = a.err_sha256 == b.err_sha256;
    const bool same_end = a.exit_code == b.exit_code && a.signal == b.signal;
    ++compared;
    if (same_out && same_err && same_end) {
      std::printf("same       %-30s stdout %10zu bytes %.12s  stderr %6zu bytes  %s\n",
                  command.name.c_str(), a.out_bytes, a.out_sha256.c_str(), a.err_bytes,
                  ending(a).c_str());
      std::fflush(stdout);
      continue;
    }
    ++differing;
    std::printf("DIFFERENT  %s\n", command.name.c_str());
    if (!same_out)
      std::printf("  stdout  A %zu bytes %s\n          B %zu bytes %s\n", a.out_bytes,
                  a.out_sha256.c_str(), b.out_bytes, b.out_sha256.c_str());
    if (!same_err)
      std::printf("  stderr  A %zu bytes %s\n          B %zu bytes %s\n", a.err_bytes,
                  a.err_sha256.c_str(), b.err_bytes, b.err_sha256.c_str());
    if (!same_end) std::printf("  ending  A %s, B %s\n", ending(a).c_str(), ending(b).c_str());
    std::fflush(stdout);
  }
  std::printf("%zu commands compared: %s\n", compared,
              differing == 0 ? "all the same byte for byte"
                             : (std::to_string(differing) + " differ").c_str());
  return differing == 0 ? 0 : 1;
}
