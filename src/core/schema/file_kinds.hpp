#pragma once
// The kinds of file a project keeps, each with the record its document describes.

#include <span>
#include <string_view>

#include "toml/record.hpp"

namespace vell::schema {

struct FileKind {
  std::string_view name;
  /// Where the file sits in the default layout (the configured directories are not read).
  std::string_view file;
  /// The file's record.
  const toml::RecordInfo& (*root)();
};

/// The five kinds in their fixed order.
std::span<const FileKind> file_kinds();

/// The kind named exactly `name` (bytewise, case-sensitive), or null.
const FileKind* find_file_kind(std::string_view name);

}  // namespace vell::schema
