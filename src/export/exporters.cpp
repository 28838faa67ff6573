#include <cerrno>
#include <cstdio>

#include "export/exporter.hpp"
#include "util/file_error.hpp"

namespace vell::exports {
namespace {

// Truncates or creates the file and writes the text in one piece; an export is a copy of the
// set, so a file cut short by a failure is only rewritten by the next export.
ExportResult write_file(const std::filesystem::path& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return util::unexpected(ExportError{ExportError::Kind::kIo, util::os_error_text(errno)});
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), file);
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written != text.size()) {
    return util::unexpected(ExportError{ExportError::Kind::kIo, util::os_error_text(write_errno)});
  }
  if (!closed)
    return util::unexpected(ExportError{ExportError::Kind::kIo, util::os_error_text(errno)});
  return {};
}

class CsvExporter final : public Exporter {
 public:
  ExportResult write(const repository::RequirementSetData& set,
                     const std::filesystem::path& path) const override {
    return write_file(path, csv_text(set));
  }
  std::string_view file_extension() const override { return "csv"; }
};

class JsonExporter final : public Exporter {
 public:
  ExportResult write(const repository::RequirementSetData& set,
                     const std::filesystem::path& path) const override {
    auto text = json_text(set);
    if (!text) return util::unexpected(std::move(text).error());
    return write_file(path, *text);
  }
  std::string_view file_extension() const override { return "json"; }
};

class MarkdownExporter final : public Exporter {
 public:
  ExportResult write(const repository::RequirementSetData& set,
                     const std::filesystem::path& path) const override {
    return write_file(path, markdown_text(set));
  }
  std::string_view file_extension() const override { return "md"; }
};

}  // namespace

const Exporter& exporter_for(ExportFormat format) {
  static const CsvExporter csv;
  static const JsonExporter json;
  static const MarkdownExporter markdown;
  switch (format) {
    case ExportFormat::kCsv:
      return csv;
    case ExportFormat::kJson:
      return json;
    case ExportFormat::kMarkdown:
      break;
  }
  return markdown;
}

ExportResult export_set(const repository::RequirementSetData& set, ExportFormat format,
                        const std::filesystem::path& path) {
  return exporter_for(format).write(set, path);
}

std::filesystem::path default_export_path(const std::filesystem::path& directory,
                                          ExportFormat format) {
  return directory / ("requirements-export." + std::string(exporter_for(format).file_extension()));
}

std::string_view format_name(ExportFormat format) {
  return util::name_of(kExportFormatNames, format);
}

}  // namespace vell::exports
