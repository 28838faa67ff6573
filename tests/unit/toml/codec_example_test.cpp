// A small description written the way record owners write theirs, read and
// written through the codec.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "toml/codec.hpp"

namespace example {

namespace toml = vell::toml;

// A record made with `{}` must equal one read from an empty document, so the member defaults stand
// for the absent keys.
struct Sign_off {
  std::optional<vell::util::Date> signed_at;
  std::optional<std::string> signed_by;
  std::vector<std::string> reviewers;
  bool urgent = false;

  bool operator==(const Sign_off&) const = default;
};

// The codec finds this overload by argument-dependent lookup on `Tag<Sign_off>`, so it must stay
// in the namespace of `Sign_off`. The static is built on the first call, and the returned
// reference stays valid for later ones.
const toml::RecordDescription<Sign_off>& describe(toml::Tag<Sign_off>) {
  static const auto description =
      toml::RecordBuilder<Sign_off>("SignOff", {.doc = "Who signed an item off, and when."})
          .defaulted("signed_at", &Sign_off::signed_at, toml::date(),
                     {.written = toml::Written::kPresent, .doc = "The day of the sign-off."})
          .optional("signed_by", &Sign_off::signed_by, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Who signed."})
          .defaulted("reviewers", &Sign_off::reviewers, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .aliases = {}, .doc = "Reviewers."})
          .defaulted("urgent", &Sign_off::urgent, toml::boolean(),
                     {.written = toml::Written::kTrue})
          .build();
  return description;
}

}  // namespace example

namespace vell::toml {
namespace {

TEST(CodecExample, ReadsWritesAndPrintsJson) {
  const char* text = "signed_by = \"ann\"\nsigned_at = 2024-02-29\nreviewers = [\"bo\", \"cy\"]\n";
  auto record = read_document<example::Sign_off>(text);
  ASSERT_TRUE(record.has_value()) << record.error().render();
  EXPECT_EQ(record->signed_at, (util::Date{2024, 2, 29}));
  EXPECT_EQ(record->signed_by, "ann");

  // The output follows the order of the builder calls, not the order of the input, which names
  // `signed_by` first. The bare date comes back as a quoted string, and `urgent` is left out
  // because `kTrue` writes a boolean only when it is true.
  EXPECT_EQ(write_document(*record),
            "signed_at = \"2024-02-29\"\n"
            "signed_by = \"ann\"\n"
            "reviewers = [\n"
            "    \"bo\",\n"
            "    \"cy\",\n"
            "]\n");

  const RecordInfo& description = describe(Tag<example::Sign_off>{});
  EXPECT_EQ(description.doc(), "Who signed an item off, and when.");
  EXPECT_EQ(description.fields()[0]->info().doc, "The day of the sign-off.");

  util::JsonWriter json;
  // In an empty record only `kPresentOrNull` still writes something, a null. The absent date, the
  // empty list and the false flag are skipped by their own rules.
  write_json(example::Sign_off{}, json);
  EXPECT_EQ(json.finish().value(), "{\n  \"signed_by\": null\n}");
}

}  // namespace
}  // namespace vell::toml
