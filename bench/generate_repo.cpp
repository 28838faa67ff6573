// generate_repo: writes one generated repository into DIR, so that its files can be looked at
// or checked outside a benchmark. Usage: generate_repo [--cycle] DIR [requirements]; the needs
// and stakeholders grow with the requirements as in the benchmarks' shape. With --cycle every
// requirement's parent is the next one and the last one's the first: one cycle through them all.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>
#include <vector>

#include "repo_generator.hpp"

namespace {

constexpr std::string_view kUsage = "usage: generate_repo [--cycle] DIR [requirements]\n";

}  // namespace

int main(int argc, char** argv) {
  vell::bench::RepoShape shape;
  std::vector<std::string_view> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--cycle") {
      shape.cycle = true;
    } else if (arg.starts_with('-')) {
      // An option it does not know is a mistake, not the name of the folder to write.
      std::cerr << "generate_repo: unknown option `" << arg << "`\n" << kUsage;
      return 2;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty() || operands.size() > 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::filesystem::path dir(operands[0]);
  shape.requirements = 50;
  if (operands.size() == 2) {
    const std::string_view text = operands[1];
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), shape.requirements);
    if (error != std::errc{} || end != text.data() + text.size() || shape.requirements == 0) {
      std::cerr << "generate_repo: requirements must be a positive whole number, got `" << text
                << "`\n";
      return 2;
    }
  }
  shape.needs = shape.requirements / 10 + 1;
  shape.stakeholders = shape.requirements / 200 + 2;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cerr << "generate_repo: cannot create " << dir.string() << ": " << error.message() << "\n";
    return 1;
  }
  const auto summary = vell::bench::generate_repository(dir, shape);
  std::cout << summary.files << " files, " << summary.bytes << " bytes\n";
  return 0;
}
