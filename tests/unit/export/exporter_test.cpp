// CSV fields and the default file names of the exporters.

#include "export/exporter.hpp"

#include <gtest/gtest.h>

namespace vell::exports {
namespace {

// Quotes are added even where CSV could do without them, and line breaks stay as they are inside
// the field. A text of two quotes gives six: each is doubled, which makes four, and the outer pair
// is added.
TEST(EscapeCsv, QuotesEveryFieldAndDoublesInnerQuotes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(say "hi")", R"("say ""hi""")"},
      {"a,b\nc\r\nd", "\"a,b\nc\r\nd\""},
      {R"("")", R"("""""")"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(escape_csv(text), field) << text;
}

// The directory is joined to a fixed file stem, and only the extension follows the format. For
// Markdown the extension and the format name differ: md against markdown.
TEST(DefaultExportPath, ExtensionPerFormat) {
  EXPECT_EQ(default_export_path(".vell/requirements", ExportFormat::kCsv),
            std::filesystem::path(".vell/requirements/requirements-export.csv"));
  EXPECT_EQ(default_export_path("r", ExportFormat::kJson),
            std::filesystem::path("r/requirements-export.json"));
  EXPECT_EQ(default_export_path("r", ExportFormat::kMarkdown),
            std::filesystem::path("r/requirements-export.md"));
  EXPECT_EQ(format_name(ExportFormat::kMarkdown), "markdown");
}

// The kind selects only the prefix; the detail text follows unchanged.
TEST(ExportError, Messages) {
  EXPECT_EQ((ExportError{ExportError::Kind::kIo, "No such file or directory"}).message(),
            "I/O error writing export: No such file or directory");
  EXPECT_EQ((ExportError{ExportError::Kind::kJson, "bad"}).message(),
            "JSON serialization error: bad");
}

}  // namespace
}  // namespace vell::exports
