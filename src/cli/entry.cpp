#include "cli/entry.hpp"

#include <unistd.h>

#include <string>
#include <string_view>

namespace vell::cli {
namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

// The full grammar and dispatch arrive with the front end; until then only the
// version is answered, and everything else is an error rather than a silent success.
int run_main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--version" || std::string_view(argv[1]) == "-V")) {
    write_all(1, "vell 1.2.0\n");
    return 0;
  }
  write_all(2, "✗ the command line is not built yet\n");
  return 3;
}

}  // namespace vell::cli
