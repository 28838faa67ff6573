#include "core/scan/source_hash.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "core/scan/annotation_grammar.hpp"
#include "core/scan/source_lines.hpp"
#include "util/sha256.hpp"
#include "util/utf8.hpp"

namespace vell::scan {

namespace {

constexpr std::size_t kMaxBodyLines = 2000;
// A body in brace mode must open its first brace within this many lines of its declaration.
constexpr std::size_t kBraceOpenWindow = 3;
constexpr std::size_t kHashBytes = 8;

// The end found by matching braces, or nothing when the body is to be measured by
// indentation instead.
std::optional<std::size_t> brace_end(const std::vector<std::string_view>& lines, std::size_t d,
                                     std::size_t cap, Syntax syntax) {
  long depth = 0;
  BracketCounter braces(syntax, Brackets::kBraces);
  bool seen_open = false;
  for (std::size_t idx = d; idx <= cap; ++idx) {
    const std::string_view line = lines[idx];
    // A brace in a comment opens and closes nothing, so that a remark never moves the end.
    const BracketCounter::Line counted = braces.count(line);
    const bool has_open = counted.brace;
    // A Python-style header ("def f(...):" continued over lines) before any brace.
    if (idx > d && !seen_open && !has_open && util::trim_whitespace(line).ends_with(':')) {
      return std::nullopt;
    }
    depth += counted.balance;
    if (has_open) seen_open = true;
    if (seen_open && depth <= 0) return idx;
    if (!seen_open && idx >= d + kBraceOpenWindow) return std::nullopt;
  }
  return std::nullopt;
}

std::size_t indentation_end(const std::vector<std::string_view>& lines, std::size_t d,
                            std::size_t cap) {
  const std::size_t base = indentation(lines[d]);
  std::size_t end = d;
  for (std::size_t idx = d + 1; idx <= cap; ++idx) {
    const std::string_view trimmed = util::trim_whitespace(lines[idx]);
    if (trimmed.empty()) continue;
    if (indentation(lines[idx]) > base) {
      end = idx;
      continue;
    }
    // A closing line at the declaration's own depth still belongs to the body.
    if (trimmed == "end" || trimmed.starts_with('}') || trimmed.starts_with(')')) end = idx;
    break;
  }
  return end;
}

}  // namespace

std::size_t body_end(const std::vector<std::string_view>& lines, std::size_t declaration,
                     Syntax syntax) {
  if (declaration >= lines.size()) return declaration;
  const std::size_t cap = std::min(declaration + kMaxBodyLines, lines.size() - 1);
  if (auto end = brace_end(lines, declaration, cap, syntax)) return *end;
  return indentation_end(lines, declaration, cap);
}

std::string source_hash(const std::vector<std::string_view>& lines, std::size_t declaration,
                        std::size_t start, Syntax syntax) {
  util::Sha256 digest;
  return source_hash(lines, declaration, start, syntax, digest);
}

std::string source_hash(const std::vector<std::string_view>& lines, std::size_t declaration,
                        std::size_t start, Syntax syntax, util::Sha256& digest) {
  const std::size_t end = body_end(lines, declaration, syntax);
  // The lines go to the digest in one piece: a body is short and each update has its cost.
  const std::size_t stop = std::min(end + 1, lines.size());
  std::size_t size = 0;
  for (std::size_t idx = start; idx < stop; ++idx) size += lines[idx].size() + 1;
  std::string hashed;
  hashed.reserve(size);
  for (std::size_t idx = start; idx < stop; ++idx) {
    const std::string_view trimmed = util::trim_whitespace(lines[idx]);
    if (trimmed.empty() || is_comment_annotation(lines[idx])) continue;
    hashed.append(trimmed);
    hashed.push_back('\n');
  }
  digest.update(hashed);
  const util::Sha256Digest full = digest.finish();
  return util::to_hex(std::span<const std::uint8_t>(full.data(), kHashBytes));
}

}  // namespace vell::scan
