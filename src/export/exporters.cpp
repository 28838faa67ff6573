/*
 * Maps an export format to its writer and drives that writer's output into a file. Each exporter
 * class holds no state: it forwards to the render function of its format and names its extension.
 * The shared write opens the target, renders into it part by part and then finishes it. Both
 * export_set and default_export_path go through exporter_for, so a file's extension and its
 * content come from the same object.
 */
#include "export/exporter.hpp"
#include "util/write_in_place.hpp"

namespace vell::exports {

// Each format's text, handed over in parts (csv_export.cpp, json_export.cpp,
// markdown_export.cpp).
util::Expected<void, ExportError> render_csv(const repository::RequirementSetData& set,
                                             const util::TextSink& write, std::size_t threads);
util::Expected<void, ExportError> render_json(const repository::RequirementSetData& set,
                                              const util::TextSink& write, std::size_t threads);
util::Expected<void, ExportError> render_markdown(const repository::RequirementSetData& set,
                                                  const util::TextSink& write, std::size_t threads);

namespace {

class CsvExporter final : public Exporter {
 public:
  util::Expected<void, ExportError> render(const repository::RequirementSetData& set,
                                           const util::TextSink& write,
                                           std::size_t threads) const override {
    return render_csv(set, write, threads);
  }
  std::string_view file_extension() const override { return "csv"; }
};

class JsonExporter final : public Exporter {
 public:
  util::Expected<void, ExportError> render(const repository::RequirementSetData& set,
                                           const util::TextSink& write,
                                           std::size_t threads) const override {
    return render_json(set, write, threads);
  }
  std::string_view file_extension() const override { return "json"; }
};

class MarkdownExporter final : public Exporter {
 public:
  util::Expected<void, ExportError> render(const repository::RequirementSetData& set,
                                           const util::TextSink& write,
                                           std::size_t threads) const override {
    return render_markdown(set, write, threads);
  }
  std::string_view file_extension() const override { return "md"; }
};

}  // namespace

// The target is the user's file, written as the shell writes one: a pipe, a device or a hard
// link gets the text, and a file the user may not write is refused.
ExportResult Exporter::write(const repository::RequirementSetData& set,
                             const std::filesystem::path& path) const {
  // Opening comes before rendering, so a target that cannot be opened ends the export before any
  // text is made.
  auto file = util::InPlaceFile::open(path);
  if (!file) return util::unexpected(ExportError{ExportError::Kind::kIo, file.error().message});
  // No thread count is passed, so the default of 0 declared on the base class applies.
  auto made = render(set, [&](std::string_view part) { return file->write(part); });
  // The file is finished even when rendering failed. A rendering error is then reported ahead of a
  // finishing error, since it is the earlier of the two.
  auto written = file->finish();
  if (!made) return util::unexpected(std::move(made).error());
  if (!written) {
    return util::unexpected(ExportError{ExportError::Kind::kIo, written.error().message});
  }
  return {};
}

const Exporter& exporter_for(ExportFormat format) {
  // Function-local statics are built once, even if several threads make the first call together,
  // and live until the program ends, so callers may keep the reference.
  static const CsvExporter csv;
  static const JsonExporter json;
  static const MarkdownExporter markdown;
  switch (format) {
    case ExportFormat::kCsv:
      return csv;
    case ExportFormat::kJson:
      return json;
    case ExportFormat::kMarkdown:
      // Markdown leaves the switch for the return below it, which also gives every path a value.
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
  // The extension is a string_view, which cannot be added to a literal, hence the std::string.
  // Directory `out` with kCsv gives `out/requirements-export.csv`.
  return directory / ("requirements-export." + std::string(exporter_for(format).file_extension()));
}

std::string_view format_name(ExportFormat format) {
  return util::name_of(kExportFormatNames, format);
}

}  // namespace vell::exports
