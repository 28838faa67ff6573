#pragma once
// One writer per export format.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/repository/requirement_set.hpp"
#include "export/export_error.hpp"
#include "export/export_format.hpp"
#include "util/expected.hpp"

namespace vell::exports {

using ExportResult = util::Expected<void, ExportError>;

/// One format's writer. It builds the whole file in memory and writes it in one piece.
class Exporter {
 public:
  virtual ~Exporter() = default;
  /// Writes the set to `path`, creating or truncating the file (no folder is created).
  virtual ExportResult write(const repository::RequirementSetData& set,
                             const std::filesystem::path& path) const = 0;
  /// The file extension, without a dot.
  virtual std::string_view file_extension() const = 0;
};

/// The writer of a format; one shared instance each.
const Exporter& exporter_for(ExportFormat format);

/// Writes the set in `format` to `path`.
ExportResult export_set(const repository::RequirementSetData& set, ExportFormat format,
                        const std::filesystem::path& path);

/// `directory` joined with "requirements-export.<extension>".
std::filesystem::path default_export_path(const std::filesystem::path& directory,
                                          ExportFormat format);

/// The format's name in kExportFormatNames.
std::string_view format_name(ExportFormat format);

/// One CSV field: always quoted, inner quotes doubled.
std::string escape_csv(std::string_view text);

/// The file texts, for writing and for tests.
std::string csv_text(const repository::RequirementSetData& set);
util::Expected<std::string, ExportError> json_text(const repository::RequirementSetData& set);
std::string markdown_text(const repository::RequirementSetData& set);

}  // namespace vell::exports
