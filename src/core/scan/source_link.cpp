/*
 * Gives links one total order and writes them as JSON. Equality is derived from the three-way
 * comparison, so a field added to the struct has to be added there to count in either.
 */
#include "core/scan/source_link.hpp"

#include "util/path.hpp"

namespace vell::scan {

std::strong_ordering SourceLink::operator<=>(const SourceLink& other) const {
  // Each step returns at the first difference, so links of one activity sort next to each other
  // whatever their paths.
  if (auto c = activity <=> other.activity; c != 0) return c;
  if (auto c = util::compare_paths(path, other.path); c != 0) return c;
  if (auto c = line <=> other.line; c != 0) return c;
  if (auto c = test_name <=> other.test_name; c != 0) return c;
  if (auto c = suite <=> other.suite; c != 0) return c;
  if (auto c = case_name <=> other.case_name; c != 0) return c;
  if (auto c = aliases <=> other.aliases; c != 0) return c;
  if (auto c = group <=> other.group; c != 0) return c;
  if (auto c = test_line <=> other.test_line; c != 0) return c;
  return source_hash <=> other.source_hash;
}

bool SourceLink::operator==(const SourceLink& other) const { return (*this <=> other) == 0; }

void write_json(util::JsonWriter& out, const SourceLink& link) {
  out.begin_object();
  out.entry("activity", link.activity);
  out.key("path");
  out.path(link.path.native());
  out.key("line");
  out.integer(link.line);
  out.key("test_name");
  // An unattached annotation shows as an explicit null here, while the optional values below are
  // left out together with their keys.
  if (link.test_name) {
    out.string(*link.test_name);
  } else {
    out.null();
  }
  if (link.suite) out.entry("suite", *link.suite);
  // The test is for presence, not content, so an empty case name is written as "".
  if (link.case_name) out.entry("case", *link.case_name);
  if (!link.aliases.empty()) {
    out.key("aliases");
    out.begin_array();
    for (const std::string& alias : link.aliases) out.string(alias);
    out.end_array();
  }
  if (link.group) {
    out.key("group");
    out.boolean(true);
  }
  if (link.test_line) {
    out.key("test_line");
    out.integer(*link.test_line);
  }
  if (link.source_hash) out.entry("source_hash", *link.source_hash);
  out.end_object();
}

}  // namespace vell::scan
