// Exports made in parts on several threads: the same text as on one thread, and for JSON the
// same document as one writer makes of the whole set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"
#include "export/exporter.hpp"
#include "unit/core/analysis/set_fixture.hpp"
#include "util/json_writer.hpp"

namespace vell::exports {
namespace {

// Larger than several parts, with texts that CSV, JSON and Markdown each have to treat with
// care: quotes, commas, line breaks, bars, non-ASCII and invalid UTF-8.
repository::RequirementSetData messy_set(bool with_stakeholders) {
  repository::RequirementSetData set = analysis::testing::empty_set();
  for (int n = 0; n < 1100; ++n) {
    const std::string id = "R-" + std::to_string(n);
    model::Requirement requirement = analysis::testing::requirement(id.c_str());
    requirement.title = "Say \"hi\", \u00e9\r\nnow | " + std::to_string(n);
    // Every fifth statement holds the byte 0xff, which cannot occur in valid UTF-8, and a tab and
    // a control character, which JSON does not allow unescaped in a string.
    requirement.statement = n % 5 == 0 ? std::string("bad \xff byte\t\x01") : "The system shall.";
    requirement.category = n % 2 == 0 ? "SYS" : "SUB";
    analysis::testing::add(set, {std::move(requirement)});
  }
  for (int n = 0; n < 600; ++n) {
    model::Need need;
    need.id = model::NeedId("N-" + std::to_string(n));
    need.title = "need \"" + std::to_string(n) + "\"";
    need.statement = "line\nbreak";
    // Every third need names SH-1 and SH-2. When the set is made without stakeholders, these ids
    // refer to records it does not hold, and the export still has to succeed.
    if (n % 3 == 0)
      need.stakeholders = {model::StakeholderId("SH-1"), model::StakeholderId("SH-2")};
    set.needs.insert_or_assign(need.id, std::move(need));
  }
  if (with_stakeholders) {
    for (int n = 0; n < 3; ++n) {
      model::Stakeholder stakeholder;
      stakeholder.id = model::StakeholderId("SH-" + std::to_string(n));
      stakeholder.name = "Stake \u00fc";
      // Only SH-1 gets a role, so both the present and the absent field are written.
      if (n == 1) stakeholder.role = "role, \"quoted\"";
      set.stakeholders.insert_or_assign(stakeholder.id, std::move(stakeholder));
    }
  }
  return set;
}

// Collects the parts in the order they are handed over. The receiver appends to a plain vector
// without a lock, so the comparisons below rely on render calling it for one part at a time and in
// document order, whatever the number of threads.
std::vector<std::string> parts_of(const repository::RequirementSetData& set, ExportFormat format,
                                  std::size_t threads) {
  std::vector<std::string> parts;
  const auto made = exporter_for(format).render(
      set,
      [&](std::string_view part) {
        // The part is copied because a string_view does not own its text.
        parts.emplace_back(part);
        return true;
      },
      threads);
  // This must be a non-fatal check: the ASSERT macros return without a value and cannot be used in
  // a function that returns one.
  EXPECT_TRUE(made.has_value());
  return parts;
}

// Nothing is put between the parts, so each must bring its own commas and line breaks.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}

// Works for all three maps: the id gives the member name, and the item's type selects the
// write_json overload. Members keep the map's iteration order.
template <class Map>
void write_members(util::JsonWriter& out, std::string_view key, const Map& items) {
  out.key(key);
  out.begin_object();
  for (const auto& [id, item] : items) {
    out.key(id.str());
    model::write_json(out, item);
  }
  out.end_object();
}

// The whole document from one writer.
std::string one_writer_json(const repository::RequirementSetData& set) {
  // The pretty style and the order of the members below are part of the expected text, since the
  // comparison is made on strings and not on parsed documents.
  util::JsonWriter out(util::JsonStyle::kPretty);
  out.begin_object();
  out.key("schema_version");
  out.integer(1);
  write_members(out, "requirements", set.requirements);
  write_members(out, "stakeholders", set.stakeholders);
  write_members(out, "needs", set.needs);
  out.end_object();
  return out.finish().value();
}

TEST(ExportParts, SeveralThreadsMakeTheOneThreadText) {
  for (const bool with_stakeholders : {false, true}) {
    const repository::RequirementSetData set = messy_set(with_stakeholders);
    for (const ExportFormat format :
         {ExportFormat::kCsv, ExportFormat::kJson, ExportFormat::kMarkdown}) {
      const std::vector<std::string> parts = parts_of(set, format, 4);
      // The CSV of this set fits in one piece; the others are handed over in several.
      if (format != ExportFormat::kCsv) {
        EXPECT_GT(parts.size(), 1u) << format_name(format);
      }
      EXPECT_EQ(joined(parts), joined(parts_of(set, format, 1)))
          << format_name(format) << " with stakeholders: " << with_stakeholders;
    }
    // Comparing one thread with four cannot reveal a mistake that both share, such as a wrong
    // comma where two parts meet. A document from a single writer can.
    EXPECT_EQ(joined(parts_of(set, ExportFormat::kJson, 4)), one_writer_json(set))
        << "with stakeholders: " << with_stakeholders;
  }
}

// With no items there is nothing to divide into parts, yet the three members must still appear as
// empty objects.
TEST(ExportParts, EmptySetJsonIsTheOneWriterDocument) {
  const repository::RequirementSetData set = analysis::testing::empty_set();
  EXPECT_EQ(joined(parts_of(set, ExportFormat::kJson, 1)), one_writer_json(set));
}

TEST(ExportParts, AFalseFromTheReceiverStopsTheExport) {
  const repository::RequirementSetData set = messy_set(true);
  std::size_t taken = 0;
  // Markdown from this set on four threads comes in more than one part, as the first test checks,
  // so a count of one shows that the export really stopped early.
  const auto made = exporter_for(ExportFormat::kMarkdown)
                        .render(
                            set,
                            [&](std::string_view) {
                              ++taken;
                              return false;
                            },
                            4);
  // A stop asked for by the receiver counts as success, not as an error.
  EXPECT_TRUE(made.has_value());
  EXPECT_EQ(taken, 1u);
}

}  // namespace
}  // namespace vell::exports
