/*
 * Checks the identifier types: distinct at compile time, compared and hashed by their exact bytes,
 * and printed as bare text, as a JSON string or in a quoted debug form. Nothing is trimmed,
 * validated or normalised on construction, so a trailing space makes a different identifier and an
 * empty text is allowed.
 */
#include "core/model/ids.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <type_traits>
#include <unordered_set>

#include "golden.hpp"

namespace vell::model {
namespace {

// Ruling out conversion stops a need from being passed where a requirement is expected. The second
// check also rules out an explicit cast between them, and the third keeps a plain string from
// turning into an identifier unnoticed.
static_assert(!std::is_convertible_v<NeedId, RequirementId>);
static_assert(!std::is_constructible_v<RequirementId, NeedId>);
static_assert(!std::is_convertible_v<std::string, StakeholderId>);

// Each pair is tried in both directions and with all three types. REQ-10 sorts before REQ-9
// because the fifth characters, 1 and 9, decide.
TEST(IdsTest, OrdersBytewise) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  const Case cases[] = {
      {"REQ-10", "REQ-9"},  // digits compare as characters, not numbers
      {"REQ", "REQ-1"},     // a prefix comes first
      {"REQ-1", "Req-1"},   // upper-case letters before lower-case ones
      {"Z", "\xC3\x89"},    // É compares by its lead byte C3, above ASCII
      {"z", "\xC3\x89"},   {"", "A"}, {"REQ-1", "REQ-1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " < " + c.higher);
    EXPECT_LT(RequirementId(c.lower), RequirementId(c.higher));
    EXPECT_GT(NeedId(c.higher), NeedId(c.lower));
    EXPECT_NE(StakeholderId(c.lower), StakeholderId(c.higher));
  }
}

TEST(IdsTest, MapsIterateInBytewiseOrder) {
  std::map<RequirementId, int> ids{{RequirementId("REQ-9"), 0},
                                   {RequirementId("\xC3\x89-1"), 0},
                                   {RequirementId("REQ-10"), 0},
                                   {RequirementId("req-1"), 0}};
  std::vector<std::string> order;
  for (const auto& [id, unused] : ids) order.push_back(id.str());
  EXPECT_EQ(order, (std::vector<std::string>{"REQ-10", "REQ-9", "req-1", "\xC3\x89-1"}));
}

TEST(IdsTest, KeepsTextExactlyAsWritten) {
  EXPECT_EQ(RequirementId("REQ-1 ").str(), "REQ-1 ");
  EXPECT_EQ(RequirementId("").str(), "");
  EXPECT_NE(RequirementId("REQ-1"), RequirementId("REQ-1 "));
  EXPECT_EQ(RequirementId("REQ-1"), RequirementId(std::string("REQ-1")));
}

// The repeated identifier collapses into one entry and the one with a trailing space stays apart,
// which leaves two.
TEST(IdsTest, HashAgreesWithEquality) {
  std::unordered_set<NeedId> ids{NeedId("NEED-0001"), NeedId("NEED-0001"), NeedId("NEED-0001 ")};
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_TRUE(ids.contains(NeedId(std::string("NEED-0001"))));
}

TEST(IdsTest, PrintsBareIgnoringWidthAndPrecision) {
  const RequirementId id("R-1");
  EXPECT_EQ(fmt::format("{}", id), "R-1");
  EXPECT_EQ(fmt::format("{:>10}", id), "R-1");
  EXPECT_EQ(fmt::format("{:<10}", id), "R-1");
  EXPECT_EQ(fmt::format("{:*^12}", StakeholderId("STK-001")), "STK-001");
  // A precision normally cuts text short. Ignoring it means that an identifier is never printed
  // truncated.
  EXPECT_EQ(fmt::format("[{:.1}]", NeedId("NEED-0001")), "[NEED-0001]");

  std::ostringstream out;
  // A stream width would pad a plain string to ten characters; the identifier's operator does not
  // apply it.
  out.width(10);
  out << id;
  EXPECT_EQ(out.str(), "R-1");
}

TEST(IdsTest, JsonFormIsAPlainString) {
  EXPECT_EQ(testing::pretty_json(RequirementId("KELO-SYS-0001")), "\"KELO-SYS-0001\"");
  EXPECT_EQ(testing::pretty_json(StakeholderId("")), "\"\"");
}

TEST(IdsTest, DebugFormQuotesAndEscapes) {
  struct Case {
    std::string text;
    std::string debug;
  };
  const Case cases[] = {
      {"KELO-SYS-0001", R"(RequirementId("KELO-SYS-0001"))"},
      {"", R"(RequirementId(""))"},
      {"a\"b\\c", R"(RequirementId("a\"b\\c"))"},
      {"tab\there\nnl", R"(RequirementId("tab\there\nnl"))"},
      {std::string("nul\0x", 5), R"(RequirementId("nul\0x"))"},
      {"bell\x07", R"(RequirementId("bell\u{7}"))"},
      {"\xC3\x89t\xC3\xA9", "RequirementId(\"\xC3\x89t\xC3\xA9\")"},
      {"bad\xFF", R"(RequirementId("bad\xff"))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debug_string(RequirementId(c.text)), c.debug);
  }
}

}  // namespace
}  // namespace vell::model
