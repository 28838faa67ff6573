#include "export/exporter.hpp"
#include "util/write_in_place.hpp"

namespace vell::exports {
namespace {

// The target is the user's file, written as the shell writes one: a pipe, a device or a hard
// link gets the text, and a file the user may not write is refused.
ExportResult write_file(const std::filesystem::path& path, std::string_view text) {
  auto written = util::write_file_in_place(path, text);
  if (!written) {
    return util::unexpected(ExportError{ExportError::Kind::kIo, written.error().message});
  }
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
