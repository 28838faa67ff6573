#pragma once
// One `verifies` annotation found in a source file, together with the test declaration it
// was attached to when one was found.

#include <compare>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/json_writer.hpp"

namespace vell::scan {

/// Fields are in declaration order, which is also the sort order and the JSON key order.
/// `test_name`, `test_line` and `source_hash` are present together (the annotation was
/// attached to a test) or absent together; without them `suite` is absent, `aliases` empty and
/// `group` false.
struct SourceLink {
  std::string activity;
  std::filesystem::path path;  // relative to the canonical repository root
  std::size_t line = 0;        // 1-based line of the annotation
  std::optional<std::string> test_name;
  std::optional<std::string> suite;
  std::optional<std::string> case_name;    // present even when empty
  std::vector<std::string> aliases;        // display names found between annotation and test
  bool group = false;                      // the test opens a group (describe, context, suite)
  std::optional<std::size_t> test_line;    // 1-based line of the declaration
  std::optional<std::string> source_hash;  // 16 lowercase hexadecimal digits

  /// Field by field; paths component by component, texts bytewise, absent before present.
  std::strong_ordering operator<=>(const SourceLink& other) const;
  bool operator==(const SourceLink& other) const;
};

/// Writes the link as a JSON object: "activity", "path", "line" and "test_name" (null when
/// absent) always; "suite", "case", "test_line" and "source_hash" when present; "aliases" when
/// not empty; "group" only when true. A path that is not UTF-8 fails the document.
void write_json(util::JsonWriter& out, const SourceLink& link);

}  // namespace vell::scan
