// A compact text behaves as the std::string it stands for while costing one word, an optional
// one keeps "absent" apart from "present and empty", and the record codec reads and writes both
// as the texts they stand for.

#include "toml/compact_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "toml/codec.hpp"
#include "toml/json_form.hpp"

namespace vell::toml {
namespace {

// Lengths around the inline limit of seven, and bytes a C string would cut short.
const std::string kTexts[] = {"",  "a", "seven!!", "eight!!!", std::string("nul\0in", 6),
                              "\xff\x01", std::string(300, 'x')};

TEST(CompactText, HoldsEveryTextInOneWordAndCopiesAndMovesIt) {
  static_assert(sizeof(CompactText) == sizeof(void*));
  static_assert(sizeof(OptionalCompactText) == sizeof(void*));
  for (const std::string& text : kTexts) {
    const CompactText compact(text);
    EXPECT_EQ(compact.size(), text.size());
    EXPECT_EQ(compact.empty(), text.empty());
    EXPECT_EQ(compact.view(), text);
    EXPECT_EQ(std::string(compact), text);
    EXPECT_TRUE(compact == text);
    EXPECT_EQ(compact <=> std::string_view("eight!!!"), text <=> "eight!!!");

    CompactText copy = compact;
    EXPECT_EQ(copy, compact);
    copy = "changed beyond the inline size";
    EXPECT_EQ(compact.view(), text);
    copy = copy;  // self-assignment keeps the text
    EXPECT_EQ(copy, "changed beyond the inline size");
    copy = copy.view().substr(8);  // from a view into itself
    EXPECT_EQ(copy, "beyond the inline size");
    CompactText moved = std::move(copy);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): the state is specified
    EXPECT_EQ(moved, "beyond the inline size");

    std::ostringstream out;
    out << compact;
    EXPECT_EQ(out.str(), text);
    EXPECT_EQ(fmt::format("<{}>", compact), "<" + text + ">");
    EXPECT_EQ("<" + compact + ">", "<" + text + ">");
  }
}

TEST(CompactText, AnOptionalTextKeepsAbsentApartFromEmptyThroughCopies) {
  OptionalCompactText absent;
  OptionalCompactText empty = std::string();
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_FALSE(absent == empty);
  EXPECT_TRUE(absent == std::nullopt);
  EXPECT_TRUE(empty == "");
  const OptionalCompactText copy = empty;
  EXPECT_TRUE(copy.has_value());
  EXPECT_EQ(copy.to_optional(), std::optional<std::string>(""));
  EXPECT_EQ(absent.to_optional(), std::nullopt);
  EXPECT_EQ(absent.value_or("fallback"), "fallback");

  for (const std::string& text : kTexts) {
    OptionalCompactText value = text;
    EXPECT_TRUE(value.has_value());
    EXPECT_EQ(value->view(), text);
    EXPECT_EQ(value.to_optional(), std::optional<std::string>(text));
    value = std::optional<std::string>();
    EXPECT_FALSE(value.has_value());
    value = (*OptionalCompactText(text)).view();
    EXPECT_TRUE(value == text);
  }
}

// The same record twice: with compact texts and with std::string.
template <class Text, class Optional>
struct Noted {
  Text title;
  Optional note;
  Optional remark;
  bool operator==(const Noted&) const = default;
};

template <class Text, class Optional>
const RecordDescription<Noted<Text, Optional>>& describe(Tag<Noted<Text, Optional>>) {
  using R = Noted<Text, Optional>;
  static const auto description =
      RecordBuilder<R>("Noted")
          .required("title", &R::title, text())
          .optional("note", &R::note, text(), {.written = Written::kPresentOrNull})
          .defaulted("remark", &R::remark, text(), {.written = Written::kPresent})
          .build();
  return description;
}

TEST(CompactText, TheCodecReadsAndWritesItAsTheTextItStandsFor) {
  using Compact = Noted<CompactText, OptionalCompactText>;
  using Strings = Noted<std::string, std::optional<std::string>>;
  for (const char* text :
       {"title = \"\"\n", "title = \"long enough to leave the word\"\nnote = \"\"\n",
        "title = \"t\"\nnote = \"n\"\nremark = \"\"\n", "title = 1\n", "note = \"n\"\n"}) {
    auto compact = read_document<Compact>(text);
    auto strings = read_document<Strings>(text);
    ASSERT_EQ(compact.has_value(), strings.has_value()) << text;
    if (!strings) {
      EXPECT_EQ(compact.error().message, strings.error().message) << text;
      continue;
    }
    EXPECT_EQ(compact->title.view(), strings->title) << text;
    EXPECT_EQ(compact->note.to_optional(), strings->note) << text;
    EXPECT_EQ(compact->remark.to_optional(), strings->remark) << text;
    EXPECT_EQ(write_document(*compact), write_document(*strings)) << text;
    EXPECT_EQ(to_json_value(*compact), to_json_value(*strings)) << text;
  }
  const auto& fields = describe(Tag<Compact>{}).fields();
  EXPECT_FALSE(fields[0]->info().holds_optional);
  EXPECT_TRUE(fields[1]->info().holds_optional);
}

}  // namespace
}  // namespace vell::toml
