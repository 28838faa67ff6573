// generate_repo: writes one generated repository into DIR, so that its files can be looked at
// or checked outside a benchmark. Usage: generate_repo [--cycle] DIR [requirements]; the needs
// and stakeholders grow with the requirements as in the benchmarks' shape. With --cycle every
// requirement's parent is the next one and the last one's the first: one cycle through them all.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "repo_generator.hpp"

int main(int argc, char** argv) {
  vell::bench::RepoShape shape;
  if (argc > 1 && std::string_view(argv[1]) == "--cycle") {
    shape.cycle = true;
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: generate_repo [--cycle] DIR [requirements]\n";
    return 2;
  }
  shape.requirements = 50;
  if (argc == 3) {
    const std::string_view text = argv[2];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), shape.requirements);
    if (error != std::errc{} || end != text.data() + text.size() || shape.requirements == 0) {
      std::cerr << "generate_repo: requirements must be a positive whole number, got `" << text
                << "`\n";
      return 2;
    }
  }
  shape.needs = shape.requirements / 10 + 1;
  shape.stakeholders = shape.requirements / 200 + 2;
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (error) {
    std::cerr << "generate_repo: cannot create " << argv[1] << ": " << error.message() << "\n";
    return 1;
  }
  const auto summary = vell::bench::generate_repository(argv[1], shape);
  std::cout << summary.files << " files, " << summary.bytes << " bytes\n";
  return 0;
}
