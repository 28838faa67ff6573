#pragma once
// One writer per export format.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/repository/requirement_set.hpp"
#include "export/export_error.hpp"
#include "export/export_format.hpp"
#include "util/expected.hpp"
#include "util/ordered_parts.hpp"

namespace vell::exports {

using ExportResult = util::Expected<void, ExportError>;

/// One format's writer. The file is made in parts on several threads and written as they are
/// made, so that it is never held whole.
class Exporter {
 public:
  virtual ~Exporter() = default;
  /// Writes the set to `path` as the shell's `>` writes a file, creating or truncating it (no
  /// folder is created). A failure part-way leaves what was written.
  ExportResult write(const repository::RequirementSetData& set,
                     const std::filesystem::path& path) const;
  /// Hands the file's text to `write` in order, made on up to `threads` threads (0: as many as
  /// the set's size and the cores warrant); the text does not depend on the number. Fails only
  /// when the JSON cannot be made, and then hands over nothing from the failed part on.
  virtual util::Expected<void, ExportError> render(const repository::RequirementSetData& set,
                                                   const util::TextSink& write,
                                                   std::size_t threads = 0) const = 0;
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

}  // namespace vell::exports
