/*
 * Checks the lint findings as a table and as a JSON report. Each output has a streaming form that
 * hands text to a callback in parts, and the tests join those parts and compare them with the same
 * output built whole. One shared set of messy findings feeds both comparisons. The report can only
 * be streamed when it is known beforehand that it cannot fail, so that check is tested too.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/output/findings_table.hpp"
#include "cli/output/shown_path.hpp"
#include "core/model/diagnostic.hpp"
#include "util/json_writer.hpp"

namespace vell::cli {
namespace {

// Takes no severity: the tables below show VL001 as an error and VL021 as a warning, so it follows
// from the code.
model::Diagnostic make(std::string_view code, std::string message) {
  auto diagnostic = model::Diagnostic::make(code, std::move(message));
  EXPECT_TRUE(diagnostic);
  return std::move(diagnostic).value();
}

TEST(LintTable, WithoutFindingsPrintsTheHeaderOnly) {
  FindingCounts counts;
  EXPECT_EQ(render_lint_table({}, ".", false, std::nullopt, counts),
            std::vector<std::string>{" Location  ID  Severity  Code  Message"});
  EXPECT_EQ(counts.errors, 0u);
  EXPECT_EQ(counts.warnings, 0u);
}

TEST(LintTable, ShowsLocationsRelativeToTheRootAndDashesForMissingParts) {
  std::vector<model::Diagnostic> diagnostics;
  diagnostics.push_back(make("VL001", "bad id")
                            .at("./.vell/requirements/SYS-1.toml", 3, 7)
                            .subject(model::RequirementId("SYS-1")));
  diagnostics.push_back(make("VL021", "stale hash").file("/elsewhere/x.toml"));
  diagnostics.push_back(make("VL021", "no place"));
  FindingCounts counts;
  std::vector<std::string> lines = render_lint_table(diagnostics, ".", false, std::nullopt, counts);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       " Location                         ID     Severity  Code   Message",
                       " .vell/requirements/SYS-1.toml:3  SYS-1  error     VL001  bad id",
                       " /elsewhere/x.toml                -      warning   VL021  stale hash",
                       " -                                -      warning   VL021  no place",
                   }));
  EXPECT_EQ(counts.errors, 1u);
  EXPECT_EQ(counts.warnings, 2u);
}

// Findings as messy as a large lint gives them: shared long messages (a cycle's, well past the
// size of a printed part), wide and control characters, line breaks, doubled spaces, a
// carriage return at the end, paths under the root and outside it, parts missing.
std::vector<model::Diagnostic> messy_findings() {
  std::string cycle = "traceability cycle: ";
  // Joins 9000 ids into one message of more than 100,000 bytes, enough to span several printed
  // parts.
  for (int i = 0; i < 9000; ++i) cycle += (i > 0 ? " \u2194 REQ-" : "REQ-") + std::to_string(i);
  const auto shared = make("VL017", cycle);
  std::vector<model::Diagnostic> diagnostics;
  // Alternates the two kinds so that long shared messages and short ones with wide characters meet
  // in the same columns. Half of the paths start with `./` and half do not, yet both lie under the
  // root.
  for (int i = 0; i < 6; ++i) {
    diagnostics.push_back(
        model::Diagnostic(shared)
            .at("./.vell/requirements/SYS/REQ-" + std::to_string(i) + ".toml", 14, 1)
            .subject(model::RequirementId("REQ-" + std::to_string(i))));
    diagnostics.push_back(
        make("VL021", "stale — run `vell rehash`")
            .at(".vell/requirements/日本語/要求-" + std::to_string(i) + ".toml", 3 + i, 2)
            .subject(model::RequirementId("要求-" + std::to_string(i))));
  }
  diagnostics.push_back(model::Diagnostic(shared));
  diagnostics.push_back(model::Diagnostic(shared).file("./.vell/requirements/SYS/REQ-9.toml"));
  diagnostics.push_back(
      make("VL001", "two  spaces and\na break\tand \x1b[31m").file("/elsewhere/x.toml"));
  diagnostics.push_back(make("VL021", "ends in\r").subject(model::RequirementId("SYS-1")));
  diagnostics.push_back(make("VL021", "averyveryverylongwordthatnocolumnholds \xff bad byte"));
  diagnostics.push_back(make("VL017", " padded ").at("./a.toml", 1, 1));
  return diagnostics;
}

// The table printed in parts as it is laid out is the table laid out whole, at every width,
// and a long one comes in several parts.
TEST(LintTable, PrintedInPartsIsTheTableLaidOutWhole) {
  const std::vector<model::Diagnostic> found = messy_findings();
  std::vector<model::Diagnostic> shown = found;
  // The whole table gets paths already prepared for display, while the streaming call below gets
  // the untouched ones. Equal output therefore also proves that streaming shortens paths in the
  // same way.
  show_paths(shown, ".");
  for (const bool styled : {false, true}) {
    // No width means no wrapping limit. The others go from roomy down to 10, which is too narrow
    // for the columns, so long words have to be handled as well.
    for (const std::optional<std::size_t> width :
         {std::optional<std::size_t>(), std::optional<std::size_t>(200),
          std::optional<std::size_t>(40), std::optional<std::size_t>(10)}) {
      FindingCounts whole_counts;
      std::string expected;
      for (const std::string& line : render_lint_table(shown, ".", styled, width, whole_counts)) {
        std::string_view view = line;
        // Streaming drops a carriage return at the end of a line and puts the indent in front; the
        // same is done to the whole table here before comparing.
        if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
        expected += "  " + std::string(view) + "\n";
      }
      FindingCounts counts;
      std::string printed;
      std::size_t parts = 0;
      stream_lint_table(
          found, ".", styled, width, "  ",
          [&](std::string_view part) {
            printed += part;
            ++parts;
          },
          counts);
      EXPECT_EQ(printed, expected) << styled << " " << width.value_or(0);
      // Guards the test itself: if everything arrived in one part, the comparison would prove
      // nothing about the joins between parts.
      EXPECT_GT(parts, 3u);
      EXPECT_EQ(counts.errors, whole_counts.errors);
      EXPECT_EQ(counts.warnings, whole_counts.warnings);
    }
  }
}

// Builds the reference document in memory. Key order and the final line feed belong to the
// comparison, so a change to the streamed report has to be repeated here.
std::string whole_report(std::size_t errors, std::size_t checked,
                         const std::vector<model::Diagnostic>& diagnostics) {
  util::JsonWriter writer;
  writer.begin_object();
  writer.key("errors");
  writer.integer(errors);
  writer.key("warnings");
  writer.integer(diagnostics.size() - errors);
  writer.key("checked");
  writer.integer(checked);
  writer.key("diagnostics");
  writer.begin_array();
  for (const auto& diagnostic : diagnostics) model::write_json(writer, diagnostic);
  writer.end_array();
  writer.end_object();
  return writer.finish().value() + "\n";
}

// The JSON report printed in parts is the document the writer makes whole, with no findings,
// one, or many in several parts.
TEST(LintReport, PrintedInPartsIsTheDocumentMadeWhole) {
  std::vector<model::Diagnostic> messy = messy_findings();
  show_paths(messy, ".");
  const std::vector<std::vector<model::Diagnostic>> cases = {{}, {messy.back()}, messy};
  for (const auto& diagnostics : cases) {
    // Checked first because parts already handed out cannot be taken back if a later finding turns
    // out to be unwritable, and because the reference document needs a successful finish.
    ASSERT_TRUE(report_cannot_fail(diagnostics));
    std::string printed;
    stream_lint_report(1, 42, diagnostics, [&](std::string_view part) { printed += part; });
    EXPECT_EQ(printed, whole_report(1, 42, diagnostics)) << diagnostics.size();
  }
}

// The messy findings already hold a stray 0xff byte in a message and still pass. The same byte in
// a path is what makes the answer false.
TEST(LintReport, APathThatIsNotUtf8CanFailIt) {
  std::vector<model::Diagnostic> diagnostics = messy_findings();
  EXPECT_TRUE(report_cannot_fail(diagnostics));
  diagnostics.push_back(make("VL021", "x").file("bad-\xff.toml"));
  EXPECT_FALSE(report_cannot_fail(diagnostics));
}

}  // namespace
}  // namespace vell::cli
