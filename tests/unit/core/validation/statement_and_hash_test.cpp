// The sentence rule, the stale-hash text and the comparison of stored hashes.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/validation/shall_sentence.hpp"
#include "core/validation/stale_hash_message.hpp"
#include "validation_fixture.hpp"

namespace vell::validation {
namespace {

// A violation is any count of sentence ends other than one, or no keyword found. A mark ends a
// sentence only before white space or the end of the text: "2.5" adds none, while "E.g. the unit
// shall stop." has two. Keywords match inside words and in any letter case, so "marshalling"
// satisfies "shall", and an empty keyword is found in every statement.
TEST(ShallSentence, CountsSentenceEndsAndFindsTheKeywordAnywhere) {
  const std::vector<std::string> shall = {"shall"};
  struct Case {
    std::string statement;
    std::vector<std::string> keywords;
    bool violation;
  };
  const std::vector<Case> cases = {
      {"The system shall log errors.", shall, false},
      {"The system shall log errors", shall, true},
      {"Version 2.5 shall be used.", shall, false},
      {"E.g. the unit shall stop.", shall, true},
      {"Shall it stop? It shall.", shall, true},
      {"It shall stop!", shall, false},
      {"The marshalling unit starts.", shall, false},
      {"THE SYSTEM SHALL STOP.", shall, false},
      {"The system will stop.", shall, true},
      {"The system will stop.", {"shall", "WILL"}, false},
      {"The system stops.", {""}, false},
      // A no-break space is white space, so the first "." ends a sentence too.
      {"Stop.\u00a0It shall.", shall, true},
      {"\u00c9L SHALL \u00c9TRE.", {"shall \u00e9tre"}, false},
      // Text outside ASCII can lower into it: the Kelvin sign is a "k".
      {"The unit \u212aEEPS it.", {"keeps"}, false},
      {"The unit KEEPS it.", {"\u212aeeps"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_single_shall_sentence_violation(c.statement, c.keywords), c.violation)
        << c.statement;
  }
}

TEST(StaleHashMessage, ShowsElevenCharactersOfEachHash) {
  // Eleven characters are "v1:" and the first eight digits. A shorter hash is shown whole, and an
  // empty one leaves nothing before the comma.
  EXPECT_EQ(stale_hash_message("v1:0123456789abcdef", "v1:fedcba9876543210"),
            "content hash is stale (stored v1:01234567, computed v1:fedcba98) \u2014 run `vell "
            "rehash`");
  EXPECT_EQ(stale_hash_message("", "v1:ab"),
            "content hash is stale (stored , computed v1:ab) \u2014 run `vell rehash`");
  // Characters, not bytes: the cut never splits a character.
  EXPECT_EQ(stale_hash_message("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                               "\u00e9\u00e9",
                               "v1:0"),
            "content hash is stale (stored \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
            "\u00e9\u00e9, computed v1:0) \u2014 run `vell rehash`");
}

TEST(StoredHash, MatchesOnlyByExactText) {
  testing::Repo repo;
  repo.requirement({});
  // Computed while the file has no content_hash line; the empty findings below also show that
  // storing the hash does not change it.
  const std::string hash = repo.load().requirements.begin()->second.compute_content_hash();
  std::string upper = hash;
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  repo.requirement({.top = "content_hash = \"" + hash + "\"\n"});
  EXPECT_EQ(repo.findings(), std::vector<std::string>{});

  repo.requirement({.top = "content_hash = \"" + upper + "\"\n"});
  EXPECT_EQ(repo.findings(),
            std::vector<std::string>{
                "VL021 warning | <root>/.vell/requirements/REQ-1.toml:8:1 | REQ-1 | content_hash "
                "| content hash is stale (stored " +
                upper.substr(0, 11) + ", computed <hash:REQ-1>) \u2014 run `vell rehash`"});
}

}  // namespace
}  // namespace vell::validation
