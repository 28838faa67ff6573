// Fuzzes the annotation scanner: any text, valid UTF-8 or not, must give links in line
// order whose fields keep the record's invariants, and must finish promptly even on
// pathological lines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/scan/scan_text.hpp"

namespace {

// Inputs beyond this size add run time, not coverage.
constexpr std::size_t kMaxInput = 1 << 16;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

bool is_lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_count =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;

  // As a language the scan does not know, one whose single quotes, "#" comments and triple
  // quotes count, and one whose block comments nest.
  for (const std::string_view path : {"f.src", "f.py", "f.kt"}) {
    const std::vector<vell::scan::SourceLink> links = vell::scan::scan_text(path, text);
    std::size_t previous_line = 0;
    for (const vell::scan::SourceLink& link : links) {
      check(!link.activity.empty());
      check(link.path == path);
      check(link.line > previous_line && link.line <= line_count);
      previous_line = link.line;
      const bool attached = link.test_name.has_value();
      check(link.test_line.has_value() == attached && link.source_hash.has_value() == attached);
      if (attached) {
        check(*link.test_line >= 1 && *link.test_line <= line_count);
        check(link.source_hash->size() == 16 && is_lower_hex(*link.source_hash));
      } else {
        check(!link.suite && link.aliases.empty() && !link.group);
      }
    }
    // The scan keeps no state between calls.
    check(vell::scan::scan_text(path, text) == links);
  }
  return 0;
}
